// CCblOoCobolModel: vocabulary, build and the queries of the conversion.
#include "conversion/cobol/CblOoCobolModel.h"

#include "languages/cobol/CobolPicture.h"

#include <algorithm>

namespace {

// Only the text of each entry is used here. GetValueNames appends them after the base model's
// values in file order, so reordering the .def file moves their places in that list.
constexpr const char* kAppendedValues[] = {
#define CBL_OO_VALUE(id, text) text,
#include "conversion/cobol/CblOoCobolValues.def"
#undef CBL_OO_VALUE
};

// The currency sign the PICTURE analysis of the conversion assumes.
constexpr char kCurrencySign = '$';

} // namespace

CCblOoCobolModel::CCblOoCobolModel()
{
    CCblOoCobolModel::Clear();
}

CCblOoCobolModel::~CCblOoCobolModel() = default;

CTorvaModel* CCblOoCobolModel::CreateModel() const
{
    // Creates an empty model that takes over just the language and the computational size mode.
    // Clone, in contrast, copies the whole model.
    auto* pModel = new CCblOoCobolModel();
    pModel->SetLanguageValue(GetLanguageValue());
    pModel->SetCompSizeMode(GetCompSizeMode());
    return pModel;
}

CTorvaModel* CCblOoCobolModel::Clone() const
{
    return new CCblOoCobolModel(*this);
}

void CCblOoCobolModel::CreateFromParser(const CRumaParseTree& tree, int languageIndex, const CStdString& sourcePath,
                                        bool bLink)
{
    CCobolModel::CreateFromParser(tree, languageIndex, sourcePath, bLink);
    // The expansion works on the finished model, so the base class has to build it first.
    ExpandAbbreviatedConditions();
}

void CCblOoCobolModel::GetSymbolNames(CStringArray& names) const
{
    // The base names come first so that their positions stay as they are; the extra symbol goes at
    // the end.
    CCobolModel::GetSymbolNames(names);
    names.Add("replace-all");
}

void CCblOoCobolModel::GetValueNames(CStringArray& names) const
{
    CCobolModel::GetValueNames(names);
    for (const char* text : kAppendedValues)
        names.Add(text);
}

// ============================================================================
// COMPUTE operands and carriers
// ============================================================================

int CCblOoCobolModel::GetComputeKind(int object) const
{
    switch (GetSymbolId(object))
    {
    case SYM_EXPR_ADD:
    case SYM_EXPR_MULTIPLY:
    case SYM_EXPR_SUBTRACT:
        // An arithmetic expression takes the kind of its first operand, followed down recursively:
        // A + B * C is judged by A. Division is handled apart, because even two integers such as 1
        // and 3 can give a fraction.
        return GetComputeKind(GetChild(object, 0));
    case SYM_EXPR_DIVIDE:
    case SYM_LIT_REAL:
        return COMPUTE_DECIMAL;
    case SYM_LIT_INTEGER:
        return COMPUTE_INT;
    case SYM_LIT_STRING:
    case SYM_OP_SUBSTRING:
        return COMPUTE_TEXT;
    case SYM_LIT_CONSTANT:
    {
        const CStdString value = GetValueText(GetChild(object, 0));
        if (value == "SPACE" || value == "SPACES")
            return COMPUTE_TEXT;
        if (value == "ZERO" || value == "ZEROES")
            return COMPUTE_INT;
        return COMPUTE_UNKNOWN;
    }
    default:
        return GetDataComputeKind(object);
    }
}

int CCblOoCobolModel::GetDataComputeKind(int object) const
{
    // Only a reference linked to a variable can be judged; anything else is unknown. The tests
    // then go from the most specific to the least: index name, PICTURE, and finally USAGE.
    const int item = IsReference(object) ? GetLinkedObject(object) : -1;
    if (item == -1 || GetSymbolId(item) != SYM_VARIABLE)
        return COMPUTE_UNKNOWN;
    if (GetSymbolId(GetParent(item)) == SYM_EXPR_INDEXED)
        return COMPUTE_INT;
    const int picture = FindChildBySymbol(item, SYM_PICTURE);
    if (picture != -1)
    {
        CCobolPicture analysis;
        analysis.Analyse(GetValueText(picture), GetDecimalPointMode(), kCurrencySign);
        // Any category other than numeric counts as text, so the tests of decimals and length
        // below see numeric pictures only.
        if (analysis.iCategory != CCobolPicture::CATEGORY_NUMERIC)
            return COMPUTE_TEXT;
        if (analysis.nDecimals > 0)
            return COMPUTE_DECIMAL;
        // Without decimals the number of digits decides: up to MAX_INT_DIGITS fits an int, one
        // digit more needs a long.
        return analysis.nLength > MAX_INT_DIGITS ? COMPUTE_LONG : COMPUTE_INT;
    }
    const CStdString usage = GetChildValueText(item, SYM_TYPE);
    if (usage == "computational-1")
        return COMPUTE_FLOAT;
    if (usage == "computational-2")
        return COMPUTE_DOUBLE;
    if (usage == "native-2")
        return COMPUTE_INT;
    return COMPUTE_UNKNOWN;
}

