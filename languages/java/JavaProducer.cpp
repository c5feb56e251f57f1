// CJavaProducer: construction, the files of a model (paths, the checks on
// package and class names, writing), the text of one object, the banner and
// the comment writers. Declarations are in JavaProducerDecl.cpp, statements
// in JavaProducerStat.cpp, expressions in JavaProducerExpr.cpp.
#include "languages/java/JavaProducer.h"

#include "base/StdRunTimeInfo.h"
#include "base/StdTextFile.h"
#include "languages/java/JavaAccessors.h"
#include "languages/java/JavaIndent.h"
#include "languages/java/JavaText.h"
#include "languages/java/OoModel.h"

#include <cstring>
#include <iterator>

namespace {

// The comment kinds each comment writer takes.
constexpr int kLeadingKinds[] = {LANG_COMMENT_BEFORE_SINGLE, LANG_COMMENT_BEFORE_COMPOUND_BEGIN,
                                 LANG_COMMENT_BEFORE_COMPOUND_MID, LANG_COMMENT_BEFORE_COMPOUND_END,
                                 LANG_COMMENT_EMPTY_LINE};
constexpr int kInnerKinds[] = {LANG_COMMENT_INSIDE_SINGLE, LANG_COMMENT_INSIDE_COMPOUND_BEGIN,
                               LANG_COMMENT_INSIDE_COMPOUND_MID};
// The empty-line kind is in the leading list alone. Among trailing comments a gap can therefore
// come only from a line whose text FormatCommentLine drops as blank.
constexpr int kTrailingKinds[] = {LANG_COMMENT_AFTER_SINGLE, LANG_COMMENT_AFTER_COMPOUND_BEGIN,
                                  LANG_COMMENT_AFTER_COMPOUND_MID, LANG_COMMENT_AFTER_COMPOUND_END};

bool IsOneOf(int kind, const int* kinds, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (kinds[i] == kind)
            return true;
    }
    return false;
}

} // namespace

CJavaProducer::CJavaProducer() = default;

CJavaProducer::CJavaProducer(const CJavaProducer& other) : CTorvaProducer(other)
{
    *this = other;
}

// The bound model, the comment index and the claimed paths are not taken over either. A copy has
// to bind a model of its own and does not know which files the other producer has claimed. A new
// setting has to be added here by hand.
CJavaProducer& CJavaProducer::operator=(const CJavaProducer& other)
{
    if (this != &other)
    {
        CopySettings(other);
        SetOutputDir(other.GetOutputDir());
        m_aPrecedence = other.m_aPrecedence;
        m_bBinaryWrite = other.m_bBinaryWrite;
        m_settings = other.m_settings;
    }
    return *this;
}

CJavaProducer::~CJavaProducer() = default;

// The error text, the failed-file count and m_settings survive. The claimed paths do not, so after
// a reset another source may take a path that was written before.
void CJavaProducer::Reset()
{
    ResetSettings();
    m_aPrecedence.RemoveAll();
    m_bBinaryWrite = false;
    m_pOo = nullptr;
    // Without an indexed model the next IndexComments builds its table anew, even for the same
    // model.
    m_pIndexed = nullptr;
    m_aCommentRow.clear();
    m_nBroken = 0;
    m_nUnsupported = 0;
    m_written.clear();
}

void CJavaProducer::ApplySettings(const SJavaProducerSettings& settings)
{
    m_settings = settings;
    SetIndent(settings.nContinuationIndent);
}

// On a model of another type the cast leaves m_pOo null. Model() dereferences it unchecked, so
// callers have to stop when this returns false.
bool CJavaProducer::BindModel()
{
    m_pOo = dynamic_cast<COoModel*>(GetModel());
    return m_pOo != nullptr;
}

