// CCblOoCrSource: the conversion rule "program", the structure of a
// converted COBOL program.
//
// On the frame of CLegacyOoCrSource: the PROCEDURE DIVISION becomes a `run`
// method that calls the sections in their main-line order (up to the first
// section that ends the program), every section and every paragraph becomes
// a method of the class body (a paragraph that nothing references and that
// is the only one of its section is dissolved into the section's method),
// and since a Java method returns where a COBOL paragraph falls into the
// next one, a paragraph of a reached section that falls through gets a call
// of its successor at its end. A GO TO the exit paragraph that closes its
// section becomes a return; the EXIT and END PROGRAM statements go; a
// program nested in the main one is an error at its place. Every
// method name is a unique identifier of the class: a section named RUN gets
// its index, a paragraph name met again gets its section's name, and a name
// taken still gets a number.
//
// That is the method form. Where it would change the program's meaning (a
// GO TO that goes back, leaves a PERFORM range or crosses into another
// section; a procedure that ends one PERFORM range and falls through in
// another), the program gets the dispatch form instead (CblOoDispatch.cpp,
// CCblOoProcedureFlow): every procedure is a method still, with no calls
// of a successor, and one loop method runs them by number; the run method
// performs them all (a test module, which has none, the same choice made:
// each test's method performs its procedures). The conversion log says
// which form a program got.
//
// The PERFORM ... THRU ranges (CblOoPerformThru.cpp) chain the procedures
// of each range, and where ranges overlap, or where a range is also entered
// by fall-through or by a GO TO from outside, the methods of the merged
// range get an int count parameter "n" that stops the chain after the right
// number of procedures; callers from outside pass a count no chain
// reaches.
//
// The rule works on the target model, which is still a copy of the
// refactored COBOL model, so an id names the same procedure in both models
// and ids grow in source order; the source model answers the control-flow
// questions (CCblOoCobolModel). It keeps nothing between work items.
#pragma once

#include "conversion/cobol/CblOoCobolModel.h"
#include "conversion/cobol/CblOoConversionRule.h"
#include "conversion/legacy_oo/LegacyOoConversionParm.h"
#include "conversion/legacy_oo/LegacyOoCrSource.h"

#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

class CCblOoProcedureFlow;

class CCblOoCrSource : public CLegacyOoCrSource
{
public:
    static constexpr const char* NAME = "program";
    // The count callers from outside a counted range pass: no limit on the
    // procedures a chain runs (a program has far fewer), with room left for
    // the distance a GO TO inside the range adds (n + distance stays an int).
    static constexpr int UNLIMITED_COUNT = 1000000000;
    // The argument UNLIMITED_COUNT of a call of a counted method, unless it
    // has one: the call of a caller from outside the method's ranges.
    static void AddUnlimitedCount(COoModel& target, int object);
    // The name of the count parameter.
    static constexpr const char* COUNT_PARAMETER = "n";

    using CIdSet = std::set<int>;
    using CRange = std::pair<int, int>;
    using CRangeSet = std::set<CRange>;

    CCblOoCrSource() : CLegacyOoCrSource(NAME) {}
    CUvoConversionRule* Clone() const override { return new CCblOoCrSource(*this); }

    void ConvertProgramStructure() override;

    // An error at its file and line for every program nested in the main
    // one that came with it (the preprocessor keeps a nested program in the
    // text of a program that has GLOBAL items): its procedures are not
    // converted.
    void ReportNestedPrograms();
    void MoveDivisionComment();
    void ConvertProcedureDivision();
    void DeleteExitStatements();
    void ConvertSection(int section);
    // The value id of "void" when the paragraph became a method, -1 when it
    // was dissolved into its section's method.
    int ConvertParagraph(int paragraph, const CStdString& sectionName);
    // The paragraph as a method of its own; bExitReturns: a GO TO the exit
    // paragraph that closes its section becomes a return.
    void MakeParagraphMethod(int paragraph, const CStdString& sectionName, bool bExitReturns);
    void CollectPerformedSections(CIdSet& sections);
    // The notification of every PERFORM ... THRU from a section to a
    // section, in either form.
    void NoteSectionThruRanges();
    // The procedures from start on (along fall-through and GO TO) that fall
    // into their successor; stop is not followed past.
    void CollectFallThrough(int start, int stop, CIdSet& out) const;
    // The walk of CollectFallThrough: enter(object) is false for an object
    // not to walk (again), falls(object) is told each that falls through;
    // bAcrossSections: from the end of a section on into the next one (as a
    // THRU range runs), else the walk ends there.
    void FollowFallThrough(int start, int stop, bool bAcrossSections, const std::function<bool(int)>& enter,
                           const std::function<void(int)>& falls) const;

