// CCblOoCrSource: the run method, sections and paragraphs as methods, the
// main line and the fall-through calls.
#include "conversion/cobol/CblOoCrSource.h"

#include "base/StdRunTimeInfo.h"
#include "conversion/cobol/CblOoCobolModel.h"
#include "conversion/cobol/CblOoProcedureFlow.h"
#include "conversion/legacy_oo/LegacyOoUnconverted.h"
#include "languages/java/OoModel.h"
#include "model/lang/LangCommentView.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using M = CCobolModel;

// The COBOL statements that end the flow of a paragraph.
constexpr int kFlowEnds[] = {M::SYM_STAT_GOTO, M::SYM_STAT_EXIT, M::SYM_STAT_EXIT_PROGRAM, M::SYM_STAT_GO_BACK,
                             M::SYM_STAT_STOP_RUN};

// Null for a model of another class. The flow queries, such as IsTerminatingStatement and
// EndsProgram, are called on the derived type, so the plain source model does not do for them.
CCblOoCobolModel* CobolOf(CTorvaModel* pModel)
{
    return dynamic_cast<CCblOoCobolModel*>(pModel);
}

} // namespace

// The order matters: ConvertProcedureDivision sets m_bDispatch, which decides about the exit
// paragraphs, and EXIT statements are deleted last because IsExitProcedure recognizes a closing
// paragraph by them. m_endsProgram is handed to the flow queries in between and is cleared on both
// sides, so that nothing noted for one program reaches the next.
void CCblOoCrSource::ConvertProgramStructure()
{
    m_endsProgram.Clear();
    ReportNestedPrograms();
    MoveDivisionComment();
    ConvertProcedureDivision();
    if (m_bDispatch)
        ConvertExitParagraphs();
    DeleteExitStatements();
    m_endsProgram.Clear();
}

// Reports and converts nothing: each nested program gives one error with its place, so the user
// learns that its procedures are missing from the class.
void CCblOoCrSource::ReportNestedPrograms()
{
    COoModel* pTarget = GetTargetModel();
    const int main = GetMainClass();
    if (pTarget == nullptr || main == -1)
        return;
    // The main program is the class by now: a program declared still is
    // nested in it (the preprocessor writes every other one as a source of
    // its own).
    CLegacyOoUnconverted where(Parm(), nullptr);
    for (int program : pTarget->GetSymbolTable().GetUsers(GetSymbolId(M::SYM_PROGRAM)))
    {
        // References carry the same symbol as the program itself; the declaration alone is
        // reported.
        if (!pTarget->IsDeclaration(program))
            continue;
        CStdRunTimeInfo::Current().Error(
            "%s: the program '%s' is nested in '%s' beside GLOBAL items and is not converted: its "
            "procedures are not in the class of '%s'!",
            where.Locate(program).GetString(), pTarget->GetValueText(program).GetString(),
            GetSourceModel()->GetValueText(main).GetString(), pTarget->GetValueText(main).GetString());
    }
}

// ============================================================================
// Queries
// ============================================================================

bool CCblOoCrSource::IsFlowEnd(int statement) const
{
    // GO TO ... DEPENDING ON falls through when its index is out of range.
    if (GetTargetModel()->FindChildBySymbol(statement, GetSymbolId(M::SYM_DEPENDING)) != -1)
        return false;
    // The list holds COBOL symbols, so the statement is compared through HasSourceSymbol.
    for (int symbol : kFlowEnds)
    {
        if (HasSourceSymbol(statement, symbol))
            return true;
    }
    return false;
}

// The block exists once ConvertSection or MakeParagraphMethod has made the method; before that the
// result is -1.
int CCblOoCrSource::GetBody(int method) const
{
    return GetTargetModel()->FindChildBySymbol(method, OO_SYM_CODE_BLOCK);
}