void CJavaProducer::IndentText(CStdString& text) const
{
    if (text.IsEmpty())
        return;
    const CStdString indent(' ', m_settings.nContinuationIndent);
    // With an indent of 3, "a\nb" becomes "   a\n   b", and "\na" becomes "\n   a" without blanks
    // on the empty first line. A text that ends with a line feed gets the indent after it too.
    CStdString out = text[0] == '\n' ? CStdString() : indent;
    for (char ch : text.Str())
    {
        out += ch;
        if (ch == '\n')
            out += indent;
    }
    text = out;
}

CStdString CJavaProducer::JoinChildValues(int object, int symbol, const char* separator, bool bTrailing) const
{
    CStdArray<int> children;
    Model().FindChildrenBySymbol(object, symbol, children, true);
    CStdString text;
    for (int i = 0; i < children.GetSize(); ++i)
    {
        text += Model().GetValueText(children[i]);
        if (i + 1 < children.GetSize() || bTrailing)
            text += separator;
    }
    return text;
}

// ---- files --------------------------------------------------------------------------------------

bool CJavaProducer::ProduceAll(CTorvaModel& model)
{
    // The first registered file gives every package its base folder (see GetPackagePath), so
    // without one there is no place to write to. This refusal reports nothing and is not counted
    // as a failed file.
    if (model.GetIncludeTree().GetFileCount() == 0)
        return false;
    SetModel(&model);
    if (!BindModel())
    {
        CStdRunTimeInfo::Current().Error("'%s' is not an object-oriented model: no Java is produced!",
                                         model.GetSourceFileName().GetString());
        ++m_nFailedFiles;
        return false;
    }
    CJavaOoToJavaConverter converter;
    converter.Run(*m_pOo);
    // Forced, because the converter has just worked on the model and the cheap test in
    // IndexComments compares only the model's address and two counts. A change that leaves those
    // equal would go unnoticed.
    IndexComments(true);
    CStdArray<int> packages;
    model.FindChildrenBySymbol(model.GetRoot(), m_pOo->GetPackageSymbol(), packages, true);
    bool ok = true;
    // The call stands to the left of "&& ok", so a package that fails does not keep the later ones
    // from being produced.
    for (int package : packages)
        ok = ProducePackage(package) && ok;
    return ok;
}

// With the model's first file in folder src, package "a.b" with class "C" gives src/a/b/C.java,
// and package "C" with class "C" gives src/C.java. An empty path means refusal, and then reason is
// set.
CStdPath CJavaProducer::GetPackagePath(int package, CStdString& reason) const
{
    COoModel& model = Model();
    int file = model.Child(package, OO_SYM_CLASS);
    if (file == -1)
        file = model.Child(package, OO_SYM_INTERFACE);
    const CStdString packageName = model.GetValueText(package);
    const CStdString className = model.GetValueText(file);
    if (!IsJavaTypeName(className))
    {
        reason.Format("Class name '%s' is not a Java identifier", className.GetString());
        return CStdPath();
    }
    if (!IsJavaPackageName(packageName))
    {
        reason.Format("Package name '%s' is not made of Java identifiers", packageName.GetString());
        return CStdPath();
    }
    const CStdPath first = model.GetIncludeTree().GetFilePath(0, true);
    const CStdPath base(first.GetDirectory(), true);
    CStdPath path(base);
    if (packageName != className)
    {
        CStdString::CStringArray parts;
        packageName.Split('.', parts);
        for (const CStdString& part : parts)
            path.AddDir(part);
    }
    path.SetFileName(className + ".java");
    // Only below the output folder.
    CStdPath relative(path);
    // The output folder is a limit, not a starting point: the path is built from the directory of
    // the first file and then has to lie below this root. The test works on a copy, since
    // MakeRelative changes the path it is called on.
    const CStdPath& root = GetOutputDir().IsEmpty() ? base : GetOutputDir();
    if (!relative.MakeRelative(root) || !StaysInside(relative))
    {
        reason.Format("'%s' lies outside the output folder '%s'", path.GetHostText().GetString(),
                      root.GetHostText().GetString());
        return CStdPath();
    }
    return path;
}

