// CLegacyOoUnconverted and CLegacyOoConversionTally.
#include "conversion/legacy_oo/LegacyOoUnconverted.h"

#include "base/StdRunTimeInfo.h"
#include "conversion/legacy_oo/LegacyOoConversionParm.h"
#include "languages/java/JavaModel.h"
#include "languages/java/JavaRuntime.h"
#include "languages/java/JavaText.h"
#include "model/lang/LangCommentView.h"
#include "preprocessor/QuarnIndexMap.h"

#include <algorithm>

namespace {

// The statements the target language writes; every other statement symbol
// is still a legacy one (or a jump Java lacks).
constexpr int kWritableStatements[] = {
    OO_SYM_CODE_BLOCK,  OO_SYM_LABEL,       OO_SYM_STAT_BREAK, OO_SYM_STAT_CONTINUE, OO_SYM_STAT_DO_WHILE,
    OO_SYM_STAT_EMPTY,  OO_SYM_STAT_EXPR,   OO_SYM_STAT_FOR,   OO_SYM_STAT_FOREACH,  OO_SYM_STAT_IF,
    OO_SYM_STAT_RETURN, OO_SYM_STAT_SWITCH, OO_SYM_STAT_THROW, OO_SYM_STAT_TRY,      OO_SYM_STAT_WHILE,
    OO_SYM_VARIABLE,    JAVA_SYM_STAT_LABEL};

// The parts of a statement that hold further statements.
constexpr int kStatementParts[] = {OO_SYM_THEN, OO_SYM_ELSE, OO_SYM_CATCH, OO_SYM_CASE, OO_SYM_DEFAULT};

// Names a variable or method reference may carry though they are reserved.
constexpr const char* kReservedNames[] = {"this", "super"};

// The comment marker the producer keeps as it is.
constexpr const char* kCommentMarker = "// ";

// The list is taken by reference to an array, so its length is deduced and an entry can be added
// without touching the callers.
template <size_t N>
bool IsOneOf(int symbol, const int (&list)[N])
{
    return std::find(std::begin(list), std::end(list), symbol) != std::end(list);
}

// The reserved names are accepted before the identifier test is asked.
bool IsNameOfJava(const CStdString& text)
{
    for (const char* name : kReservedNames)
    {
        if (text == name)
            return true;
    }
    return IsJavaIdentifier(text);
}

void LineOf(const CStdString& text, int offset, int& line)
{
    line = 1;
    for (int i = 0; i < offset && i < text.GetLength(); ++i)
        line += text[i] == '\n' ? 1 : 0;
}

} // namespace

// ============================================================================
// CLegacyOoConversionTally
// ============================================================================

void CLegacyOoConversionTally::AddModel(int nUnconverted)
{
    // One lock covers both counters, so a reader cannot see a clean model that is not yet in the
    // model count.
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_nModels;
    m_nClean += nUnconverted == 0 ? 1 : 0;
}

// The count per construct and the total change under the same lock, so the total stays the sum of
// the map's values.
void CLegacyOoConversionTally::AddConstruct(const CStdString& construct)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_constructs[construct.Str()];
    ++m_nConstructs;
}

void CLegacyOoConversionTally::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nModels = 0;
    m_nClean = 0;
    m_nConstructs = 0;
    m_constructs.clear();
}

// Each getter locks for itself. Values from two calls may belong to different moments if models
// are still being added in between.
int CLegacyOoConversionTally::GetModelCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nModels;
}

int CLegacyOoConversionTally::GetCleanModelCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nClean;
}

int CLegacyOoConversionTally::GetConstructCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nConstructs;
}

// Returns a copy made under the lock, so the caller can go through it while other threads go on
// counting.
std::map<std::string, int> CLegacyOoConversionTally::GetConstructs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_constructs;
}

// ============================================================================
// CLegacyOoUnconverted
// ============================================================================

CLegacyOoUnconverted::CLegacyOoUnconverted(CLegacyOoConversionParm& parm, CLegacyOoConversionTally* pTally)
    : m_parm(parm), m_pTally(pTally)
{
}

