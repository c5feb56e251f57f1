// CRumaParser: the grammar-driven LR parser.
//
// One object holds everything a parse needs: the tokenizer with its token
// definitions, the grammar's symbols, rules and packed LALR(1) tables
// (CRumaParserTables), the action trees of the rules, and the working state
// of the current parse with its result. A parser is made ready from a parser
// file (".par"), from a token definition file and a BNF grammar file, or from
// both texts in memory; it then parses any number of texts one after the
// other and hands out the parse tree of the last parse.
// A copy of a parser shares the action trees and the tokenizer's scan plan
// with its original, as a parse only reads them: the workers of a job each
// take a copy of the parser the job read, and copying costs little. A copy
// that changes its trees (CRumaActionTreesRef::Edit) changes its own.
//
// The engine is self-hosting: the action blocks of a grammar are parsed by a
// private parser built from the action language's token definitions and
// grammar, which this class holds as texts.
//
// Sources of the class:
//  - RumaParser.cpp:        object, loading and creation, the result tree;
//  - RumaParserGrammar.cpp: BNF files, the grammar reader and its errors, the
//                           action compiler and the embedded texts;
//  - RumaParserDriver.cpp:  the shift/reduce loop and its failure text;
//  - RumaParserTree.cpp:    tree building during reductions;
//  - RumaParserFile.cpp:    parser files and action installation.
#pragma once

#include "base/StdArray.h"
#include "base/StdArrayEx.h"
#include "base/StdPath.h"
#include "base/StdStream.h"
#include "base/StdString.h"
#include "parser/RumaActionTree.h"
#include "parser/RumaParseTree.h"
#include "parser/RumaParserTables.h"
#include "parser/RumaTokenizer.h"

#include <vector>

class CRumaGrammarTree;

// Progress callback of a parse: (code, a, b). Codes: 0 start (text is
// tokenised), 1 begin (loop starts), 2 progress (percent, state-stack size),
// 3 end of loop, 4 success, 5 failure (-1, state-stack size).
using PFNRUMAPARSEPROGRESS = void (*)(int code, int a, int b);

// Kinds of grammar errors for CRumaParser::FormatGrammarError.
enum : int
{
    GRAMMAR_ERR_NO_GRAMMAR = 0,      // "No tokens or no grammar!"
    GRAMMAR_ERR_MULTIPLE_TOKEN = 1,  // "Token '%s' has multiple definitions!"
    GRAMMAR_ERR_ACTION_SYNTAX = 2,   // "Action statement syntax error!"
    GRAMMAR_ERR_UNKNOWN_SYMBOL = 3,  // "Unknown symbol '%s'!"
    GRAMMAR_ERR_TERMINAL_LHS = 4,    // "Terminal '%s' cannot be derived!"
    GRAMMAR_ERR_EXPECTED_COLON = 5,  // "Expected ':' before variable '%s'!"
    GRAMMAR_ERR_RULE_EXPECTED = 6,   // "New rule expected before symbol '%s'!"
    GRAMMAR_ERR_RHS_EXPECTED = 7,    // "Rule right hand side expected!"
    GRAMMAR_ERR_SYMBOL_INDEX = 8     // "Symbol index out of range!"
};

// Action modes (CRumaParser::iActionMode).
enum : int
{
    ACTION_MODE_NONE_INSTALLED = -1, // before a grammar is installed
    ACTION_MODE_EXPLICIT = 0,        // the grammar's action blocks
    ACTION_MODE_DEFAULT = 1,         // default trees: one "<lhs>" node per reduction
    ACTION_MODE_MERGED = 2,          // action blocks, the default where a rule has none
    ACTION_MODE_NONE = 3             // no tree building
};

class CRumaParser : public CStdSerializableObject, public CRumaParserTables
{
public:
    static constexpr const char* kObjectName = "RumaParser";
    static constexpr int kObjectVersion = 20101027;

    // Include lines of grammar files nest at most this deep (a file that
    // includes itself would otherwise be read without end).
    static constexpr int MAX_BNF_INCLUDE_DEPTH = 64;