bool CJavaProducer::ProducePackage(int package)
{
    // ProduceAll has bound the model by now; this serves a direct call.
    if (m_pOo == nullptr && !BindModel())
        return false;
    COoModel& model = Model();
    // A wrong symbol is only noted in the error text and the work goes on. What stops it is a
    // missing class and interface, just below.
    if (!model.HasSymbol(package, model.GetPackageSymbol()))
        m_strError.AppendFormat("Unknown symbol '%s' ('package' expected)!\n",
                                model.GetSymbolText(package).GetString());
    if (model.Child(package, OO_SYM_CLASS) == -1 && model.Child(package, OO_SYM_INTERFACE) == -1)
    {
        CStdRunTimeInfo::Current().Error("Unknown symbol '%s' (class/interface expected)!",
                                         model.GetSymbolText(package).GetString());
        ++m_nFailedFiles;
        return false;
    }
    CStdString reason;
    const CStdPath path = GetPackagePath(package, reason);
    if (path.IsEmpty())
    {
        CStdRunTimeInfo::Current().Error("Cannot produce package '%s' of '%s': %s!",
                                         model.GetValueText(package).GetString(), model.GetSourceFileName().GetString(),
                                         reason.GetString());
        ++m_nFailedFiles;
        return false;
    }
    STorvaHeldFile file;
    file.path = path;
    file.source = model.GetIncludeTree().GetFilePath(0, true).GetPath();
    // A model's first file is named after its class: two sources that make
    // one class (one PROGRAM-ID in two files) differ in their own path.
    file.origin = model.GetSourcePath();
    // A type without a member declares nothing.
    int type = model.Child(package, OO_SYM_CLASS);
    if (type == -1)
        type = model.Child(package, OO_SYM_INTERFACE);
    file.name = model.GetValueText(package) + "." + model.GetValueText(type);
    const int members = model.Child(type, OO_SYM_CODE_BLOCK);
    file.bEmpty = members == -1 || model.GetFirstChild(members) == -1;
    // Held back, the file is claimed when it is written.
    if (!m_bHoldFiles && !ClaimFile(file))
        return false;
    // The writers raise both counters while ProduceObject runs. The values then travel with the
    // file, because a held file is reported only after other packages have set the members again.
    m_nBroken = 0;
    m_nUnsupported = 0;
    file.text = ProduceObject(package);
    file.nBroken = m_nBroken;
    file.nUnsupported = m_nUnsupported;
    // For a held file, true says only that its text was made. A path already taken, a failed write
    // or broken constructs come to light in WriteHeldFiles.
    if (m_bHoldFiles)
    {
        m_held.push_back(std::move(file));
        return true;
    }
    return WritePackageFile(file);
}

bool CJavaProducer::CanHoldFiles() const
{
    return true;
}

bool CJavaProducer::WriteHeldFiles(const CTorvaHeldFiles& files)
{
    bool ok = true;
    // A file whose path is taken is skipped, and those after it are still tried.
    for (const STorvaHeldFile& file : files)
        ok = ClaimFile(file) && WritePackageFile(file) && ok;
    return ok;
}

bool CJavaProducer::ClaimFile(const STorvaHeldFile& file)
{
    // Two programs (or two of any source) that make one class: the first
    // keeps its file and the second is an error naming both.
    const auto [taken, bNew] =
        m_written.emplace(CStdString(file.path.GetPath()).MakeLower().Str(), std::make_pair(file.source, file.origin));
    // For a known path emplace changes nothing and returns the entry of the first claim. The same
    // source and origin may claim again, so producing a package twice replaces its own file. A
    // claim stays even if the write then fails.
    const auto& [source, origin] = taken->second;
    if (bNew || (source == file.source && origin == file.origin))
        return true;
    // The message names both sides by the same sort of path: by their origins if both are known,
    // otherwise by their sources.
    const bool bOrigins = !origin.IsEmpty() && !file.origin.IsEmpty();
    const CStdPath first(bOrigins ? origin : source);
    const CStdPath second(bOrigins ? file.origin : file.source);
    CStdRunTimeInfo::Current().Error("'%s' and '%s' both become the class '%s': '%s' is not written again!",
                                     first.GetHostText().GetString(), second.GetHostText().GetString(),
                                     file.name.GetString(), file.path.GetHostText().GetString());
    ++m_nFailedFiles;
    return false;
}