int CCblOoCobolModel::FindCarrierOfObject(int object)
{
    // Accepts either a reference or the data item itself. An unresolved reference ends as -1
    // before the data view is asked.
    const int item = IsReference(object) ? GetLinkedObject(object) : object;
    return item == -1 ? -1 : GetDataView().FindCarrier(item, GetModelId());
}

int CCblOoCobolModel::GetCarrierClass(int carrier) const
{
    // The range check lets callers pass the -1 of a failed carrier search straight in, and also
    // covers a carrier beyond the end of the class list.
    return carrier >= 0 && carrier < m_aCarrierClasses.GetSize() ? m_aCarrierClasses[carrier] : -1;
}

bool CCblOoCobolModel::IsSignedItem(int carrier)
{
    const int item = GetDataView().GetCarrierConst(carrier).idObj;
    const CStdString picture = GetChildValueText(item, SYM_PICTURE);
    return picture.StartsWith("S") || picture.StartsWith("-");
}

// ============================================================================
// Control flow
// ============================================================================

bool CCblOoCobolModel::IsJumpStatement(int statement) const
{
    switch (GetSymbolId(statement))
    {
    case SYM_STAT_GOTO:
    case SYM_STAT_EXIT:
    case SYM_STAT_EXIT_PROGRAM:
    case SYM_STAT_GO_BACK:
    case SYM_STAT_STOP_RUN:
        return true;
    default:
        return false;
    }
}

bool CCblOoCobolModel::IsExitParagraph(int paragraph) const
{
    // The paragraph must have exactly two children, its name and one EXIT. A further statement
    // makes it an ordinary paragraph.
    return GetSymbolId(paragraph) == SYM_PARAGRAPH && GetChildCount(paragraph) == 2 &&
           GetSymbolId(GetChild(paragraph, 0)) == SYM_NAME && GetSymbolId(GetChild(paragraph, 1)) == SYM_STAT_EXIT;
}

// EXIT and EXIT PARAGRAPH share one symbol in the model, so the statement's last token is read
// from the source text to tell them apart. A statement of a single token is a plain EXIT and gives
// false.
bool CCblOoCobolModel::IsExitParagraphStatement(int statement) const
{
    if (GetSymbolId(statement) != SYM_STAT_EXIT)
        return false;
    const CTorvaObject& object = GetObjectConst(statement);
    const CRumaTokElm* pLast = GetToken(object.GetTokenEnd());
    if (object.GetTokenEnd() <= object.GetTokenBegin() || pLast == nullptr || pLast->iOffset < 0)
        return false;
    return GetTokenStream().strText.Mid(pLast->iOffset, pLast->nLength).CompareNoCase("PARAGRAPH") == 0;
}

bool CCblOoCobolModel::EndsProgramWithoutJump(int procedure) const
{
    // Looks only at what stands before the first paragraph. A jump found there, at any depth of a
    // child, rules the procedure out; otherwise the last child seen must end the program.
    int last = -1;
    for (int child : GetObjectConst(procedure).GetSubObjects())
    {
        const int symbol = GetSymbolId(child);
        if (symbol == SYM_PARAGRAPH)
            break;
        CStdArray<int> jumps;
        for (int jump : {SYM_STAT_GOTO, SYM_STAT_EXIT_SECTION, SYM_STAT_EXIT})
        {
            if (symbol == jump || FindDescendantsBySymbol(child, jump, jumps, true) > 0)
                return false;
        }
        last = child;
    }
    // A PERFORM that ends the program might reach its end by a jump.
    return last != -1 && GetSymbolId(last) != SYM_STAT_PERFORM && IsTerminatingStatement(last);
}

bool CCblOoCobolModel::IsTerminatingStatement(int statement) const
{
    // This memo lives for one question only. Callers that ask about many statements can use the
    // overload with their own memo, so that procedures already decided are not walked again.
    CEndsMemo memo;
    return IsTerminatingStatement(statement, memo);
}

