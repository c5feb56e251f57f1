// CTorvaMdlInterpreter: checks models against a model definition (MDL).
//
// The interpreter owns the MDL parser (built from the token definition and
// grammar held in the program), the CTorvaMdlModel of the loaded definition
// and the failure trace of the last rule that did not hold. It is bound to
// one model at a time, the target, which it only reads.
//
// Matching walks the sub-objects of one parent at a time. At position p the
// current object is the parent's sub-object p; parent -1 is the model level,
// whose only object (position 0) is the root. An element matched from a
// position answers a range: the lowest and the highest position at which
// the next element of a sequence may start. A sequence tries the next
// element from the lowest position up and stops at the first complete
// match, so "*" and "+" give back objects one by one (backtracking).
//
// A failed match leaves a trace: per failed element its code, the target
// object and the MDL node, with the traces of the sub-matches that failed
// below it; DescribeTrace gives every entry its text and Format writes the
// tree as "%02d>" lines, outermost failure first.
//
// Copies are deep and share nothing: the model job gives every worker its
// own copy (the parser travels with it).
#pragma once

#include "base/StdArray.h"
#include "base/StdPath.h"
#include "base/StdString.h"
#include "model/hyper/TorvaMdlModel.h"
#include "parser/RumaParser.h"

#include <vector>

// Failure codes of a trace.
enum : int
{
    MDL_FAIL_NONE = 0,
    MDL_FAIL_NO_OBJECT = 1,       // "op::any" found no object left
    MDL_FAIL_SUB_OBJECTS = 2,     // "()" on an object with sub-objects
    MDL_FAIL_UNUSED = 3,          // never recorded
    MDL_FAIL_SYMBOL = 4,          // the object spec does not fit
    MDL_FAIL_VALUE = 5,           // the values do not fit
    MDL_FAIL_LEFT_OVER = 6,       // sub-objects left after the last element
    MDL_FAIL_OBJECT = 7,          // an object element failed
    MDL_FAIL_OR = 8,              // "|" failed
    MDL_FAIL_PLUS = 9,            // "+" failed
    MDL_FAIL_RULE = 10            // a rule reference failed
};

class CTorvaMdlTrace
{
public:
    bool bEnabled = false;
    int idObject = -1;
    int idNode = -1;
    int nCode = MDL_FAIL_NONE;
    CStdArray<CTorvaMdlTrace> aChildren;
    CStdString strText;

    // Children removed, code 0, object and node -1; enabled flag and text stay.
    void Clear();
    void SetFailure(int node, int object, int code);
    void AddChild(const CTorvaMdlTrace& child);
    // "%02d>" + 2 x depth blanks + text, then the children at depth + 1.
    CStdString Format(int depth) const;
    // Object ids of the trace and its descendants, pre-order, no -1, no repeats.
    void CollectObjects(CStdArray<int>& objects) const;
    CStdString GetText() const { return strText; }
};

class CTorvaMdlMatch
{
public:
    bool bMatched = false;
    int idObject = -1;
    CStdArray<int> aCaptures;
    CTorvaMdlTrace trace;

    void Clear();
    // The first capture of an index wins; object -1 is not recorded.
    bool SetId(int index, int object);
    void MergeIds(const CTorvaMdlMatch& other);
    bool IsMatched() const noexcept { return bMatched; }
    // The captured object of the index, -1 when none.
    int GetId(int index) const noexcept
    {
        return index >= 0 && index < aCaptures.GetSize() ? aCaptures.GetData()[index] : -1;
    }
};

class CTorvaMdlMatchArray : public CStdArray<CTorvaMdlMatch>
{
public:
    // A match (matched, object) appended without a test.
    void AddMatch(int object);
};

// One entry of the rule stack: a rule entered at a target object.
struct CTorvaMdlRuleData
{
    int idObject = -1;
    int idRule = -1;
};

class CTorvaMdlInterpreter
{
public:
    using CRuleStack = CStdArray<CTorvaMdlRuleData>;