    // ---- members (in the order of the parser's data model) -----------------
    CStdString strMessage;                   // last failure; empty after success
    CRumaTokenizer tokenizer;                // definitions and the last token stream
    bool bNoStartRule = false;               // grammar used unchanged (no "#" rule)
    bool bCaseSensitive = false;             // case of the BNF and action token texts
    bool bPumpMessages = true;               // keep the thread responsive while working
    int iActionMode = ACTION_MODE_NONE_INSTALLED;
    int iErrorToken = -1;                    // token at which the last parse failed
    int iErrorState = -1;                    // LR state in which it failed; -1 none
    CStdArray<CStdArray<int>> aaSymbolUses;  // by rule - 1: references per right-side position
    CStdArray<int> aSymbolUses;              // counts of the current reduction
    CStdArray<int> aValueFirstToken;         // by value-stack slot
    CStdArray<int> aValueLastToken;          // by value-stack slot
    CStdArray<int> aRuleActionIndex;         // by rule - 1: entry in lstParseActions, -1 none
    CStdArray<int> aTempValues;              // values made during the current reduction
    CStdArray<int> aValues;                  // value stack: forest entries, -1 empty
    CRumaNodeNamesRef astrNodeNames;         // text of every installed action node by index
    CRumaActionTreesRef lstParseActions;     // the action trees the parse runs
    CRumaParseTreeList lstForest;            // the parse forest
    CRumaParseTreeNode nodeTemplate;         // data of each new forest node
    PFNRUMAPARSEPROGRESS pfnProgress = nullptr;
    CStdArray<int> aRuleAction;              // by rule - 1: entry in lstActions, -1 none
    CStdArray<int> aRuleDefaultAction;       // by rule - 1: entry in lstDefaultActions
    CRumaActionTreesRef lstActions;          // compiled action blocks
    CRumaActionTreesRef lstDefaultActions;   // default trees

    // ---- object ----------------------------------------------------------------
    CRumaParser();
    CRumaParser(const CRumaParser& other);
    CRumaParser& operator=(const CRumaParser& other);
    ~CRumaParser() override;

    // "RumaParser", version 20101027: the header of parser files.
    SStdObjectIdentity GetIdentity() const override;
    // The load and save slots of the object stream (Read and Write).
    bool Load(CStdSerializer& serializer) override { return Read(serializer); }
    bool Save(CStdSerializer& serializer) const override { return Write(serializer); }

    // Everything empty, pump flag on, no grammar (IsEmpty).
    void Reset();
    // compiled: imports the parser file (extension "par"); otherwise reads the
    // token definitions (extension "xml") and the grammar (extension "bnf").
    bool Load(const CStdString& path, bool bCompiled);
    // From a grammar file and a token definition file.
    bool LoadFrom(const CStdString& grammarPath, const CStdString& tokenDefinitionPath);
    // From texts in memory.
    bool Create(const CStdString& tokenDefinitionText, const CStdString& grammarText, int actionMode, bool bNoStart);

    bool IsEmpty() const noexcept { return nStates == 0; }
    CStdString GetMessage() const { return strMessage; }
    int GetErrorToken() const noexcept { return iErrorToken; }
    // The names of the terminal symbols the parser could have read where the
    // last parse failed (the grammar's order); empty when it did not fail on
    // a token mismatch.
    void GetExpectedSymbols(CStdArray<CStdString>& names) const;
    // The same terminals as a message names them (one entry per name of
    // GetExpectedSymbols, in its order): the keyword or symbol as the source
    // writes it, or a word for a class of tokens ("CURSOR", "'('", "a
    // name"); see CRumaTokenDefTree::GetTokenDisplayText. A terminal no
    // token definition stands for keeps its name.
    void GetExpectedTexts(CStdArray<CStdString>& texts) const;
    // How a message names one terminal symbol (1 .. nTokens - 1): the
    // display text of the first token that stands for it, else its name.
    CStdString GetSymbolDisplayText(int symbol) const;
    void SetPumpMessages(bool bPump);
    void SetProgressCallback(PFNRUMAPARSEPROGRESS pfn) noexcept { pfnProgress = pfn; }
    // The case flag of the tokenizer's definitions.
    bool IsCaseSensitive() const noexcept { return tokenizer.IsCaseSensitive(); }
    const CRumaTokenizer& GetTokenizer() const noexcept { return tokenizer; }

    // The tree of the last parse: after success the start symbol's value,
    // after a failure the partial result. Empty before any parse.
    void GetParseTree(CRumaParseTree& tree) const;
    // The same tree, but the tree takes the text and tokens of the parse
    // instead of a copy of them: afterwards the parser holds no tokens until
    // the next parse, and a forest of more than KEPT_FOREST_SLOTS slots is
    // given back rather than kept for the next parse.
    void TakeParseTree(CRumaParseTree& tree);
    // The forest block a parser keeps between parses: large enough for a
    // source of some 100,000 lines; one larger source does not hold its
    // memory for the rest of a run.
    static constexpr int KEPT_FOREST_SLOTS = 1 << 20;

    // ---- parse driver --------------------------------------------------------------
    bool Parse(const CStdString& text);
    bool ParseFile(const CStdString& path);