bool CCblOoCobolModel::IsTerminatingStatement(int statement, CEndsMemo& memo) const
{
    // For a statement that is no PERFORM, PerformedEnd gives -1, and Ends answers false for it
    // because no candidates can be collected.
    return IsEndingStatement(statement) || Ends(PerformedEnd(statement), memo);
}

bool CCblOoCobolModel::EndsWithTerminatingStatement(int object) const
{
    const int n = GetChildCount(object);
    return n > 0 && IsTerminatingStatement(GetChild(object, n - 1));
}

bool CCblOoCobolModel::EndsProgram(int procedure) const
{
    CEndsMemo memo;
    return Ends(procedure, memo);
}

bool CCblOoCobolModel::EndsProgram(int procedure, CEndsMemo& memo) const
{
    return Ends(procedure, memo);
}

bool CCblOoCobolModel::IsEndingStatement(int statement) const
{
    switch (GetSymbolId(statement))
    {
    case SYM_EXEC_CICS:
    {
        // CICS RETURN and XCTL both hand control away from the program for good, so nothing after
        // them is reached. Other commands are not counted as endings.
        const int command = GetSymbolId(GetFirstChild(statement));
        return command == SYM_CICS_STAT_RETURN || command == SYM_CICS_XCTL;
    }
    case SYM_STAT_EXIT_PROGRAM:
    case SYM_STAT_GO_BACK:
    case SYM_STAT_STOP_RUN:
        return true;
    default:
        return false;
    }
}

// Gives the procedure whose end is the end of the PERFORM. With THROUGH that is the last one
// named, but when it is a bare EXIT paragraph the one before it is taken: for PERFORM A THRU
// A-EXIT, whatever stands directly before A-EXIT.
int CCblOoCobolModel::PerformedEnd(int statement) const
{
    if (GetSymbolId(statement) != SYM_STAT_PERFORM)
        return -1;
    const int through = FindChildBySymbol(statement, SYM_THROUGH);
    if (through == -1)
        return GetLinkedObject(GetFirstChild(statement));
    const int last = GetLinkedObject(GetFirstChild(through));
    return IsExitParagraph(last) ? GetPreviousSibling(last) : last;
}

// Gathers the statements that might be the last to run in a procedure. False means the object
// cannot be judged at all: it is -1, has no children, or is neither paragraph nor section.
bool CCblOoCobolModel::CollectEndingCandidates(int procedure, std::vector<int>& statements) const
{
    statements.clear();
    const int symbol = GetSymbolId(procedure);
    if (procedure == -1 || GetChildCount(procedure) == 0 || (symbol != SYM_PARAGRAPH && symbol != SYM_SECTION))
        return false;
    const auto addLast = [this, &statements](int object) {
        const int n = GetChildCount(object);
        if (n > 0)
            statements.push_back(GetChild(object, n - 1));
    };
    CStdArray<int> paragraphs;
    if (symbol == SYM_SECTION)
        FindChildrenBySymbol(procedure, SYM_PARAGRAPH, paragraphs, true);
    if (paragraphs.IsEmpty())
    {
        addLast(procedure);
        return true;
    }
    // A section ends with its own statements, its first paragraph or its
    // last one (the one before an EXIT paragraph that closes it).
    const int first = paragraphs[0];
    // This is the section's own last statement if it has any. Otherwise it is a node that is
    // neither an ending nor a PERFORM, which the walk passes over.
    statements.push_back(GetPreviousSibling(first));
    addLast(first);
    int last = paragraphs[paragraphs.GetSize() - 1];
    // The size test keeps a section whose only paragraph is an EXIT paragraph from stepping back
    // out of its paragraphs.
    if (IsExitParagraph(last) && paragraphs.GetSize() > 1)
        last = GetPreviousSibling(last);
    // With paragraphs A and A-EXIT the step back lands on A again, which has already been added.
    if (last != first)
        addLast(last);
    return true;
}

