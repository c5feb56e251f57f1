// refactor_paragraphs: procedure names that can become Java names, every
// paragraph in a section, no code after the end of a run, no empty
// paragraphs, and no GO TO into another section.
#include "conversion/cobol/CblOoRefactorRules.h"

#include "base/StdRunTimeInfo.h"
#include "conversion/cobol/CblOoCobolModel.h"

#include <algorithm>

namespace {

using M = CCobolModel;

constexpr const char* kDigitsPattern = "[0-9]+";

// Statement kinds are recognised by the name of their symbol in the symbol table, so a symbol
// named "stat" counts here without being listed in the code.
bool IsStatementSymbol(const CCobolModel& model, int object)
{
    return model.GetSymbolTable().GetName(model.GetSymbolId(object)) == "stat";
}

} // namespace

// The order of the steps matters. Leading code goes into a section before empty paragraphs are
// removed, because that step looks for paragraphs under sections. The merge comes last, since it
// turns sections into paragraphs. Without a model there is nothing to do, and that counts as
// success.
bool CCblOoRefactorParagraphs::Apply()
{
    CCobolModel* pModel = GetModel();
    if (pModel == nullptr)
        return true;
    m_digits = kDigitsPattern;
    RenameNumberedProcedures(*pModel);
    WrapLeadingCode(*pModel);
    RemoveCodeAfter(*pModel, M::SYM_STAT_EXIT_PROGRAM);
    RemoveCodeAfter(*pModel, M::SYM_STAT_STOP_RUN);
    RemoveCodeAfter(*pModel, M::SYM_STAT_GO_BACK);
    RemoveEmptyParagraphs(*pModel);
    MergeGotoTargetSections(*pModel);
    return true;
}

void CCblOoRefactorParagraphs::RenameNumberedProcedures(CCobolModel& model)
{
    for (int symbol : {M::SYM_PARAGRAPH, M::SYM_SECTION})
    {
        for (int procedure : model.GetSymbolTable().GetUsers(symbol))
        {
            // References to a procedure are skipped here: SetValueTextAndLinked on the declaration
            // takes care of the linked names too.
            if (!model.IsDeclaration(procedure))
                continue;
            const CStdString name = model.GetValueText(procedure);
            int length = 0;
            // The digits must be a true prefix. A name of digits alone, such as 100, matches over
            // its full length and stays, because no letters would be left to put in front.
            if (name.IsEmpty() || !m_digits.MatchAt(name, 0, length) || length <= 0 || length >= name.GetLength())
                continue;
            // For 100-INIT the match length is 3, so the rest is -INIT. Its leading hyphen goes
            // before the digits are appended.
            CStdString rest = name.Mid(length);
            rest.TrimLeft('-');
            // 100-INIT becomes INIT100.
            model.SetValueTextAndLinked(procedure, rest + name.Left(length));
        }
    }
}

bool CCblOoRefactorParagraphs::IsLeadingCode(const CCobolModel& model, int object) const
{
    const int symbol = model.GetSymbolId(object);
    return symbol == M::SYM_PARAGRAPH || symbol == M::SYM_EXEC_SQL || symbol == M::SYM_EXEC_CICS ||
           IsStatementSymbol(model, object);
}

int CCblOoRefactorParagraphs::CreateLeadingSection(CCobolModel& model, int division, int position)
{
    // The search covers the model's whole value table, so a text equal to the name blocks it even
    // when it names no section. If MAIN-SEC is taken, MAIN-SEC-1 is tried, then MAIN-SEC-2.
    CStdString name(LEADING_SECTION);
    for (int n = 1; model.GetValueTable().FindValue(name) != -1; ++n)
        name.Format("%s-%d", LEADING_SECTION, n);
    const int section = model.CreateScopeDeclaration(division, M::SYM_SECTION, -1, position);
    model.CreateIdentifier(section, name, M::SYM_NAME);
    // The new section took the place at position, so the object that stood there is now at
    // position + 1. The section gets the include tree node of that object.
    model.SetIncludeTreeNode(section, model.GetIncludeTreeNode(model.GetChild(division, position + 1)), true);
    return section;
}