    // ---- PERFORM ... THRU ranges (CblOoPerformThru.cpp) ------------------------------------
    void ConvertPerformThru(CIdSet& chain);
    // What the walks of ChainThruRange found, kept from range to range:
    // for each object of the source (by id), the last procedure of the
    // range whose walk reached it, and of the range whose walk found that
    // it falls through (0 for none); and the methods no call chains yet.
    struct SChainWalks
    {
        std::vector<int> reachedFor;
        std::vector<int> fallsFor;
        std::set<int> unchained;
    };
    void ChainThruRange(int first, int last, CIdSet& rangeChain, SChainWalks& walks);
    void DeriveCountedRanges(const CIdSet& chain, const CRangeSet& ranges, CRangeSet& derived);
    bool CheckGotoEntries(const CIdSet& procedures, const CRangeSet& ranges);
    // The procedure holds a GO TO, or a GO TO of the target names it (what
    // CheckGotoEntries looks for); memo by id (-1 not known yet).
    bool HasGotoLeavingOrEntering(int procedure, std::vector<signed char>& memo) const;
    void DropSharedEndRanges(CRangeSet& ranges) const;
    void MergeOverlappingRanges(const CRangeSet& derived, CRangeSet& counted, const CIdSet& chain) const;
    bool RangesOverlap(const CRange& a, const CRange& b, const CIdSet& chain) const;
    void ConvertCountedRange(int first, int end, const CIdSet& chain);
    void AddUnlimitedCount(int object) { AddUnlimitedCount(*GetTargetModel(), object); }

    // ---- the dispatch form (CblOoDispatch.cpp) ----------------------------------------------
    // Every section and paragraph a method, the loop that runs them by
    // number, the field a GO TO sets, and the run method's call of the loop.
    void ConvertDispatchForm(const CCblOoProcedureFlow& flow, int runBody, const CStdArray<int>& sections);
    // EXIT PARAGRAPH before the end of its paragraph: a return.
    void ConvertExitParagraphs();

    // ---- queries shared by the passes ---------------------------------------------------------
    // A statement that ends the flow of a paragraph (GO TO, EXIT, EXIT
    // PROGRAM, GOBACK, STOP RUN), by its symbol in the target.
    bool IsFlowEnd(int statement) const;
    // A method of the target whose body is empty or begins with a flow end.
    bool IsExitProcedure(int procedure) const;
    // The statement neither ends the program nor always jumps (source).
    bool FallsThrough(int statement) const;

private:
    // Appends "name();" to the procedure's body, linked to the callee; the
    // new statement, or -1 when the procedure is no method.
    int AppendCall(int procedure, int callee);
    bool HasTestAnnotation(int section) const;
    int GetBody(int method) const;
    // The GO TO targets (source) below the object.
    void CollectGotoTargets(int object, CStdArray<int>& targets) const;
    // Main-line and fall-through calls of one section and its paragraphs.
    void ConvertSectionAndParagraphs(int section, int index, int runBody, bool& bStopMainLine, const CIdSet& performed,
                                     CIdSet& fallThrough, CIdSet& chain);
    // The section as a method named after it (run gets the index).
    CStdString ConvertSectionNamed(int section, int index);
    // Chooses the form of the program and says which in the log.
    bool ChooseDispatchForm(const CCblOoProcedureFlow& flow);
    // A test of a test module performs a range its first procedure's
    // method does not run alone; the reason names it.
    bool HasTestRangeToChain(CStdString& reason) const;
    int AddJumpField(int position);
    int AddDispatchMethod(int position);
    // In a test module: the public methods the test runner calls, each
    // performing its test's procedures.
    void AddTestEntries(const CCblOoProcedureFlow& flow, int dispatch);
    // The tests the main line performs: procedure -> the last one of its
    // range (source ids).
    std::map<int, int> CollectTestRanges() const;
    void FillDispatchLoop(const CCblOoProcedureFlow& flow, int method, int field);
    int AddDispatchSwitch(const CCblOoProcedureFlow& flow, int block, int next);
    // "variable = value" (an int literal, or a reference when value is -1
    // and source a declaration) as a statement at the end of the block.
    int AddAssignment(int block, int variable, int value, int source);
    int AddReference(int parent, int declaration);

    CLegacyOoNameScope m_methodNames;
    bool m_bDispatch = false;
    // Which procedures of the source end the program (the rule only reads
    // the source).
    mutable CCblOoCobolModel::CEndsMemo m_endsProgram;
};