    // ---- going on after a change of the tokens ---------------------------------
    // While a parse runs, the state stack is kept after each shift of a token
    // whose id is flagged here (by token id; empty: none kept).
    void SetCheckpointTokens(std::vector<unsigned char> byTokenId);
    // Takes the text and its tokens in place of the last parse's stream; the
    // caller's text and tokens are swapped with the stream's.
    void SetTokens(CStdString& text, CStdArray<CRumaTokElm>& tokens);
    // Runs the automaton alone (no tree: the parse tree is empty afterwards)
    // over the current token stream, from the state kept at the last flagged
    // token before iBeforeToken of the last parse or check; from the start
    // when none was kept there. The tokens before that one must be those the
    // state was kept for. The result, the failing token and state, the
    // expected symbols and the message are those a parse of the stream
    // would give.
    bool CheckFrom(int iBeforeToken);
    // Iterates the tokens of a BNF token stream: from index on, the next
    // token whose id is 2..7 or 9 gives its text and id and the result id-2;
    // at the end of the stream id becomes 0 (result -2).
    static int NextToken(const CRumaTokenizer& tokens, CStdString& text, int& idToken, int& index);

    // ---- grammars (BNF reader, action compiler) --------------------------------------
    // Reads the grammar text (with the start rule unless bNoStart), builds the
    // LALR(1) tables and installs the action trees of the mode.
    bool Compile(const CStdString& grammarText, int actionMode, bool bNoStart);
    // Reads a grammar file with its include lines into one text.
    bool ReadBnfFile(const CStdString& path, CStdString& text);
    // Puts the start rule "#: <first identifier> ;" in front of the text.
    void AddStartRule(CStdString& text) const;
    // Fills the grammar tables from the text; false with strMessage set.
    bool ReadGrammar(const CStdStringArrayEx& tokenNames, const CStdString& text);
    CStdString FormatGrammarError(int iToken, int iRule, int iKind) const;
    // "lhs -> a b", "lhs -> ?" without symbols; empty for -1.
    CStdString GetRuleText(int iRule) const;
    // False when the rule's action refers to a position it does not have.
    bool CheckActionReferences(int iRule) const;
    // Compiles the parse tree of an action (from the action parser) into a
    // new entry of lstActions; -1 when nothing was compiled.
    int CompileAction(const CRumaParseTree& tree, int node, bool bSingle);
    // A default tree "<name>"(all values) in lstDefaultActions.
    int AddDefaultAction(const CStdString& lhsName);
    // Parses an action text (braces included) with the action parser and
    // compiles it; -1 when it does not parse.
    int CompileActionText(CRumaParser& actionParser, const CStdString& actionText);
    // Prepares the private parser of the action language.
    bool CreateActionParser(CRumaParser& actionParser) const;
    // The compiled grammar as an inspection tree.
    void GetGrammarTree(CRumaGrammarTree& tree) const;

    // The texts held in the program.
    static CStdString GetBnfTokenText(bool bCase);
    static CStdString GetStartSymbolTokenText();
    static CStdString GetActionTokenText(bool bCase);
    static CStdString GetActionGrammarText();

    // ---- tree building during reductions ------------------------------------------
    void Shift(int iToken);
    void Reduce(int iRule, int nLength);
    int Evaluate(int node, int nLength, const CStdArray<int>& aParameters, int iFirst, int iLast);
    int Join(const int* pValues, int nValues);
    int Join(int a, int b)
    {
        const int values[2] = {a, b};
        return Join(values, 2);
    }
    void RunLinkDirectives(int node, int nLength, int iFirst, int iLast);
    // A value of one node with the name index and token range, not pushed.
    // Kept for the class's interface; the program itself does not call it.
    int AddLeaf(int iName, int iFirst, int iLast);
    int EvaluateSymbolReference(int node, int nLength);
    int EvaluateParameter(int node, const CStdArray<int>& aParameters);