    CTorvaMdlInterpreter();
    // Copies take message, MDL model, parser and trace, never the target.
    CTorvaMdlInterpreter(const CTorvaMdlInterpreter& other);
    CTorvaMdlInterpreter& operator=(const CTorvaMdlInterpreter& other);
    virtual ~CTorvaMdlInterpreter();

    // Message, MDL model, target, parser and trace emptied.
    void Reset();
    // Reset, then the parser from the two texts held in the program: a copy
    // of the one the process built from them at its first call.
    bool CreateParser();
    // How many times the process built the definition language's parser
    // from its texts: once at most.
    static int GetGrammarBuildCount();
    bool Init() { return CreateParser(); }
    static CStdString GetMdlTokenText();
    static CStdString GetMdlGrammarText();
    // Reads the file (text mode, byte-order mark allowed), then ParseMdl.
    bool LoadFile(const CStdPath& path);
    // Parses and checks a definition. Any failure leaves the interpreter
    // without definition (not ready), with the reason in GetMessage.
    bool ParseMdl(const CStdString& text);
    CStdString GetMessage() const { return m_strMessage; }
    // A parser with a grammar and a loaded definition.
    bool IsReady() const noexcept { return !m_parser.IsEmpty() && !m_mdl.IsEmpty(); }
    bool SetModel(CTorvaModel* pModel);
    CTorvaModel* GetModel() const noexcept { return m_pTarget; }
    const CTorvaMdlModel& GetMdlModel() const noexcept { return m_mdl; }
    // True when every root rule holds for every object it applies to; the
    // target is never changed.
    bool Validate(CTorvaModel* pModel);

    int FindRuleMatches(CTorvaMdlMatchArray& matches, int rule);
    int FindFirstRuleMatches(CTorvaMdlMatchArray& matches);
    int FindMatches(int objectNode, int scope, bool bRecursive, CTorvaMdlMatchArray& matches);
    void GetCandidates(const CTorvaMdlObjectSpec& spec, int scope, bool bRecursive, CStdArray<int>& candidates) const;
    bool ApplyRule(int rule, int object);
    bool MatchElement(int node, int parent, int& position, int& end, CTorvaMdlMatch& match, CRuleStack& stack);
    bool MatchSequence(int node, int parent, int start, CTorvaMdlMatch& match);
    bool MatchObject(int node, int object, CTorvaMdlMatch& match);
    bool MatchSubObjects(int node, int object, CTorvaMdlMatch& match);
    bool TestObjectSpec(int symbolNode, int object) const;
    bool MatchValues(int node, int object) const;
    int SetTraceFailure(CTorvaMdlTrace& trace, int node, int parent, int position, int code) const;
    void DescribeTrace(CTorvaMdlTrace& trace) const;
    CTorvaMdlTrace GetTrace() const { return m_trace; }
    // Elements and objects matched by the last Validate: the work a
    // definition costs, independent of the machine (what makes a slow
    // definition slow).
    long long GetMatchSteps() const noexcept { return m_nSteps; }

private:
    // Clears the message; false with the message when no definition is loaded.
    bool CheckDefinition();
    int GetCount(int parent) const noexcept;
    int GetCurrent(int parent, int position) const noexcept;
    bool MatchRun(int node, int parent, int& position, int& end, CTorvaMdlMatch& match, CRuleStack& stack);
    bool MatchRepetition(int operand, int parent, int& end, int from, CTorvaMdlMatch& match, CRuleStack& stack);

    // Position of every object among its parent's sub-objects, filled once
    // per Validate so that a rule's object is placed without a search of its
    // siblings (a paragraph may hold thousands of statements). Only used
    // while Validate runs: the target cannot change meanwhile.
    void FillPositions();
    bool ValidateRule(int rule);
    std::vector<int> m_aPositions;
    bool m_bPositions = false;
    long long m_nSteps = 0;

    CStdString m_strMessage;
    CRumaParser m_parser;
    CTorvaModel* m_pTarget = nullptr;
    CTorvaMdlModel m_mdl;
    CTorvaMdlTrace m_trace;
};