CLegacyOoUnconverted::~CLegacyOoUnconverted()
{
    // The index map is created by Where and belongs to this object.
    delete m_pMap;
}

// Checks the classes of each package and replaces what is still legacy by a comment. The result is
// the number of replaced constructs; without a target model it is 0 and the tally is left alone.
int CLegacyOoUnconverted::Run()
{
    if (!Start())
        return 0;
    CStdArray<int> packages;
    m_pTarget->FindChildrenBySymbol(m_pTarget->GetRoot(), m_pTarget->GetPackageSymbol(), packages, true);
    for (int package : packages)
        WalkPackage(package);
    return Finish();
}

int CLegacyOoUnconverted::RunOnSubtree(int object)
{
    if (!Start())
        return 0;
    // Only classes and interfaces at or below the object are walked. Each run reports to the tally
    // through Finish, so two subtrees of one model count as two models there.
    WalkClasses(object);
    return Finish();
}

bool CLegacyOoUnconverted::Start()
{
    m_pTarget = m_parm.GetOoTarget();
    if (m_pTarget == nullptr)
        return false;
    CTorvaModel::CStringArray names;
    m_pTarget->GetSymbolNames(names);
    // The number of the target's own symbols becomes the boundary in IsConverted: an id at or
    // above it belongs to a legacy symbol. It has to be known before any walk.
    m_nOwnSymbols = names.GetSize();
    // The counts start afresh with each run, while an index map already loaded is kept.
    m_nFound = 0;
    m_counts.clear();
    return true;
}

int CLegacyOoUnconverted::Finish()
{
    if (m_nFound > 0)
    {
        CStdString kinds;
        // Builds a list such as "A 2, B 1"; the separator is left out while the text is still
        // empty.
        for (const auto& [construct, count] : m_counts)
            kinds.AppendFormat("%s%s %d", kinds.IsEmpty() ? "" : ", ", construct.c_str(), count);
        CStdRunTimeInfo::Current().Warning("'%s': %d construct(s) are not converted (%s).",
                                           m_pTarget->GetSourceFileName().GetString(), m_nFound, kinds.GetString());
    }
    // The model is tallied even with nothing found, since a count of 0 is what makes it a clean
    // one.
    if (m_pTally != nullptr)
        m_pTally->AddModel(m_nFound);
    return m_nFound;
}

void CLegacyOoUnconverted::WalkClasses(int object)
{
    const int symbol = m_pTarget->GetSymbolId(object);
    if (symbol == OO_SYM_CLASS || symbol == OO_SYM_INTERFACE)
    {
        // The descent stops at a class because WalkClass visits nested classes itself; going on
        // here would walk them twice.
        WalkClass(object);
        return;
    }
    // The children are copied, since replacements further down delete and create objects while
    // this loop runs.
    const CStdArray<int> children = m_pTarget->GetObjectConst(object).GetSubObjects();
    for (int child : children)
        WalkClasses(child);
}

// Judges the whole subtree: a single object that Java cannot express makes the answer false.
// WalkClass uses it for members without statements, IsStatementShell for the parts of a statement
// outside its blocks.
bool CLegacyOoUnconverted::IsConverted(int object) const
{
    CStdArray<int> objects;
    m_pTarget->GetSubtreeObjects(object, TORVA_ORDER_PRE, objects, true);
    for (int o : objects)
    {
        const CTorvaObject& x = m_pTarget->GetObjectConst(o);
        const int symbol = x.GetSymbolId();
        // The goto is named separately because it is one of the target's own symbols and passes
        // the boundary test, though Java has no such jump.
        if (symbol >= m_nOwnSymbols || symbol == OO_SYM_STAT_GOTO)
            return false;
        // An element access takes one index; a legacy subscript list that
        // no rule turned into accesses of its levels is no Java.
        if (symbol == OO_SYM_OP_ARRAY && m_pTarget->GetChildCount(o) > 2)
            return false;
        // Only objects that carry a name are tested. A legacy data name such as WS-TOTAL fails
        // because a hyphen cannot be part of a Java identifier.
        const bool bNamed = x.IsReference() || x.IsIdentifierValue();
        if (bNamed && (symbol == OO_SYM_VARIABLE || symbol == OO_SYM_METHOD) &&
            !IsNameOfJava(m_pTarget->GetValueText(o)))
            return false;
        // The name test cannot catch a legacy name that happens to be a valid Java identifier, so
        // variable references also need this look at their origin.
        if (symbol == OO_SYM_VARIABLE && x.IsReference() && IsUnresolvedName(o))
            return false;
    }
    return true;
}