// Needs the procedure's method body, so it is asked after the conversion. Just the first statement
// counts: a paragraph of EXIT alone qualifies, one that does a MOVE and then GOBACK does not.
bool CCblOoCrSource::IsExitProcedure(int procedure) const
{
    const int body = GetBody(procedure);
    return GetTargetModel()->GetChildCount(body) == 0 || IsFlowEnd(GetTargetModel()->GetFirstChild(body));
}

// Takes a statement of the source model. Without a COBOL model the answer is true, so the flow is
// assumed to go on.
bool CCblOoCrSource::FallsThrough(int statement) const
{
    const CCblOoCobolModel* pSource = CobolOf(GetSourceModel());
    return pSource == nullptr ||
           (!pSource->IsTerminatingStatement(statement, m_endsProgram) && !pSource->EndsWithGoTo(statement));
}

// Adds to targets without clearing it and may add a procedure twice, or -1 for an unlinked name;
// FollowFallThrough sorts out both.
void CCblOoCrSource::CollectGotoTargets(int object, CStdArray<int>& targets) const
{
    const CTorvaModel* pSource = GetSourceModel();
    CStdArray<int> jumps;
    pSource->FindDescendantsBySymbol(object, M::SYM_STAT_GOTO, jumps, true);
    // The search looks under object, so a GO TO handed in directly is put in here, in front of the
    // ones below it.
    if (pSource->GetSymbolId(object) == M::SYM_STAT_GOTO)
        jumps.InsertAt(0, object);
    // GO TO ... DEPENDING ON names several targets, each a procedure.
    for (int jump : jumps)
    {
        for (int target : pSource->GetObjectConst(jump).GetSubObjects())
        {
            const int symbol = pSource->GetSymbolId(target);
            // The index of DEPENDING ON is neither paragraph nor section and drops out. What is
            // added is the procedure itself, not the reference to it.
            if (symbol == M::SYM_PARAGRAPH || symbol == M::SYM_SECTION)
                targets.Add(pSource->GetLinkedObject(target));
        }
    }
}

// ============================================================================
// Comments and exits
// ============================================================================

void CCblOoCrSource::MoveDivisionComment()
{
    // Hands the comment of the environment division to the main class.
    COoModel* pTarget = GetTargetModel();
    const CStdArray<int> divisions = pTarget->GetSymbolTable().GetUsers(GetSymbolId(M::SYM_DIVISION_ENVIRONMENT));
    const int main = GetMainClass();
    if (divisions.IsEmpty() || main == -1)
        return;
    CLangCommentView& view = pTarget->GetCommentView();
    const int from = view.FindCommentRow(divisions[0]);
    if (from == -1)
        return;
    const int to = view.FindCommentRow(main);
    // If the class has no comment, the whole row changes its owner. Otherwise the lines are added
    // behind those of the class.
    if (to == -1)
    {
        view.SetCommentObject(from, main);
        return;
    }
    const CStdArray<CLangCommentString> strings = view.GetComment(from).aStrings;
    for (const CLangCommentString& s : strings)
        view.GetComment(to).aStrings.Add(s);
    // Removed last, because both row numbers are in use until here.
    view.RemoveComment(from);
}

void CCblOoCrSource::DeleteExitStatements()
{
    // The flow has been worked out by now, so these statements have served their purpose. GOBACK
    // and STOP RUN are not touched here.
    COoModel* pTarget = GetTargetModel();
    for (int position : {M::SYM_STAT_EXIT, M::SYM_STAT_END_PROGRAM})
    {
        for (int statement : pTarget->GetSymbolTable().GetUsers(GetSymbolId(position)))
            pTarget->DeleteObject(statement);
    }
}

// ============================================================================
// The procedure division
// ============================================================================