void CCblOoRefactorParagraphs::WrapLeadingCode(CCobolModel& model)
{
    for (int division : model.GetSymbolTable().GetUsers(M::SYM_DIVISION_PROCEDURE))
    {
        // The children are copied first, because the loop moves them out of the division while it
        // walks the list.
        const CStdArray<int> children = model.GetObjectConst(division).GetSubObjects();
        // The section that takes the leading code, or -1 until the first such object is met. With
        // a statement followed by paragraphs P1 and P2, a new section receives all three. With P1
        // and P2 alone, P1 turns into the section and P2 moves into it.
        int section = -1;
        for (int child : children)
        {
            // Code from the first real section onwards already has a section.
            if (model.GetSymbolId(child) == M::SYM_SECTION)
                break;
            if (!IsLeadingCode(model, child))
                continue;
            if (section == -1 && model.GetSymbolId(child) == M::SYM_PARAGRAPH)
            {
                // The first paragraph becomes the section.
                section = child;
                model.SetSymbolAndLinked(child, M::SYM_SECTION);
                continue;
            }
            if (section == -1)
                section = CreateLeadingSection(model, division, model.GetChildIndex(child));
            model.MoveObject(child, section, -1);
        }
    }
}

void CCblOoRefactorParagraphs::RemoveCodeAfter(CCobolModel& model, int symbol)
{
    for (int statement : model.GetSymbolTable().GetUsers(symbol))
    {
        // An earlier pass of this loop may have deleted this statement. With two STOP RUN in a
        // row, the first one removes the second, whose id must then not be used.
        if (!model.IsValidObjectId(statement) || model.GetSymbolId(statement) != symbol)
            continue;
        // The next sibling is read again from the statement each time, because the object found
        // before has just been deleted. Siblings share one parent, so an exit inside a nested
        // block does not touch the code after that block.
        for (int next = model.GetNextSibling(statement); next != -1; next = model.GetNextSibling(statement))
        {
            const int nextSymbol = model.GetSymbolId(next);
            // A paragraph or section can be reached by a jump or a PERFORM of its own, so the
            // removal stops there.
            if (nextSymbol == M::SYM_SECTION || nextSymbol == M::SYM_PARAGRAPH)
                break;
            model.DeleteObject(next);
        }
    }
}

void CCblOoRefactorParagraphs::RemoveEmptyParagraphs(CCobolModel& model)
{
    for (int section : model.GetSymbolTable().GetUsers(M::SYM_SECTION))
    {
        CStdArray<int> paragraphs;
        model.FindChildrenBySymbol(section, M::SYM_PARAGRAPH, paragraphs, true);
        for (int paragraph : paragraphs)
        {
            // A single child means a paragraph without statements, as its name is a child too. An
            // empty paragraph that something refers to is kept, because the reference still needs
            // its target.
            if (model.CountDirectReferences(paragraph) == 0 && model.GetChildCount(paragraph) == 1)
                model.DeleteObject(paragraph);
        }
    }
}