bool CLegacyOoUnconverted::IsUnresolvedName(int reference) const
{
    // A name the rules write (a runtime class or constant) comes from no
    // reference of the source, from one whose name they replaced, or is a
    // name of the runtime (SQLCODE); a data name they left as it stands,
    // which no declaration of the source stands for (the counts and keys a
    // CD's clauses name), is no Java name even where it reads as one.
    const CTorvaModel* pSource = m_parm.GetSourceModel();
    const CTorvaObject& x = m_pTarget->GetObjectConst(reference);
    const int external = x.GetExternalId();
    // A reference linked to a declaration in the target is resolved, and one without a valid
    // source object was written by a rule. Neither is a leftover.
    if (pSource == nullptr || x.HasUplink() || external < 0 || !pSource->IsValidObjectId(external))
        return false;
    const CTorvaObject& origin = pSource->GetObjectConst(external);
    const CStdString name = m_pTarget->GetValueText(reference);
    // The source reference must itself lack a declaration and still have the same text. A
    // different text means that a rule has put another name in its place.
    return origin.IsUsed() && origin.IsReference() && !origin.HasUplink() && pSource->GetValueText(external) == name &&
           !JavaRtNames(name);
}

void CLegacyOoUnconverted::WalkPackage(int package)
{
    const CStdArray<int> members = m_pTarget->GetObjectConst(package).GetSubObjects();
    for (int member : members)
    {
        const int symbol = m_pTarget->GetSymbolId(member);
        if (symbol == OO_SYM_CLASS || symbol == OO_SYM_INTERFACE)
            WalkClass(member);
    }
}

// Methods and constructors are checked statement by statement, so one leftover costs only that
// statement. Other members, such as fields, are kept or replaced as a whole, and nested classes
// are walked in the same way.
void CLegacyOoUnconverted::WalkClass(int cls)
{
    const int body = m_pTarget->FindChildBySymbol(cls, OO_SYM_CODE_BLOCK);
    // The list is copied because Replace deletes members from the body during the loop.
    const CStdArray<int> members = m_pTarget->GetObjectConst(body).GetSubObjects();
    for (int member : members)
    {
        const int symbol = m_pTarget->GetSymbolId(member);
        if (symbol == OO_SYM_METHOD || symbol == OO_SYM_CONSTRUCTOR)
            WalkStatements(m_pTarget->FindChildBySymbol(member, OO_SYM_CODE_BLOCK));
        else if (symbol == OO_SYM_CLASS || symbol == OO_SYM_INTERFACE)
            WalkClass(member);
        else if (!IsConverted(member))
            Replace(member, cls);
    }
}

// Tells whether a statement can be written apart from the statements nested in its blocks. An if
// with a converted condition passes even when its then block holds a leftover, which
// WalkStatements replaces alone. If the condition is not converted, the if goes with all its
// blocks.
bool CLegacyOoUnconverted::IsStatementShell(int statement) const
{
    if (!IsOneOf(m_pTarget->GetSymbolId(statement), kWritableStatements))
        return false;
    // The legacy IF shares the target's symbols but holds its comparison
    // bare; the target's if holds it in a condition, without which no Java
    // can be written.
    if (m_pTarget->GetSymbolId(statement) == OO_SYM_STAT_IF &&
        m_pTarget->FindChildBySymbol(statement, OO_SYM_EXPR_CONDITION) == -1)
        return false;
    for (int part : m_pTarget->GetObjectConst(statement).GetSubObjects())
    {
        const int symbol = m_pTarget->GetSymbolId(part);
        // Blocks are left to WalkStatements; testing them here would reject the outer statement
        // for a fault deep inside it.
        if (symbol == OO_SYM_CODE_BLOCK)
            continue;
        if (IsOneOf(symbol, kStatementParts))
        {
            // A part such as a case or catch can hold more than its block, a case value for
            // example, and that has to be converted too.
            for (int inner : m_pTarget->GetObjectConst(part).GetSubObjects())
            {
                if (m_pTarget->GetSymbolId(inner) != OO_SYM_CODE_BLOCK && !IsConverted(inner))
                    return false;
            }
            continue;
        }
        if (!IsConverted(part))
            return false;
    }
    return true;
}