void CCblOoCrSource::ConvertProcedureDivision()
{
    // Creates the run method, then converts the sections in one of two forms: a dispatch loop, or
    // a method per procedure with calls where control falls through. Just the first procedure
    // division is converted.
    COoModel* pTarget = GetTargetModel();
    const CStdArray<int> divisions = pTarget->GetSymbolTable().GetUsers(GetSymbolId(M::SYM_DIVISION_PROCEDURE));
    // Reset before the early return, or a program without a procedure division would keep the form
    // of the one before.
    m_bDispatch = false;
    if (divisions.IsEmpty())
        return;
    // A fresh scope, so that names of an earlier program do not push this one's aside.
    m_methodNames = CLegacyOoNameScope();
    const int body = GetMainClassBody();
    int runBody = -1;
    // A test module gets no run method; runBody stays -1, which also keeps
    // ConvertSectionAndParagraphs from writing main-line calls.
    if (!Parm().IsTestModule())
    {
        const CStdString runName = Parm().GetRunMethodName();
        // Taken before any procedure is named, so that none can claim it.
        m_methodNames.Add(runName);
        const int run = pTarget->AddMethod(body, runName, "void", "public", CStdString(), -1);
        pTarget->SetOverride(run);
        runBody = pTarget->CreateDefinition(run, OO_SYM_CODE_BLOCK);
        for (int cursor : pTarget->GetSymbolTable().GetUsers(GetSymbolId(M::SYM_CURSOR)))
        {
            // The parent is moved, so the cursor's declaration goes along with what encloses it.
            // References to the cursor stay where they are.
            if (pTarget->IsDeclaration(cursor))
                pTarget->MoveObject(pTarget->GetParent(cursor), runBody, -1);
        }
    }
    CStdArray<int> sections;
    pTarget->FindChildrenBySymbol(divisions[0], GetSymbolId(M::SYM_SECTION), sections, true);
    NoteSectionThruRanges();
    const CCblOoCobolModel* pCobol = CobolOf(GetSourceModel());
    if (pCobol != nullptr)
    {
        const CCblOoProcedureFlow flow(*pCobol);
        if (ChooseDispatchForm(flow))
        {
            ConvertDispatchForm(flow, runBody, sections);
            return;
        }
    }
    // These sets and the flag run through all sections. Once a section ends the program, the later
    // ones get no call from run: with A, B and C, where B ends in STOP RUN, run calls A and B,
    // while C becomes a method without a main-line call.
    CIdSet performed;
    CollectPerformedSections(performed);
    CIdSet fallThrough;
    CIdSet chain;
    bool bStopMainLine = false;
    for (int g = 0; g < sections.GetSize(); ++g)
        ConvertSectionAndParagraphs(sections[g], g, runBody, bStopMainLine, performed, fallThrough, chain);
    // Runs after the loop, when chain holds every procedure whose method got a call of its
    // successor.
    ConvertPerformThru(chain);
}

bool CCblOoCrSource::ChooseDispatchForm(const CCblOoProcedureFlow& flow)
{
    CStdString reason;
    // The test ranges are looked at just when the flow itself does not ask for the loop, so the
    // reason reported belongs to the condition that decided.
    m_bDispatch = flow.Choose(reason) == CCblOoProcedureFlow::FORM_DISPATCH ||
                  (Parm().IsTestModule() && HasTestRangeToChain(reason));
    const CStdString program = GetTargetModel()->GetSourceFileName();
    if (m_bDispatch)
        CStdRunTimeInfo::Current().Notify("The procedures of '%s' run in a dispatch loop: %s.", program.GetString(),
                                          reason.GetString());
    else
        CStdRunTimeInfo::Current().Notify("The procedures of '%s' run as methods.", program.GetString());
    return m_bDispatch;
}

bool CCblOoCrSource::HasTestRangeToChain(CStdString& reason) const
{
    // The test runner calls a test's first procedure: in the method form
    // that runs its range only where nothing follows it in the range but an
    // EXIT paragraph (no PERFORM of the main line is left to chain more).
    const CCblOoCobolModel* pSource = CobolOf(GetSourceModel());
    for (const auto& [first, last] : CollectTestRanges())
    {
        // A range P1 to P1-EXIT passes if P1-EXIT follows directly and is an exit paragraph. In P1
        // to P3 with P2 between them, the next sibling is P2, so the range needs the loop.
        const int next = pSource->GetNextSibling(first);
        if (first == last || (next == last && pSource->IsExitParagraph(last)))
            continue;
        reason.Format("the test %s runs up to %s, further than the method the test runner calls",
                      pSource->GetValueText(first).GetString(), pSource->GetValueText(last).GetString());
        return true;
    }
    return false;
}