    // ---- parser files and action installation --------------------------------------
    bool Write(CStdSerializer& serializer) const;
    bool Read(CStdSerializer& serializer);
    bool Export(const CStdString& path);
    bool Import(const CStdString& path);
    void InstallActions(int mode);
    void InstallActionList(const CRumaActionTreesRef& list, const CStdArray<int>& aEntries);
    void CountSymbolUses(int iRule);
    // True when every array the driver and tree building index agrees with
    // the counts (used on every loaded parser file).
    bool CheckTables(CStdString& reason) const;

private:
    // The nodes and node names of GetParseTree and TakeParseTree.
    void BuildParseTree(CRumaParseTree& tree) const;
    // Parse-driver helpers.
    void ReportProgress(int code, int a, int b) const
    {
        if (pfnProgress != nullptr)
            pfnProgress(code, a, b);
    }
    // The failure message; with bTree the values left on the stack are
    // joined first into the partial result.
    CStdString FormatParseFailure(bool bTree);
    // Clears the last run's message and error; false (with the message)
    // when there is no grammar to run.
    bool StartRun();
    // The shift/reduce loop over the current token stream; from the kept
    // state iCheckpoint (-1: from the start), with or without the tree.
    bool RunParse(int iCheckpoint, bool bTree);
    // One run of the loop (RumaParserDriver.cpp).
    class CParseRun;
    // The values, the error position and (with bTree) the forest of the
    // last run, cleared for the next.
    void ClearRunValues(bool bTree);
    // Kept states: the token shifted and where its stack lies in
    // m_aCheckpointStack.
    struct SCheckpoint
    {
        int iToken = -1;
        int iStart = 0;
        int nStates = 0;
    };
    std::vector<unsigned char> m_aCheckpointTokens;
    std::vector<SCheckpoint> m_aCheckpoints;
    std::vector<int> m_aCheckpointStack;
    // The state stack as it stood when the failing token was read, before
    // the default reductions its state made: the expected symbols are what
    // the automaton could shift from there (empty until a parse failed).
    std::vector<int> m_aErrorStack;
    // True when the automaton, from the stack, shifts the symbol (after the
    // reductions the symbol calls for).
    bool CanShift(const std::vector<int>& stack, int symbol) const;
    bool ReadBnfNested(const CStdPath& path, CStdString& text, int depth);
    CStdString FormatGrammarErrorIn(const CRumaTokenizer* pTokens, int iToken, int iRule, int iKind) const;
    // The grammar's tokens while ReadGrammar runs (for FormatGrammarError).
    const CRumaTokenizer* m_pGrammarTokens = nullptr;

    // Tree-building helpers.
    int NewValue(int node);
    int NewForestNode(int iName, int iFirst, int iLast);
    int AddValue(int firstNode);
    void RecordValue(int entry);
    int FirstNode(int value) const { return lstForest.GetTreeRoot(value); }
    CStdString NodeName(int node) const;
    void RaiseUses(int node, int nLength);
    int EvaluateNode(int node, int nLength, const CStdArray<int>& aParameters, int iFirst, int iLast);
    int EvaluateChild(int node, int nLength, const CStdArray<int>& aParameters, int iFirst, int iLast);
    int EvaluateFind(int node, int nLength, const CStdArray<int>& aParameters, int iFirst, int iLast);
    int EvaluateLoop(int node, int nLength, const CStdArray<int>& aParameters, int iFirst, int iLast);
    int JoinAll(int nLength);
    void DiscardValue(int value);

    // Grammar-reader helper: the operand list of a construct node.
    void CollectOperands(const CRumaParseTree& tree, int node, CStdArray<int>& operands) const;
    int CompileConstruct(const CRumaParseTree& tree, int node, int kind);

    // Work state of a reduction and of the forest, beside the members above.
    std::vector<unsigned char> m_aTaken; // by right-side position: value itself handed out
    std::vector<int> m_aTail;            // by forest entry: last top-level node, -1 unknown
    void SetTail(int entry, int tail);
    int GetTail(int entry) const;

    // Empties the forest for a parse of tokenCount tokens. The node pool keeps
    // its block unless the last parse suggests that this one needs far less;
    // then it gets a fresh block of the expected size (reserved, not yet
    // touched).
    void ResetForest(int tokenCount);
    int m_nForestTokens = 0; // tokens of the parse that filled the forest

    // Most actions only name a node and take some right-side values once
    // each, in order (every default tree, a rule without action, "{x(0, 2)}",
    // "{0, 1}"). Their reduction needs no evaluation: it moves the values'
    // nodes straight to where the evaluation would put them.
    struct SFlatAction
    {
        int nLength = -1;  // the rule's length; -1: the action needs the full evaluation
        int iName = -1;    // node-name action node of the new parent, -1 for none
        int iFirst = 0;    // the positions taken, at m_aFlatPositions[iFirst...]
        int nPositions = 0;
    };
    std::vector<SFlatAction> m_aFlat; // by rule - 1, made when the actions are installed
    std::vector<int> m_aFlatPositions;
    // By rule - 1: 1 for a rule of length 1 whose value is the value of its
    // one symbol (no action, "{0}"): its reduction leaves the slot as it is.
    std::vector<unsigned char> m_aPassThrough;
    // True when reductions cannot repeat for ever between two shifts: the
    // grammar has no empty rule and no cycle of rules of one nonterminal
    // symbol (A : B ; B : A ;). The driver's loop guard is not needed then.
    bool m_bNoReductionLoops = false;
    void PrepareFlatActions();
    void PrepareLoopCheck();
    bool CollectFlatPositions(int node, std::vector<int>& positions) const;
    int ReduceFlat(const SFlatAction& flat, int p0, int iFirst, int iLast);
    // Moves the chain of top-level nodes from first under parent, behind its
    // last child; returns the last node moved.
    int AdoptChain(int parent, int first);
};