void CLegacyOoUnconverted::WalkStatements(int block)
{
    // Works on a copy, since each replacement changes the block's own list.
    const CStdArray<int> statements = m_pTarget->GetObjectConst(block).GetSubObjects();
    for (int statement : statements)
    {
        if (!IsStatementShell(statement))
        {
            Replace(statement, -1);
            // The statement no longer exists after Replace, so its parts must not be visited.
            continue;
        }
        for (int part : m_pTarget->GetObjectConst(statement).GetSubObjects())
        {
            const int symbol = m_pTarget->GetSymbolId(part);
            if (symbol == OO_SYM_CODE_BLOCK)
                WalkStatements(part);
            else if (IsOneOf(symbol, kStatementParts))
            {
                // A then, else, catch or case part keeps its statements in code blocks, so these
                // are collected and each is walked like a method body.
                CStdArray<int> blocks;
                m_pTarget->FindChildrenBySymbol(part, OO_SYM_CODE_BLOCK, blocks, true);
                for (int inner : blocks)
                    WalkStatements(inner);
            }
        }
    }
}

// Puts a comment in place of the object. With a holder the object is a class member and the holder
// gets the comment; with -1 it is a statement and an empty statement takes its position.
void CLegacyOoUnconverted::Replace(int object, int holder)
{
    // The report and the comment text both read the object, so they have to come before its
    // deletion.
    Report(object);
    // The quoted text has its line breaks folded into blanks; otherwise the rest of a statement of
    // several lines would fall outside the "//" comment and be read as Java.
    const CStdString comment = kCommentMarker +
                               CStdString::StdFormat("Not converted (%s): ", ConstructName(object).GetString()) +
                               QuotedText(object);
    if (holder != -1)
    {
        // A member of a class body: the class keeps the note.
        m_pTarget->DeleteObject(object);
        m_pTarget->AddComment(holder, comment, LANG_COMMENT_BEFORE_SINGLE);
        return;
    }
    int parent = -1;
    int position = -1;
    m_pTarget->GetParentAndIndex(object, parent, position);
    // The empty statement is created at the old position while the object still exists, so the
    // order of the block is kept and there is something to move the comments to.
    const int empty = m_pTarget->CreateDefinition(parent, OO_SYM_STAT_EMPTY, -1, position);
    m_pTarget->SetIncludeTreeNode(empty, m_pTarget->GetIncludeTreeNode(object), false);
    // The program's own comments on the statement are moved before the deletion, so they are not
    // lost with it.
    m_pTarget->GetCommentView().TransferComment(object, empty, -1, false);
    m_pTarget->DeleteObject(object);
    m_pTarget->AddComment(empty, comment, LANG_COMMENT_BEFORE_SINGLE);
}

// Counts the construct for this run and, if there is one, for the shared tally, then logs its
// place. The total and the counts by name grow together, so the warning in Finish adds up.
void CLegacyOoUnconverted::Report(int object)
{
    const CStdString construct = ConstructName(object);
    ++m_nFound;
    ++m_counts[construct.Str()];
    if (m_pTally != nullptr)
        m_pTally->AddConstruct(construct);
    CStdRunTimeInfo::Current().Notify("%s: %s is not converted: %s", Where(object).GetString(), construct.GetString(),
                                      QuotedText(object).GetString());
}