// Turns one section and its paragraphs into methods and joins them in source order. If S falls
// into A and A into B, the method of S ends with a call of A and that of A with a call of B. The
// flow is read from the source model, which the moves in the target do not disturb.
void CCblOoCrSource::ConvertSectionAndParagraphs(int section, int index, int runBody, bool& bStopMainLine,
                                                 const CIdSet& performed, CIdSet& fallThrough, CIdSet& chain)
{
    COoModel* pTarget = GetTargetModel();
    const CTorvaModel* pSource = GetSourceModel();
    CStdArray<int> sourceParagraphs;
    pSource->FindChildrenBySymbol(section, M::SYM_PARAGRAPH, sourceParagraphs, true);
    // The last paragraph is the stop: inside a section, control is not followed past its end.
    const int lastParagraph = sourceParagraphs.IsEmpty() ? -1 : sourceParagraphs[sourceParagraphs.GetSize() - 1];
    CollectFallThrough(section, lastParagraph, fallThrough);

    CStdArray<int> paragraphs;
    pTarget->FindChildrenBySymbol(section, GetSymbolId(M::SYM_PARAGRAPH), paragraphs, true);
    const CStdString name = ConvertSectionNamed(section, index);

    // In a section that neither a PERFORM nor the main line reaches, the paragraphs still become
    // methods, but no fall-through calls are written.
    bool bReached = performed.count(section) != 0;
    if (!bStopMainLine && runBody != -1)
    {
        const int statement = pTarget->CreateDefinition(runBody, OO_SYM_STAT_EXPR);
        const int call = pTarget->AddCall(statement, name, -1);
        pTarget->LinkObject(call, section);
        const CCblOoCobolModel* pCobol = CobolOf(GetSourceModel());
        // Set after the call is written: the section that ends the program is itself still called.
        bStopMainLine = pCobol != nullptr && pCobol->EndsProgram(section, m_endsProgram);
        bReached = true;
    }
    // The paragraphs leave the section at once: one by one, each would
    // shift the ones behind it.
    pTarget->AppendObjects(paragraphs, GetMainClassBody());
    // Starting with the section gives its own method the call of the first paragraph.
    int previous = section;
    for (int paragraph : paragraphs)
    {
        const int result = ConvertParagraph(paragraph, name);
        // A dissolved paragraph is no method to call or to append to, so previous stays as it is.
        if (result == -1 || !bReached)
            continue;
        // A closing exit paragraph does nothing, so no call is spent on it. The test reads the
        // method's body and therefore follows ConvertParagraph.
        const bool bLast = paragraph == paragraphs[paragraphs.GetSize() - 1] && IsExitProcedure(paragraph);
        if (!bLast && fallThrough.count(previous) != 0)
        {
            AppendCall(previous, paragraph);
            chain.insert(previous);
        }
        previous = paragraph;
    }
}

// Returns the final method name, which the caller uses for the main-line call and to tell
// paragraphs of one name apart.
CStdString CCblOoCrSource::ConvertSectionNamed(int section, int index)
{
    COoModel* pTarget = GetTargetModel();
    pTarget->MoveObject(section, GetMainClassBody(), -1);
    ConvertSection(section);
    CStdString name = Parm().GetMethodName(pTarget->GetValueText(section));
    // A section named like the run method, in whatever case, takes its position counted from 0:
    // the third one becomes "run2" if the method is "run". Take then settles a clash with other
    // names.
    if (name.CompareNoCase(Parm().GetRunMethodName()) == 0)
        name.AppendFormat("%d", index);
    name = m_methodNames.Take(name);
    SetValue(section, name);
    return name;
}

