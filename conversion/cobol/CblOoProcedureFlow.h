// CCblOoProcedureFlow: the procedures of a COBOL program in the order they
// run in, and the form their control flow takes in Java.
//
// COBOL runs its procedures one after the other: a paragraph that ends
// goes on with the next one, a GO TO goes on elsewhere, and a PERFORM runs
// a range and comes back when the end of its last procedure is reached (by
// falling into it, not by jumping past it). Java has only calls, so a
// converted program takes one of two forms:
//  - methods (FORM_METHODS): every section and paragraph is a method;
//    falling into the next procedure is a call of it at the end, a GO TO a
//    call followed by a return, a PERFORM a call. This reads like the
//    COBOL, and keeps its meaning as long as every procedure ends the same
//    way in every range it runs in, no GO TO leaves the range it runs in or
//    goes back (each would be a call that never returns, one stack frame a
//    turn) and no jump crosses into another section;
//  - dispatch (FORM_DISPATCH): the procedures are numbered in source order,
//    each section's own statements (its head), then its paragraphs, then a
//    number for the end of the section (EXIT SECTION goes there). One
//    method of the class, `perform(first, last)`, runs them in a loop: it
//    calls the method of the procedure `next`, then goes on with the
//    procedure a GO TO chose (the int field `goTo`, set before the jump's
//    return), else returns when `next` was `last`, else goes on with the
//    next number. A jump is thus a transfer, the stack stays flat however
//    long the program loops, and a PERFORM is a call of the loop with its
//    first and last procedure; the run method performs everything.
//
// Choose decides per program. It follows every range a procedure can run
// in (the main line, each PERFORM and each SORT procedure range) along
// fall-through and GO TO (EXEC SQL WHENEVER ... GO TO counts as a GO TO
// from every procedure with SQL) and answers FORM_DISPATCH, with the first
// reason met, when the method form would change the meaning; otherwise
// FORM_METHODS, so most programs keep their readable form. It reads the
// refactored COBOL model only (after "refactor_paragraphs": all procedure
// code in sections), so every rule that builds part of the form computes
// the same numbers. The procedures of the DECLARATIVES are not numbered:
// they run when their USE condition arises.
#pragma once

#include "base/StdString.h"
#include "conversion/cobol/CblOoCobolModel.h"

#include <set>
#include <unordered_map>
#include <vector>

class COoModel;

class CCblOoProcedureFlow
{
public:
    enum EForm : int
    {
        FORM_METHODS,
        FORM_DISPATCH
    };

    // The name of the dispatch method and of its parameters, and of the field
    // a GO TO sets (a name no COBOL data name becomes gets a number).
    static constexpr const char* DISPATCH_METHOD = "perform";
    static constexpr const char* FIRST_PARAMETER = "first";
    static constexpr const char* LAST_PARAMETER = "last";
    static constexpr const char* NEXT_VARIABLE = "next";
    static constexpr const char* JUMP_FIELD = "goTo";

    // One numbered place of the flow: the head or a paragraph of a section,
    // or the end of a section.
    struct SUnit
    {
        int procedure = -1; // the section (head and end) or paragraph, source id
        int section = -1;   // the section it belongs to
        bool bEnd = false;  // the end of the section
    };

    explicit CCblOoProcedureFlow(const CCblOoCobolModel& source);

    // Number of units: the numbers run from 1 to GetCount().
    int GetCount() const { return static_cast<int>(m_units.size()); }
    const SUnit& GetUnit(int number) const { return m_units[number - 1]; }
    // The number at which a section or paragraph starts; -1 for none of
    // the numbered ones.
    int EntryOf(int procedure) const;
    // The number whose end closes a PERFORM of the procedure: a paragraph's
    // own, a section's end.
    int ExitOf(int procedure) const;
    // The end of the section that holds the object (a statement, a
    // paragraph); -1 outside the numbered sections.
    int SectionEndOf(int object) const;

    // The form the program needs; for the dispatch form, why (the first
    // reason met, naming the procedures in COBOL).
    EForm Choose(CStdString& reason) const;

    // The sections a PERFORM (of the section, or THRU from one section to
    // another), a SORT procedure or a HANDLE CONDITION MAPFAIL runs whole.
    static void CollectPerformedSections(const CCblOoCobolModel& source, std::set<int>& sections);

    // ---- the dispatch form in the target model, for the rules that build its statements ----
    // The dispatch method among the members of the class body; -1 when the
    // program has the method form.
    static int FindDispatchMethod(const COoModel& target, int classBody);
    // The object stands in a method of the program's class, beside the
    // dispatch method (code copied from a copybook that jumps or performs
    // stays there too: the copybook rule makes no class of it).
    static bool IsBesideDispatch(const COoModel& target, int object, int dispatch);
    // The field a GO TO sets: the field of the class the dispatch method uses.
    static int FindJumpField(const COoModel& target, int dispatch);
    // "field = number;" before the statement, which becomes a return: a
    // jump to the procedure of that number, with the jump's COBOL text as
    // its comment.
    static void MakeTransfer(COoModel& target, int statement, int field, int number, const CStdString& comment);
    // perform(first, last) as the last argument-less call of the object, linked
    // to the dispatch method; the call.
    static int AddPerformCall(COoModel& target, int parent, int dispatch, int first, int last);

private:
    struct SJump;
    struct SRange;
    struct SWalk;

    void NumberSections();
    // Facts of every unit the walk reads: whether it falls through, its jumps.
    void CollectJumps(std::vector<std::vector<SJump>>& jumps) const;
    void AddJumps(int unit, int object, std::vector<SJump>& jumps) const;
    void AddWheneverJumps(std::vector<std::vector<SJump>>& jumps) const;
    int FindProcedureByName(const CStdString& name) const;
    bool FallsThrough(int unit) const;
    void CollectRanges(std::vector<SRange>& ranges) const;
    bool WalkRange(const SRange& range, const std::vector<std::vector<SJump>>& jumps, SWalk& walk,
                   CStdString& reason) const;
    bool CheckJump(const SRange& range, int unit, const SJump& jump, CStdString& reason) const;
    // Falling into the unit is no call in the method form, though the unit
    // does something there.
    bool IsSkippedByMethods(const SRange& range, int number) const;
    // The method form calls the next procedure at the end of this one, in
    // this range.
    bool IsChained(const SRange& range, const SWalk& walk, int number) const;
    // The main line's sections and the performed ones.
    void CollectWholeSections(std::set<int>& sections) const;
    bool HasExitParagraphInside(CStdString& reason) const;
    // A GO TO in a procedure that a PERFORM inside a THRU range runs, to a
    // procedure of that range or one its jumps reach: the chain of the
    // method form cannot count such a jump.
    bool HasJumpFromNestedPerform(CStdString& reason) const;
    // For every sibling of a procedure that holds one of the PERFORM
    // statements: the first procedure from it on, among its siblings, that
    // holds one (-1 for none).
    std::unordered_map<int, int> FindNextPerformers(const CStdArray<int>& performs) const;
    CStdString NameOf(int number) const;

    const CCblOoCobolModel& m_source;
    std::vector<SUnit> m_units;
    std::unordered_map<int, int> m_entries; // procedure -> its first number
    std::unordered_map<int, int> m_ends;    // section -> the number of its end
    // Which procedures end the program: the flow only reads the model.
    mutable CCblOoCobolModel::CEndsMemo m_endsProgram;
};