bool CJavaProducer::WritePackageFile(const STorvaHeldFile& file)
{
    // ReportFile and the return value below read the members, which for a held file still belong
    // to whichever package was produced last.
    m_nBroken = file.nBroken;
    m_nUnsupported = file.nUnsupported;
    CStdTextFile out;
    out.SetText(file.text);
    const bool bWritten = out.Write(file.path, m_bBinaryWrite, true, false);
    if (bWritten)
        NoteWrittenFile(file.path, file.bEmpty);
    ReportFile(file.path, bWritten);
    // A file with broken constructs is on disk and still counts as a failure. Unsupported
    // constructs stand as comments and do not make the result false.
    return bWritten && m_nBroken == 0;
}

// Gives at most one message, for the gravest finding: not written, then broken, then unsupported.
// The last is a warning and leaves the failed-file count alone.
void CJavaProducer::ReportFile(const CStdPath& path, bool bWritten)
{
    CStdRunTimeInfo& store = CStdRunTimeInfo::Current();
    if (!bWritten || m_nBroken > 0)
        ++m_nFailedFiles;
    if (!bWritten)
        store.Error("Could not produce '%s'!", path.GetHostText().GetString());
    else if (m_nBroken > 0)
        store.Error("'%s' holds %d construct(s) that are not Java (\"<<<Wrong call\" or \"// Todo: SQL\")!",
                    path.GetHostText().GetString(), m_nBroken);
    else if (m_nUnsupported > 0)
        store.Warning("'%s': %d construct(s) could not be written and stand as comments \"<<<...>>>\".",
                      path.GetHostText().GetString(), m_nUnsupported);
}

// ---- one object -----------------------------------------------------------------------------------

CStdString CJavaProducer::ProduceObject(int objectId)
{
    if (!BindModel())
        return CStdString();
    BuildPrecedenceTable();
    // Not forced, so as long as the model and its counts stay the same, producing object after
    // object reuses one table.
    IndexComments(false);
    COoModel& model = Model();
    if (model.GetObjectConst(objectId).IsIdentifierValue())
        return model.GetValueText(objectId);
    CStdString text;
    const CJavaDeferredIndent deferred;
    const int symbol = model.GetSymbolId(objectId);
    // The order decides: a symbol named early in the chain gets its own writer even if the object
    // would also pass as a statement or declaration. Whatever matches nothing is written as an
    // expression.
    if (symbol == OO_SYM_ANNOTATION)
        text = WriteAnnotation(objectId);
    else if (symbol == OO_SYM_OP_CALL)
        text = WriteExpression(objectId).TrimRight(';');
    else if (symbol == OO_SYM_PARAMETER)
        text = WriteParameter(objectId);
    else if (symbol == OO_SYM_TYPE)
        text = WriteType(objectId);
    else if (symbol == model.GetPackageSymbol())
        text = WritePackage(objectId);
    else if (model.IsStatement(objectId))
        text = WriteStatement(objectId);
    else if (symbol == OO_SYM_METHOD && model.IsDeclaration(objectId))
        text = WriteMethod(objectId);
    else if (symbol == OO_SYM_VARIABLE && model.IsDeclaration(objectId))
        text = WriteVariable(objectId, ";");
    else
        text = WriteExpression(objectId);
    // A nested call leaves the indent marks in its text, and the outermost call expands them once
    // for the whole.
    if (deferred.IsOutermost())
        text = ExpandJavaIndentMarks(text, GetIndent());
    bool ok = false;
    CStdString converted = text.ConvertCodePage(CStdString::CP_WINDOWS_1252, CStdString::CP_UTF8, &ok);
    if (ok)
        return converted;
    CStdRunTimeInfo::Current().Warning("Could not convert from Windows-1252 to UTF-8. Producing Windows-1252 instead.");
    return text;
}