// Appends a call of callee to the end of procedure's body and returns the new statement, or -1 if
// there is no body. The callee's name is read here, so the callee must have its method name
// already.
int CCblOoCrSource::AppendCall(int procedure, int callee)
{
    COoModel* pTarget = GetTargetModel();
    const int body = GetBody(procedure);
    if (body == -1)
        return -1;
    const int statement = pTarget->CreateDefinition(body, OO_SYM_STAT_EXPR);
    const int call = pTarget->AddCall(statement, pTarget->GetValueText(callee), -1);
    pTarget->LinkObject(call, callee);
    // The name inside the call is linked as well as the call, so both lead to the callee.
    pTarget->LinkObject(pTarget->GetFirstChild(call), callee);
    return statement;
}

bool CCblOoCrSource::HasTestAnnotation(int section) const
{
    const COoModel* pTarget = GetTargetModel();
    const CStdString test = Parm().GetTestMethodAnnotation();
    CStdArray<int> annotations;
    pTarget->FindChildrenBySymbol(section, OO_SYM_ANNOTATION, annotations, true);
    for (int annotation : annotations)
    {
        int type = pTarget->GetFirstChild(pTarget->GetFirstChild(annotation));
        // If the type object has no text of its own, the name is read one level further down.
        if (pTarget->GetValueId(type) == -1)
            type = pTarget->GetFirstChild(type);
        if (pTarget->GetValueText(type) == test)
            return true;
    }
    return false;
}

// Makes the section a method in place: its own statements go into a new block, and the paragraphs
// stay outside for the caller to move.
void CCblOoCrSource::ConvertSection(int section)
{
    COoModel* pTarget = GetTargetModel();
    const CCblOoCobolModel* pSource = CobolOf(GetSourceModel());
    if (pSource == nullptr)
        return;
    // Taken before the block is created, so the block is not among the children to sort.
    const CStdArray<int> children = pTarget->GetObjectConst(section).GetSubObjects();
    SetSymbol(section, OO_SYM_METHOD);
    const int block = pTarget->CreateDefinition(section, OO_SYM_CODE_BLOCK);
    CStdArray<int> statements;
    for (int child : children)
    {
        // Statements of every family the COBOL model knows (EXEC SQL and
        // EXEC CICS blocks, IDMS and DL/I calls too) go into the body.
        const int external = pTarget->GetExternalId(child);
        // The source model decides what a statement is. A child without a source object, or one
        // that is a paragraph, is left where it stands.
        if (external != -1 && pSource->IsStatement(external) && pSource->GetSymbolId(external) != M::SYM_PARAGRAPH)
            statements.Add(child);
    }
    pTarget->AppendObjects(statements, block);
    pTarget->CreateValueById(section, HasTestAnnotation(section) ? OO_VAL_PUBLIC : OO_VAL_PRIVATE, OO_SYM_ACCESS);
    pTarget->SetType(section, OO_VAL_VOID, -1, false);
}

// Returns -1 if the paragraph was dissolved into its section, otherwise OO_VAL_VOID. The caller
// must not treat a dissolved paragraph as a method.
int CCblOoCrSource::ConvertParagraph(int paragraph, const CStdString& sectionName)
{
    COoModel* pTarget = GetTargetModel();
    const CCblOoCobolModel* pSource = CobolOf(GetSourceModel());
    const int section = pSource->GetParent(paragraph);
    const int count = pSource->GetChildCount(section);
    // Judged on the section's source children, so the answer is the same for the paragraph and for
    // the exit paragraph behind it.
    const bool bLone = count == 2 || (count == 3 && pSource->IsExitParagraph(pSource->GetChild(section, 2)));
    // A test of a test module is a method of its own, public for the test
    // runner, with its annotations outside its body.
    const bool bTest = HasTestAnnotation(paragraph);
    // A paragraph that something refers to must stay a method, or the reference would have no
    // target.
    if (pTarget->CountDirectReferences(paragraph) == 0 && bLone && !bTest)
    {
        // Dissolved: its statements join the section's method.
        pTarget->MoveObject(paragraph, GetBody(section), -1);
        // The first child must go before the wrapper does, or it would be left among the section's
        // statements.
        pTarget->DeleteObject(pTarget->GetFirstChild(paragraph));
        pTarget->DeleteObjectKeepChildren(paragraph);
        return -1;
    }
    MakeParagraphMethod(paragraph, sectionName, true);
    return OO_VAL_VOID;
}