CStdString CLegacyOoUnconverted::ConstructName(int object) const
{
    // A statement a rule rewrote in part (a MOVE whose operand is left) is
    // named by the statement it was in the source.
    const CTorvaModel* pSource = m_parm.GetSourceModel();
    const int external = m_pTarget->GetObjectConst(object).GetExternalId();
    // The source object is used only while its id is valid and it is still in use; otherwise the
    // target's symbol names the construct.
    if (pSource != nullptr && external >= 0 && pSource->IsValidObjectId(external) &&
        pSource->GetObjectConst(external).IsUsed())
        return pSource->GetSymbolText(external);
    return m_pTarget->GetSymbolText(object);
}

// Folds each run of white space into one blank and drops it at both ends: "MOVE  A", a line break
// and "  TO B " become "MOVE A TO B". A blank is only noted when met and written before the next
// visible character, which is why none is left at the end.
CStdString CLegacyOoUnconverted::QuotedText(int object) const
{
    const CStdString source = m_pTarget->GetSourceText(object);
    CStdString text;
    bool bBlank = false;
    for (char ch : source.Str())
    {
        const bool bSpace = ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
        if (bSpace && !text.IsEmpty())
            bBlank = true;
        else if (!bSpace)
        {
            if (bBlank)
                text += ' ';
            bBlank = false;
            text += ch;
        }
    }
    // The limit applies to the folded text, and the three dots come on top of it.
    if (text.GetLength() > MAX_QUOTED_LENGTH)
        text = text.Left(MAX_QUOTED_LENGTH) + "...";
    return text;
}

CStdString CLegacyOoUnconverted::Locate(int object)
{
    // Lets a caller ask for a place before any run, when Start has not yet set the target.
    if (m_pTarget == nullptr)
        m_pTarget = m_parm.GetOoTarget();
    return m_pTarget != nullptr ? Where(object) : CStdString("?");
}

// Gives "file:line" for an object. Its offset counts in the token stream's text; the index map, if
// there is one, leads from there to the file and line the text came from. Without a map or a
// matching leaf, the line is that of the stream and the file that of the model.
CStdString CLegacyOoUnconverted::Where(int object)
{
    const int offset = m_pTarget->GetSourceOffset(object);
    const CTorvaModel* pSource = m_parm.GetSourceModel();
    if (!m_bMapTried && pSource != nullptr && !pSource->GetIndexMapPath().IsEmpty())
    {
        // Set before the import, so a map that cannot be read is tried once and not again for each
        // construct.
        m_bMapTried = true;
        m_pMap = new CQuarnIndexMap();
        m_pMap->SetBasePath(pSource->GetIncludeTree().GetBaseDir());
        if (!m_pMap->Import(pSource->GetIndexMapPath()))
        {
            delete m_pMap;
            // A null map makes this and later calls use the line in the token stream.
            m_pMap = nullptr;
        }
    }
    int line = 0;
    LineOf(m_pTarget->GetTokenStream().strText, offset, line);
    CStdString file = pSource != nullptr ? pSource->GetSourceFileName() : m_pTarget->GetSourceFileName();
    const int leaf = m_pMap != nullptr && offset >= 0 ? m_pMap->FindLeafAtExp(offset, true) : -1;
    if (leaf != -1)
    {
        const CQuarnIndexMapNode node = m_pMap->GetNode(leaf);
        // For a text resource the file and line found above stay as they are.
        if (!m_pMap->IsTextResource(node.iResource))
        {
            // The distance from the leaf's start in the expanded text is added to its start in the
            // resource: with starts 500 and 120, offset 530 becomes 150. The line is then counted
            // in the resource's text, and an offset before the leaf is held at the leaf's start.
            LineOf(m_pMap->GetResourceText(node.iResource, 0), node.iSrcStart + std::max(0, offset - node.iExpStart),
                   line);
            file = m_pMap->GetResourcePath(node.iResource).GetFileName();
        }
    }
    return CStdString::StdFormat("%s:%d", file.GetString(), line);
}