bool CCblOoCobolModel::Ends(int procedure, CEndsMemo& memo) const
{
    if (const auto known = memo.m_known.find(procedure); known != memo.m_known.end())
        return known->second;
    // A walk in depth along the PERFORMs of the candidates, each procedure
    // numbered in the order it is reached. An ending statement found makes
    // every procedure on the path end (each performs the next), and every
    // waiting one too (each leads back to one on the path). A procedure
    // whose candidates are done without one ending waits while it leads
    // back to a procedure reached before it (the lowest number it leads
    // to, as Tarjan's strongly connected components): it is known not to
    // end once the first of its cycle is.
    struct SFrame
    {
        int procedure = -1;
        int number = 0;
        int low = 0;
        size_t waitingMark = 0;
        size_t next = 0;
        std::vector<int> candidates;
    };
    std::vector<SFrame> path;
    std::unordered_map<int, int> numbers; // procedure on the path or waiting -> its number
    std::vector<int> waiting;
    int count = 0;
    // Starts a procedure on the path, or records it at once as not ending when it has no
    // candidates. The waiting mark remembers how many were waiting on entry, so the frame can
    // later tell which ones joined after it.
    const auto enter = [&](int target) {
        SFrame frame;
        if (!CollectEndingCandidates(target, frame.candidates))
        {
            memo.m_known[target] = false;
            return;
        }
        frame.procedure = target;
        frame.number = frame.low = count++;
        frame.waitingMark = waiting.size();
        numbers[target] = frame.number;
        path.push_back(std::move(frame));
    };
    enter(procedure);
    bool bEnds = false;
    while (!path.empty() && !bEnds)
    {
        // This reference points into the vector, and enter may make the vector grow. After that
        // call the frame must not be used again, hence the continue at the end of the branch.
        SFrame& frame = path.back();
        if (frame.next < frame.candidates.size())
        {
            // The index moves on before the target is entered, so that the walk resumes with the
            // next candidate when it comes back to this frame.
            const int statement = frame.candidates[frame.next++];
            const int target = PerformedEnd(statement);
            if (IsEndingStatement(statement))
                bEnds = true;
            else if (const auto known = memo.m_known.find(target); known != memo.m_known.end())
                bEnds = known->second;
            else if (const auto reached = numbers.find(target); reached != numbers.end())
                frame.low = std::min(frame.low, reached->second);
            else if (target != -1)
                enter(target);
            continue;
        }
        // The frame is moved out first because pop_back destroys it, while its number and waiting
        // mark are still needed.
        const SFrame done = std::move(frame);
        path.pop_back();
        // A lower number means that the procedure leads back to one still on the path, so the path
        // cannot be empty here. If A (0) and B (1) perform each other, B gets low 0 and waits; A
        // then finishes with low 0 equal to its number, and both are settled as not ending.
        if (done.low < done.number)
        {
            waiting.push_back(done.procedure);
            path.back().low = std::min(path.back().low, done.low);
            continue;
        }
        memo.m_known[done.procedure] = false;
        numbers.erase(done.procedure);
        // Everything that joined the waiting list since this procedure was entered depends on it
        // and shares its answer. Earlier entries belong to a cycle still open and stay.
        for (size_t i = done.waitingMark; i < waiting.size(); ++i)
        {
            memo.m_known[waiting[i]] = false;
            numbers.erase(waiting[i]);
        }
        waiting.resize(done.waitingMark);
    }
    // Without an ending the loop runs until the path is empty, so each procedure reached has
    // already been recorded as false.
    if (!bEnds)
        return false;
    for (const SFrame& frame : path)
        memo.m_known[frame.procedure] = true;
    for (int other : waiting)
        memo.m_known[other] = true;
    return true;
}

// True only if control surely leaves by a GO TO. For an IF, the last statement of both branches
// must qualify, checked recursively through nested IFs.
bool CCblOoCobolModel::EndsWithGoTo(int statement) const
{
    const int symbol = GetSymbolId(statement);
    // GO TO ... DEPENDING ON falls through when its index is out of range.
    if (symbol == SYM_STAT_GOTO)
        return FindChildBySymbol(statement, SYM_DEPENDING) == -1;
    if (symbol != SYM_STAT_IF)
        return false;
    const int thenBlock = FindChildBySymbol(FindChildBySymbol(statement, SYM_THEN), SYM_CODE_BLOCK);
    const int elseBlock = FindChildBySymbol(FindChildBySymbol(statement, SYM_ELSE), SYM_CODE_BLOCK);
    const int thenCount = GetChildCount(thenBlock);
    const int elseCount = GetChildCount(elseBlock);
    // A missing or empty branch has a count of 0 and gives false, since control would then pass on
    // to the statement after the IF. The counts are tested first, so that count - 1 is a valid
    // index.
    return thenCount > 0 && elseCount > 0 && EndsWithGoTo(GetChild(thenBlock, thenCount - 1)) &&
           EndsWithGoTo(GetChild(elseBlock, elseCount - 1));
}