CStdString CJavaProducer::FileBanner()
{
    return Banner("Conversion to JAVA.", "Q7 | Converter, built on RUMA/TORVA/UVO technology.", false, false);
}

// ---- comments --------------------------------------------------------------------------------------

CStdString CJavaProducer::FormatCommentLine(const CStdString& text, int /*kind*/)
{
    CStdString trimmed(text);
    trimmed.TrimLeft();
    if (trimmed.StartsWith("/*"))
    {
        // A block comment stays one; whatever it holds cannot close it
        // early, and it is always closed.
        CStdString inner = trimmed.Mid(2);
        // The closing mark is taken off before the escaping and put back after it, so the escaping
        // sees only the content. A comment that came without one is closed in the same way.
        if (inner.EndsWith("*/"))
            inner.DeleteRight(2);
        return text.Left(text.GetLength() - trimmed.GetLength()) + "/*" + JavaCommentText(inner) + "*/\n";
    }
    // A text that has its own slashes loses them and the blanks before them, so they are not
    // doubled. Other text keeps its leading blanks: "  a" gives "//  a" and "  // a" gives "// a",
    // if the escaping changes nothing.
    CStdString body = trimmed.StartsWith("//") ? trimmed.Mid(2) : text;
    if (body.IsBlank())
        return CStdString();
    body = JavaCommentText(body);
    // Each further line needs its own slashes, or it would stand in the Java file as code.
    body.Replace("\n", "\n//");
    return "//" + body + "\n";
}

// Takes the lines of the given kinds in their stored order. With bGaps, the lines empty, a, empty,
// empty, b, empty give "//a", "//" and "//b": a gap is written only once a later comment follows,
// so empty lines at either end vanish.
CStdString CJavaProducer::WriteComments(int object, const int* kinds, int kindCount, bool bGaps)
{
    const CLangComment& comment = CommentOf(object);
    CStdString text;
    bool bSeen = false;
    bool bGap = false;
    for (const CLangCommentString& line : comment.aStrings)
    {
        if (!IsOneOf(line.iKind, kinds, kindCount))
            continue;
        const CStdString formatted =
            line.iKind == LANG_COMMENT_EMPTY_LINE ? CStdString() : FormatCommentLine(line.strText, line.iKind);
        if (formatted.IsEmpty())
        {
            // Runs of empty lines become one "//" line between comments.
            bGap = bGap || (bGaps && bSeen);
            continue;
        }
        if (bGap)
            text += "//\n";
        bGap = false;
        bSeen = true;
        text += formatted;
    }
    return text;
}

CStdString CJavaProducer::WriteLeadingComments(int object)
{
    return WriteComments(object, kLeadingKinds, static_cast<int>(std::size(kLeadingKinds)), true);
}

CStdString CJavaProducer::WriteTrailingComments(int object)
{
    CStdString text = WriteComments(object, kTrailingKinds, static_cast<int>(std::size(kTrailingKinds)), true);
    // The last line may be a line comment, so the caller has to break the line before it writes
    // more code.
    text.TrimRight('\n');
    return text;
}

CStdString CJavaProducer::WriteInnerComments(int object)
{
    CStdString text = WriteComments(object, kInnerKinds, static_cast<int>(std::size(kInnerKinds)), false);
    text.TrimRight('\n');
    // A single line can stay beside the code it belongs to, while several start on a line of their
    // own: "//a\n//b" becomes "\n//a\n//b".
    if (text.Find('\n') != -1)
        text.Insert(0, '\n');
    return text;
}

// A row alone is not enough: an object whose comment holds nothing but empty lines counts as
// having none.
bool CJavaProducer::HasCommentContent(int object) const
{
    const int row = CommentRowOf(object);
    return row != -1 && !Model().GetCommentView().HasOnlyEmptyLines(row);
}