// Makes a method of a paragraph whether or not it could be dissolved; ConvertParagraph decides
// that. With bExitReturns false, each GO TO is left as it is.
void CCblOoCrSource::MakeParagraphMethod(int paragraph, const CStdString& sectionName, bool bExitReturns)
{
    COoModel* pTarget = GetTargetModel();
    const CCblOoCobolModel* pSource = CobolOf(GetSourceModel());
    const bool bTest = HasTestAnnotation(paragraph);
    const CStdArray<int> children = pTarget->GetObjectConst(paragraph).GetSubObjects();
    SetSymbol(paragraph, OO_SYM_METHOD);
    CStdString name = Parm().GetMethodName(pTarget->GetValueText(paragraph));
    // The plain name is tried first. If it is taken, the section's name is added: a second "init"
    // in section "load" becomes "initload", and Take settles any clash that remains.
    if (!m_methodNames.Add(name))
        name = m_methodNames.Take(name + sectionName);
    SetValue(paragraph, name);
    const int block = pTarget->CreateDefinition(paragraph, OO_SYM_CODE_BLOCK);
    CStdArray<int> statements;
    for (int child : children)
    {
        // Whatever is neither an identifier nor an annotation counts as a statement; those two
        // belong to the method, outside its block.
        if (!pTarget->GetObjectConst(child).IsIdentifierValue() && !pTarget->HasSymbol(child, OO_SYM_ANNOTATION))
            statements.Add(child);
    }
    pTarget->AppendObjects(statements, block);
    CStdArray<int> jumps;
    pTarget->FindDescendantsBySymbol(block, GetSymbolId(M::SYM_STAT_GOTO), jumps, true);
    for (int jump : bExitReturns ? jumps : CStdArray<int>())
    {
        // GO TO the exit paragraph that closes its section returns.
        const int target = pSource->GetLinkedObject(pSource->GetFirstChild(jump));
        // The target must be the last child of its section and an exit paragraph. A jump to a
        // paragraph farther up, or to a last one that does work, stays a GO TO.
        const int targetSection = pSource->GetParent(target);
        if (pSource->GetSymbolId(targetSection) == M::SYM_SECTION &&
            pSource->GetChild(targetSection, pSource->GetChildCount(targetSection) - 1) == target &&
            pSource->IsExitParagraph(target))
        {
            pTarget->DeleteObject(pTarget->GetFirstChild(jump));
            SetSymbol(jump, OO_SYM_STAT_RETURN);
        }
    }
    pTarget->CreateValueById(paragraph, bTest ? OO_VAL_PUBLIC : OO_VAL_PRIVATE, OO_SYM_ACCESS);
    pTarget->SetType(paragraph, OO_VAL_VOID, -1, false);
}

// ============================================================================
// Performed sections and fall-through
// ============================================================================

void CCblOoCrSource::CollectPerformedSections(CIdSet& sections)
{
    // Without a COBOL model the set stays as it was.
    const CCblOoCobolModel* pCobol = CobolOf(GetSourceModel());
    if (pCobol != nullptr)
        CCblOoProcedureFlow::CollectPerformedSections(*pCobol, sections);
}