// Makes the end of a performed section explicit: PERFORM A becomes PERFORM A THRU the last
// paragraph of A. It must run while the section still holds exactly its own paragraphs, because
// the last one found marks the end of the range.
void CCblOoRefactorParagraphs::AddThruToPerforms(CCobolModel& model, int section)
{
    CStdArray<int> paragraphs;
    if (model.FindChildrenBySymbol(section, M::SYM_PARAGRAPH, paragraphs, true) == 0)
        return;
    const int last = paragraphs[paragraphs.GetSize() - 1];
    CTorvaModel::CIntArray users;
    // These are the objects linked to the section. What happens to each depends on its parent: a
    // THRU phrase, a PERFORM, or something else, which is left alone.
    model.GetDownlinks(section, users, true);
    for (int user : users)
    {
        const int parent = model.GetParent(user);
        if (model.GetSymbolId(parent) == M::SYM_THROUGH)
        {
            // A range that ends at the section ends at its last paragraph:
            // the section is about to hold more than its own paragraphs.
            const int reference = model.CreateReferenceById(parent, model.GetValueId(last), M::SYM_PARAGRAPH, -1,
                                                            model.GetChildIndex(user));
            model.CopyTokenRange(user, reference);
            model.LinkObject(reference, last);
            model.DeleteObject(user);
            continue;
        }
        // A PERFORM that already has a THRU phrase keeps its range. If that phrase names this
        // section, the branch above handles it as a user of its own.
        if (model.GetSymbolId(parent) != M::SYM_STAT_PERFORM || model.FindChildBySymbol(parent, M::SYM_THROUGH) != -1)
            continue;
        const int through = model.CreateDefinition(parent, M::SYM_THROUGH);
        const int reference = model.CreateReferenceById(through, model.GetValueId(last), M::SYM_PARAGRAPH);
        model.LinkObject(reference, last);
    }
}

// Flattens the sections from the first suitable jump target to the end into the section before it.
// With sections A, B and C and a GO TO B in A, both B and C become paragraphs of A.
void CCblOoRefactorParagraphs::MergeGotoTargetSections(CCobolModel& model)
{
    auto* pCobol = dynamic_cast<CCblOoCobolModel*>(&model);
    std::set<int> targets;
    for (int jump : model.GetSymbolTable().GetUsers(M::SYM_STAT_GOTO))
    {
        const int target = model.GetLinkedObject(model.GetFirstChild(jump));
        // A GO TO a paragraph, or to the section that contains the jump, does not count as a
        // target here.
        if (model.GetSymbolId(target) == M::SYM_SECTION && target != model.FindAncestorBySymbol(jump, M::SYM_SECTION))
            targets.insert(target);
    }
    int first = -1;
    for (int section : targets)
    {
        const bool bEnds = pCobol != nullptr && pCobol->EndsProgram(section);
        // A target that ends the program or has no sibling after it does not start a merge. The
        // set is ordered by object id, so the target with the lowest suitable id wins.
        if (!bEnds && model.GetNextSibling(section) != -1)
        {
            first = section;
            break;
        }
    }
    if (first == -1)
        return;
    const int before = model.GetPreviousSibling(first);
    if (model.GetSymbolId(before) != M::SYM_SECTION)
    {
        // Nothing to merge into: the sections stay as they are, and the
        // program rule gives the program the dispatch form, where a GO TO
        // into another section is a jump like any other.
        CStdRunTimeInfo::Current().Notify("%s: GOTO to the first section.", model.GetSourceFileName().GetString());
        return;
    }
    // The receiving section needs its THRU ranges before it gains the paragraphs of the others, or
    // its last paragraph would be a foreign one.
    AddThruToPerforms(model, before);
    for (int section = first; section != -1;)
    {
        // The next sibling is fetched now, because the section is about to leave this list.
        const int next = model.GetNextSibling(section);
        if (model.GetSymbolId(section) == M::SYM_SECTION)
        {
            // The section's paragraphs must still be its children here, as they are looked up
            // below it.
            AddThruToPerforms(model, section);
            CStdArray<int> paragraphs;
            model.FindChildrenBySymbol(section, M::SYM_PARAGRAPH, paragraphs, true);
            // The temporary holder keeps the order. It first contains the section, then its
            // paragraphs behind it, and moves as one block to the end of the receiving section.
            // Removing the holder alone leaves section, P1, P2 side by side, and the section can
            // then become a paragraph with its own statements.
            const int holder = model.InsertParentObject(section, M::SYM_SECTION);
            for (int paragraph : paragraphs)
                model.MoveObject(paragraph, holder, -1);
            model.MoveObject(holder, before, -1);
            model.DeleteObjectKeepChildren(holder);
            model.SetSymbolAndLinked(section, M::SYM_PARAGRAPH);
        }
        section = next;
    }
}