void CJavaProducer::IndexComments(bool bForce)
{
    const CLangCommentView& view = Model().GetCommentView();
    if (!bForce && m_pIndexed == m_pOo && m_nIndexedComments == view.GetCommentCount() &&
        static_cast<int>(m_aCommentRow.size()) == Model().GetObjectCount())
        return;
    m_pIndexed = m_pOo;
    m_nIndexedComments = view.GetCommentCount();
    m_aCommentRow.assign(static_cast<size_t>(Model().GetObjectCount()), -1);
    // The first row of an object counts, as the view's own lookup finds it.
    for (int row = view.GetCommentCount() - 1; row >= 0; --row)
    {
        const int object = view.GetCommentConst(row).idObj;
        // If rows 2 and 5 belong to one object, 5 is stored first and then replaced by 2. Rows
        // with an object id outside the table are passed over.
        if (object >= 0 && object < static_cast<int>(m_aCommentRow.size()))
            m_aCommentRow[static_cast<size_t>(object)] = row;
    }
}

// An object added after the last indexing lies beyond the table and counts as one without comment
// until IndexComments runs again.
int CJavaProducer::CommentRowOf(int object) const
{
    return object >= 0 && object < static_cast<int>(m_aCommentRow.size()) ? m_aCommentRow[static_cast<size_t>(object)]
                                                                          : -1;
}

const CLangComment& CJavaProducer::CommentOf(int object) const
{
    return Model().GetCommentView().GetCommentConst(CommentRowOf(object));
}

// Searching f("a,b", c) for a comma gives 7: the one at 4 lies inside the string. An empty search
// text gives -1.
int CJavaProducer::FindOutsideQuotes(const CStdString& text, const char* searched)
{
    // Java text: string and char literals (with their escapes) and comments
    // are passed over; the text is looked for in the code between them.
    enum EState
    {
        IN_CODE,
        IN_STRING,
        IN_CHAR,
        IN_LINE_COMMENT,
        IN_BLOCK_COMMENT
    };
    const std::string& s = text.Str();
    const size_t length = std::strlen(searched);
    // Most texts hold it nowhere: one fast search says so, where the walk
    // below takes each character (a nested call's arguments are looked at
    // again at every level of the nest).
    const size_t first = length > 0 ? s.find(searched) : std::string::npos;
    if (first == std::string::npos)
        return -1;
    EState state = IN_CODE;
    // Starts at 0 and not at the first hit, because whether a position is code depends on the
    // characters before it.
    for (size_t i = 0; i < s.size(); ++i)
    {
        const char ch = s[i];
        const char next = i + 1 < s.size() ? s[i + 1] : '\0';
        switch (state)
        {
        case IN_CODE:
            // Tested before the state changes, so a searched text that itself begins with a quote
            // or a slash is found where it opens. Only its start has to lie in code.
            if (length > 0 && s.compare(i, length, searched) == 0)
                return static_cast<int>(i);
            if (ch == '"' || ch == '\'')
                state = ch == '"' ? IN_STRING : IN_CHAR;
            else if (ch == '/' && (next == '/' || next == '*'))
            {
                state = next == '/' ? IN_LINE_COMMENT : IN_BLOCK_COMMENT;
                ++i;
            }
            break;
        case IN_STRING:
        case IN_CHAR:
            // An escape takes the next character with it, so an escaped quote does not end the
            // literal. A line feed does end one left open, which keeps the error to that line.
            if (ch == '\\')
                ++i;
            else if (ch == (state == IN_STRING ? '"' : '\''))
                state = IN_CODE;
            else if (ch == '\n')
                state = IN_CODE;
            break;
        case IN_LINE_COMMENT:
            if (ch == '\n')
                state = IN_CODE;
            break;
        case IN_BLOCK_COMMENT:
            if (ch == '*' && next == '/')
            {
                state = IN_CODE;
                // Steps over the closing slash, which together with a slash or star right after it
                // would otherwise open a new comment.
                ++i;
            }
            break;
        }
    }
    return -1;
}