// Reports and changes nothing.
void CCblOoCrSource::NoteSectionThruRanges()
{
    const CTorvaModel* pSource = GetSourceModel();
    // Reads the index map at its first use only.
    CLegacyOoUnconverted where(Parm(), nullptr);
    for (int perform : pSource->GetSymbolTable().GetUsers(M::SYM_STAT_PERFORM))
    {
        const int first = pSource->GetFirstChild(perform);
        const int last = pSource->GetFirstChild(pSource->FindChildBySymbol(perform, M::SYM_THROUGH));
        const auto isSection = [pSource](int reference) {
            return pSource->GetSymbolId(reference) == M::SYM_SECTION && pSource->GetLinkedObject(reference) != -1;
        };
        // A PERFORM without THRU has no last procedure. Both ends must be sections that were
        // found; ranges of paragraphs give no message.
        if (last == -1 || !isSection(first) || !isSection(last))
            continue;
        CStdRunTimeInfo::Current().Notify("%s: %s - %s: ATTENTION ! Perform THRU statement applies to the sections.",
                                          where.Locate(perform).GetString(), pSource->GetValueText(first).GetString(),
                                          pSource->GetValueText(last).GetString());
    }
}

// Adds to out the procedures, reached from start within the section or by GO TO, whose end control
// runs past. The visited set takes each procedure once, which also ends loops of GO TOs.
void CCblOoCrSource::CollectFallThrough(int start, int stop, CIdSet& out) const
{
    CIdSet visited;
    FollowFallThrough(
        start, stop, false, [&visited](int object) { return visited.insert(object).second; },
        [&out](int object) { out.insert(object); });
}

// Walks the source model from start along jumps and fall-through. Calls enter for each procedure
// met and goes no further where it returns false, so enter must refuse a repeated one or a loop
// would not end. Calls falls for a procedure whose end control runs past.
void CCblOoCrSource::FollowFallThrough(int start, int stop, bool bAcrossSections, const std::function<bool(int)>& enter,
                                       const std::function<void(int)>& falls) const
{
    const CTorvaModel* pSource = GetSourceModel();
    // The procedure control falls into after a paragraph: its next sibling,
    // or past the end of a section the next section.
    const auto successor = [&](int paragraph) {
        const int next = pSource->GetNextSibling(paragraph);
        if (next != -1 || !bAcrossSections)
            return next;
        const int section = pSource->GetParent(paragraph);
        return pSource->GetSymbolId(section) == M::SYM_SECTION ? pSource->GetNextSibling(section) : -1;
    };
    // A work list, not recursion: a chain may run over every paragraph.
    std::vector<int> work(1, start);
    while (!work.empty())
    {
        const int object = work.back();
        work.pop_back();
        if (object == -1 || !enter(object))
            continue;
        CStdArray<int> targets;
        const bool bSection = pSource->GetSymbolId(object) == M::SYM_SECTION;
        const int firstParagraph = pSource->FindChildBySymbol(object, M::SYM_PARAGRAPH);
        if (bSection)
        {
            // For a section just the part before its first paragraph is searched. Jumps inside a
            // paragraph count when the walk reaches that paragraph.
            for (int child : pSource->GetObjectConst(object).GetSubObjects())
            {
                if (child == firstParagraph)
                    break;
                CollectGotoTargets(child, targets);
            }
        }
        else
            CollectGotoTargets(object, targets);
        // Done before the test for stop: control does not fall past stop, but a jump out of it is
        // still followed.
        work.insert(work.end(), targets.begin(), targets.end());
        if (object == stop)
            continue;
        // What stands directly before the first paragraph decides whether the section falls into
        // it.
        if (bSection && firstParagraph != -1 && FallsThrough(pSource->GetPreviousSibling(firstParagraph)))
        {
            falls(object);
            work.push_back(firstParagraph);
        }
        else if (bSection && firstParagraph == -1 && bAcrossSections && pSource->GetChildCount(object) > 0 &&
                 FallsThrough(pSource->GetChild(object, pSource->GetChildCount(object) - 1)))
        {
            // A section of its own statements alone falls into the next.
            falls(object);
            work.push_back(pSource->GetNextSibling(object));
        }
        else if (!bSection && pSource->GetSymbolId(object) == M::SYM_PARAGRAPH && pSource->GetChildCount(object) > 0 &&
                 FallsThrough(pSource->GetChild(object, pSource->GetChildCount(object) - 1)))
        {
            falls(object);
            // May push -1 at the end of the chain; the test at the top of the loop drops it.
            work.push_back(successor(object));
        }
    }
}
