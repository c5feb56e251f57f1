#include "base/StdPath.h"

#include "platform/HostFileSystem.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

const char kMainSeparator[] = "\\";
const char kSeparatorSet[] = "\\/";

CStdString FromStd(std::string text)
{
    return CStdString(std::move(text));
}

// The system's reason for the last failed host call.
CStdString SystemReason()
{
    return FromStd(CHostFileSystem::GetLastErrorText());
}

} // namespace

// --- construction ---------------------------------------------------------------------

CStdPath::CStdPath()
{
    Init();
    Parse(CStdString());
}

CStdPath::CStdPath(const char* text)
{
    Init();
    Parse(CStdString(text));
}

CStdPath::CStdPath(const CStdString& text)
{
    Init();
    Parse(text);
}

CStdPath::CStdPath(const char* text, bool isDirectory) : CStdPath(CStdString(text), isDirectory) {}

CStdPath::CStdPath(const CStdString& text, bool isDirectory)
{
    Init();
    Parse(text);
    if (isDirectory && m_bSplit && !m_strFileName.IsEmpty())
    {
        const CStdString name = m_strFileName;
        AddDir(name);
        m_strFileName.Empty();
        Reparse();
    }
}

CStdPath::CStdPath(const CStdPath& other) = default;

CStdPath::CStdPath(CStdPath&& other) noexcept
    : CStdSerializableObject(other), m_bCaseSensitive(other.m_bCaseSensitive), m_bSplit(other.m_bSplit),
      m_strDrive(std::move(other.m_strDrive)), m_strDir(std::move(other.m_strDir)),
      m_strSeparator(std::move(other.m_strSeparator)), m_strFileName(std::move(other.m_strFileName)),
      m_strRaw(std::move(other.m_strRaw)), m_strError(std::move(other.m_strError)),
      m_strSeparators(std::move(other.m_strSeparators)), m_nKind(other.m_nKind)
{
}

CStdPath& CStdPath::operator=(const CStdPath& other) = default;

CStdPath& CStdPath::operator=(CStdPath&& other) noexcept
{
    if (this != &other)
    {
        CStdSerializableObject::operator=(other);
        m_bCaseSensitive = other.m_bCaseSensitive;
        m_bSplit = other.m_bSplit;
        m_strDrive = std::move(other.m_strDrive);
        m_strDir = std::move(other.m_strDir);
        m_strSeparator = std::move(other.m_strSeparator);
        m_strFileName = std::move(other.m_strFileName);
        m_strRaw = std::move(other.m_strRaw);
        m_strError = std::move(other.m_strError);
        m_strSeparators = std::move(other.m_strSeparators);
        m_nKind = other.m_nKind;
    }
    return *this;
}

CStdPath::~CStdPath() = default;

bool CStdPath::AssignText(const CStdString& text)
{
    Init();
    return Parse(text);
}

bool CStdPath::SetPath(const CStdString& text)
{
    Init();
    return Parse(text);
}

void CStdPath::Init()
{
    m_strSeparator = kMainSeparator;
    m_strSeparators = kSeparatorSet;
    m_bCaseSensitive = false;
    Clear();
}

void CStdPath::Clear()
{
    m_strDrive.Empty();
    m_strDir.Empty();
    m_strFileName.Empty();
    m_strError.Empty();
    m_nKind = KIND_ORDINARY;
    m_bSplit = true;
}

void CStdPath::SetRaw(const CStdString& text)
{
    Clear();
    m_strRaw = text;
    m_bSplit = false;
}

bool CStdPath::Parse(const CStdString& source)
{
    Clear();

    CStdString text = source;
    NormalizeSeparators(text);
    const std::string& t = text.Str();
    const int length = text.GetLength();

    int begin = 0;
    if (length >= 2 && IsSeparator(t[0]) && IsSeparator(t[1]))
    {
        // Network path: two separators and the server name form the drive.
        const int next = FindSeparator(text, 2);
        if (next < 0)
        {
            m_strDrive = text;
            begin = length;
        }
        else
        {
            m_strDrive = text.Left(next);
            begin = next;
        }
        m_nKind = KIND_NETWORK;
    }
    else if (length > 0)
    {
        const CStdString segment = GetFirstSegment(text);
        const int colon = segment.FindChar(':');
        if (colon >= 0)
        {
            m_strDrive = text.Left(colon + 1);
            begin = colon + 1;
            m_nKind = m_strDrive.GetLength() > 1 ? KIND_ORDINARY : KIND_UNSPLITTABLE;
        }
    }

    int fileStart = begin;
    const int last = FindLastSeparator(text, begin);
    if (last >= 0)
    {
        m_strDir = FromStd(t.substr(static_cast<size_t>(begin), static_cast<size_t>(last + 1 - begin)));
        fileStart = last + 1;
    }
    RemoveDotSteps(m_strDir);
    m_strFileName = FromStd(t.substr(static_cast<size_t>(std::min(fileStart, length))));

    if (m_nKind == KIND_NETWORK && m_strDir.IsEmpty())
        m_strDir = m_strSeparator;

    if (m_nKind == KIND_UNSPLITTABLE)
    {
        Clear();
        m_strRaw = text;
        m_bSplit = false;
        return false;
    }
    return true;
}

bool CStdPath::Reparse()
{
    return Parse(GetPath());
}

// --- object stream ----------------------------------------------------------------------

bool CStdPath::Load(CStdSerializer& serializer)
{
    CStdString text;
    if (!serializer.ReadString(text))
        return false;
    Init();
    Parse(text);
    return true;
}

bool CStdPath::Save(CStdSerializer& serializer) const
{
    return serializer.WriteString(GetPath());
}

// --- texts and parts -----------------------------------------------------------------------

CStdString CStdPath::GetPath() const
{
    if (!m_bSplit)
        return m_strRaw;
    return m_strDrive + m_strDir + m_strFileName;
}

CStdString CStdPath::GetPathForFormat() const
{
    CStdString text = GetPath();
    text.Replace("%", "%%");
    return text;
}

CStdString CStdPath::GetHostText() const
{
    const CStdString text = GetPath();
    std::string host;
    if (text.IsEmpty() || !CHostFileSystem::ToHostPath(text.GetString(), host, false))
        return text;
    return CStdString(host.c_str());
}

CStdString CStdPath::GetTitle() const
{
    const int dot = FindLastDot(m_strFileName);
    return dot < 0 ? m_strFileName : m_strFileName.Left(dot);
}

CStdString CStdPath::GetExtension(bool withDot) const
{
    const int dot = FindLastDot(m_strFileName);
    if (dot < 0)
        return CStdString();
    return m_strFileName.MidToEnd(withDot ? dot : dot + 1);
}

CStdString CStdPath::GetDirName(int level) const
{
    std::string dir = m_strDir.Str();
    while (!dir.empty() && dir.back() == '\\')
        dir.pop_back();
    for (size_t pos; (pos = dir.find("\\\\")) != std::string::npos;)
        dir.erase(pos, 1);
    if (level < 0)
        return CStdString();
    // Level 0 is after the last separator, the bytes before the first one
    // are the last level counted.
    size_t end = dir.size();
    for (int k = 0;; ++k)
    {
        const size_t sep = end == 0 ? std::string::npos : dir.rfind('\\', end - 1);
        const size_t start = sep == std::string::npos ? 0 : sep + 1;
        if (k == level)
            return FromStd(dir.substr(start, end - start));
        if (sep == std::string::npos)
            return CStdString();
        end = sep;
    }
}

int CStdPath::CountParentSteps() const
{
    int count = 0;
    const std::string& dir = m_strDir.Str();
    for (size_t pos = 0; pos + 3 <= dir.size() && dir[pos] == '.' && dir[pos + 1] == '.' && IsSeparator(dir[pos + 2]);
         pos += 3)
        ++count;
    return count;
}

// --- tests ---------------------------------------------------------------------------------

bool CStdPath::IsEmpty() const noexcept
{
    if (!m_bSplit)
        return m_strRaw.IsEmpty();
    return m_strDrive.IsEmpty() && m_strDir.IsEmpty() && m_strFileName.IsEmpty();
}

bool CStdPath::IsRooted() const
{
    return m_bSplit && !m_strDir.IsEmpty() && IsSeparator(m_strDir.Str()[0]);
}

// --- setters ---------------------------------------------------------------------------------

bool CStdPath::ParseParts(const CStdString& drive, const CStdString& dir, const CStdString& fileName)
{
    if (!m_bSplit)
        return Parse(m_strRaw);
    return Parse(drive + dir + fileName);
}

bool CStdPath::SetDrive(const CStdString& text)
{
    return ParseParts(text, m_strDir, m_strFileName);
}

bool CStdPath::SetDir(const CStdString& text)
{
    CStdString dir = text;
    if (dir.IsEmpty() || !IsSeparator(dir.Str().back()))
        dir += m_strSeparators.Str()[0];
    return ParseParts(m_strDrive, dir, m_strFileName);
}

bool CStdPath::SetFileName(const CStdString& text)
{
    return ParseParts(m_strDrive, m_strDir, text);
}

bool CStdPath::SetTitle(const CStdString& text)
{
    return ParseParts(m_strDrive, m_strDir, text + GetExtension(true));
}

bool CStdPath::SetExtension(const CStdString& ext, bool onlyIfMissing)
{
    if (!m_bSplit)
        return Parse(m_strRaw);
    const int extDot = FindLastDot(ext);
    const CStdString newExt = extDot < 0 ? ext : ext.MidToEnd(extDot + 1);
    CStdString name = m_strFileName;
    const int dot = FindLastDot(name);
    if (dot >= 0)
    {
        if (onlyIfMissing)
            return m_bSplit;
        name = name.Left(dot + 1) + newExt;
    }
    else if (!newExt.IsEmpty())
    {
        name += ".";
        name += newExt;
    }
    return Parse(m_strDrive + m_strDir + name);
}

bool CStdPath::MakeDirPath()
{
    if (!m_bSplit)
    {
        Parse(m_strRaw);
        return true;
    }
    if (IsDirPath())
        return true;
    CStdString dir = m_strDir + m_strFileName;
    if (dir.IsEmpty() || !IsSeparator(dir.Str().back()))
        dir += m_strSeparator;
    Parse(m_strDrive + dir);
    return true;
}

// --- changes without parsing ------------------------------------------------------------------

void CStdPath::AddDir(const CStdString& name)
{
    if (name.IsEmpty())
        return;
    m_strDir += name;
    if (!IsSeparator(m_strDir.Str().back()))
        m_strDir += m_strSeparator;
}

int CStdPath::RemoveLeadingDirs(int n)
{
    return RemoveLeadingLevels(m_strDir, n);
}

int CStdPath::RemoveTrailingDirs(int n)
{
    return RemoveTrailingLevels(m_strDir, n);
}

void CStdPath::PrependParentSteps(int n)
{
    PrependParentStepsTo(m_strDir, n);
}

// --- joining and relating -----------------------------------------------------------------------

bool CStdPath::AppendPath(const CStdPath& other)
{
    if (&other == this)
    {
        const CStdPath copy(other);
        return AppendPath(copy);
    }
    bool ok = false;
    if (m_bSplit && other.m_bSplit)
    {
        if (!other.m_strDrive.IsEmpty())
        {
            if (IsEmpty())
            {
                *this = other;
                return true;
            }
        }
        else if (!other.m_strDir.IsEmpty())
        {
            if (m_strFileName.IsEmpty() && !other.IsRooted())
            {
                const int steps = other.CountParentSteps();
                if (steps == 0)
                {
                    m_strDir += other.m_strDir;
                    ok = true;
                }
                else
                {
                    const int depth = GetDirDepth();
                    if (!(IsRooted() && depth - 1 < steps))
                    {
                        const int o = std::min(depth, steps);
                        RemoveTrailingLevels(m_strDir, o);
                        m_strDir += other.m_strDir.MidToEnd(3 * o);
                        ok = true;
                    }
                }
                if (ok)
                    m_strFileName = other.m_strFileName;
            }
        }
        else if (!other.m_strFileName.IsEmpty())
        {
            if (m_strFileName.IsEmpty())
            {
                m_strFileName = other.m_strFileName;
                ok = true;
            }
        }
        else
        {
            ok = true;
        }
    }
    if (!ok)
        SetRaw(GetPath() + other.GetPath());
    return ok;
}

bool CStdPath::AppendText(const CStdString& text)
{
    return AppendPath(CStdPath(text));
}

bool CStdPath::AppendText(const char* text)
{
    return AppendPath(CStdPath(text));
}

bool CStdPath::GetBaseDir(const CStdPath& base, CStdPath& dir)
{
    if (!base.m_bSplit)
    {
        if (!base.m_strRaw.IsEmpty())
        {
            dir = base;
            return true;
        }
        return dir.SetToCurrentDir();
    }
    if (!base.IsEmpty())
    {
        if (!base.m_strFileName.IsEmpty())
            return false;
        dir = base;
        return true;
    }
    return dir.SetToCurrentDir();
}

bool CStdPath::MakeAbsolute(const CStdPath& base)
{
    if (IsRooted())
        return true;
    CStdPath dir;
    if (!GetBaseDir(base, dir))
    {
        Clear();
        return false;
    }
    const bool ok = dir.AppendPath(*this);
    *this = std::move(dir);
    return ok;
}

bool CStdPath::MakeRelative(const CStdPath& base)
{
    CStdPath dir;
    if (!GetBaseDir(base, dir))
    {
        Clear();
        return false;
    }
    if (!IsRooted() && !MakeAbsolute(dir))
    {
        Clear();
        return false;
    }
    const int drives = m_bCaseSensitive ? m_strDrive.Compare(dir.m_strDrive) : m_strDrive.CompareNoCase(dir.m_strDrive);
    if (drives != 0)
    {
        Clear();
        return false;
    }
    m_strDrive.Empty();
    if (!Parse(GetPath()))
    {
        Clear();
        return false;
    }
    const int f = dir.GetDirDepth();
    if (f == 0)
        return true;
    const int g = CountCommonLevels(m_strDir, dir.m_strDir, f);
    if (g == 0)
    {
        Clear();
        return false;
    }
    RemoveLeadingLevels(m_strDir, g);
    if (f > g)
        PrependParentStepsTo(m_strDir, f - g);
    return true;
}

bool CStdPath::SetToCurrentDir()
{
    std::string cwd;
    if (!CHostFileSystem::GetCurrentDir(cwd))
    {
        Clear();
        m_strError.Format("Could not read the current working directory: %s", SystemReason().GetString());
        return false;
    }
    CStdString text = FromStd(std::move(cwd));
    if (text.IsEmpty() || !IsSeparator(text.Str().back()))
        text += m_strSeparator;
    return Parse(text);
}

namespace {

// The text GetPath gives, as up to three pieces read in turn.
struct SPathPieces
{
    std::string_view piece[3];
    int nPiece = 0;
    int nAt = 0;     // piece being read
    size_t nPos = 0; // position in it

    void Add(const CStdString& text)
    {
        // As a C string: the text ends at its first NUL byte.
        const char* p = text.GetString();
        if (p != nullptr && *p != '\0')
            piece[nPiece++] = std::string_view(p);
    }
    // The next byte, or -1 at the end.
    int Next() noexcept
    {
        while (nAt < nPiece && nPos == piece[nAt].size())
        {
            ++nAt;
            nPos = 0;
        }
        return nAt < nPiece ? static_cast<unsigned char>(piece[nAt][nPos++]) : -1;
    }
};

int LowerAscii(int c) noexcept
{
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

} // namespace

int CStdPath::Compare(const CStdPath& other) const
{
    // Compares the path texts byte by byte without putting them together.
    SPathPieces mine, theirs;
    for (auto [pPath, pPieces] : {std::pair(this, &mine), std::pair(&other, &theirs)})
    {
        if (!pPath->m_bSplit)
        {
            pPieces->Add(pPath->m_strRaw);
            continue;
        }
        pPieces->Add(pPath->m_strDrive);
        pPieces->Add(pPath->m_strDir);
        pPieces->Add(pPath->m_strFileName);
    }
    for (;;)
    {
        int a = mine.Next();
        int b = theirs.Next();
        if (!m_bCaseSensitive)
        {
            a = LowerAscii(a);
            b = LowerAscii(b);
        }
        if (a != b)
            return a < b ? -1 : 1;
        if (a < 0)
            return 0;
    }
}

// --- separator-aware text helpers --------------------------------------------------------------------

bool CStdPath::IsSeparator(char ch) const noexcept
{
    return ch != '\0' && m_strSeparators.Str().find(ch) != std::string::npos;
}

void CStdPath::NormalizeSeparators(CStdString& text) const
{
    if (m_strSeparator.IsEmpty())
        return;
    const char main = m_strSeparator.Str()[0];
    std::string t = text.Str();
    bool changed = false;
    for (char& ch : t)
    {
        if (ch != main && IsSeparator(ch))
        {
            ch = main;
            changed = true;
        }
    }
    if (changed)
        text = FromStd(std::move(t));
}

int CStdPath::FindSeparator(const CStdString& text, int start) const
{
    if (start < 0)
        return -1;
    const std::string& t = text.Str();
    for (size_t i = static_cast<size_t>(start); i < t.size(); ++i)
    {
        if (IsSeparator(t[i]))
            return static_cast<int>(i);
    }
    return -1;
}

int CStdPath::FindLastSeparator(const CStdString& text, int start) const
{
    const std::string& t = text.Str();
    const int from = std::max(start, 0);
    for (int i = static_cast<int>(t.size()) - 1; i >= from; --i)
    {
        if (IsSeparator(t[static_cast<size_t>(i)]))
            return i;
    }
    return -1;
}

int CStdPath::ReverseFindSeparator(const CStdString& text, int n) const
{
    const std::string& t = text.Str();
    if (n < 0 || n >= static_cast<int>(t.size()))
        return -1;
    for (int i = n; i >= 0; --i)
    {
        if (IsSeparator(t[static_cast<size_t>(i)]))
            return i;
    }
    return -1;
}

int CStdPath::CountSeparators(const CStdString& text) const
{
    int count = 0;
    for (const char ch : text.Str())
    {
        if (IsSeparator(ch))
            ++count;
    }
    return count;
}

CStdString CStdPath::GetFirstSegment(const CStdString& text) const
{
    const int sep = FindSeparator(text, 0);
    return sep < 0 ? text : text.Left(sep + 1);
}

int CStdPath::FindLastDot(const CStdString& text) const
{
    const size_t pos = text.Str().rfind('.');
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

CStdString CStdPath::WithTrailingSeparator(const CStdString& text) const
{
    if (!text.IsEmpty() && IsSeparator(text.Str().back()))
        return text;
    CStdString result = text;
    result += m_strSeparators.Str()[0];
    return result;
}

void CStdPath::RemoveDotSteps(CStdString& text) const
{
    std::string t = text.Str();
    bool changed = false;
    size_t i = 0;
    while ((i = t.find('.', i)) != std::string::npos)
    {
        const bool afterDot = i > 0 && t[i - 1] == '.';
        const bool beforeSeparator = i + 1 < t.size() && IsSeparator(t[i + 1]);
        if (!afterDot && beforeSeparator)
        {
            t.erase(i, 2);
            changed = true;
            i = i > 0 ? i - 1 : 0;
        }
        else
        {
            ++i;
        }
    }
    if (changed)
        text = FromStd(std::move(t));
}

int CStdPath::RemoveLeadingLevels(CStdString& text, int n) const
{
    if (!m_bSplit || text.IsEmpty() || n <= 0)
        return 0;
    int pos = 0;
    for (int k = 0; k < n; ++k)
    {
        const int sep = FindSeparator(text, pos);
        if (sep < 0)
        {
            text.Empty();
            return 0;
        }
        pos = sep + 1;
    }
    text = text.MidToEnd(pos);
    return text.IsEmpty() ? 0 : n;
}

int CStdPath::RemoveTrailingLevels(CStdString& text, int n) const
{
    if (!m_bSplit || text.IsEmpty() || n <= 0)
        return 0;
    int end = text.GetLength();
    for (int k = 0; k < n && end > 0; ++k)
    {
        // The level ends at end (its separator, when it has one, is the byte
        // before); it starts after the separator before that.
        const int sep = end >= 2 ? ReverseFindSeparator(text, end - 2) : -1;
        end = sep + 1;
    }
    text = text.Left(end);
    return text.IsEmpty() ? 0 : n;
}

void CStdPath::PrependParentStepsTo(CStdString& text, int n) const
{
    if (n <= 0)
        return;
    std::string steps;
    for (int k = 0; k < n; ++k)
    {
        steps += "..";
        steps += m_strSeparator.Str();
    }
    if (!text.IsEmpty() && IsSeparator(text.Str()[0]))
        steps.pop_back();
    text = FromStd(steps + text.Str());
}

int CStdPath::CountCommonLevels(const CStdString& a, const CStdString& b, int max) const
{
    int count = 0;
    int pa = 0;
    int pb = 0;
    while (count < max)
    {
        const int sa = FindSeparator(a, pa);
        const int sb = FindSeparator(b, pb);
        if (sa < 0 || sb < 0)
            break;
        const CStdString la = a.Mid(pa, sa - pa + 1);
        const CStdString lb = b.Mid(pb, sb - pb + 1);
        const int cmp = m_bCaseSensitive ? la.Compare(lb) : la.CompareNoCase(lb);
        if (cmp != 0)
            break;
        ++count;
        pa = sa + 1;
        pb = sb + 1;
    }
    return count;
}

void CStdPath::ReplaceRange(CStdString& text, int pos, int count, const CStdString& newText)
{
    if (count <= 0 || pos < 0 || pos >= text.GetLength())
        return;
    const std::string& t = text.Str();
    std::string result = t.substr(0, static_cast<size_t>(pos)) + newText.Str();
    if (static_cast<size_t>(pos) + static_cast<size_t>(count) < t.size())
        result += t.substr(static_cast<size_t>(pos) + static_cast<size_t>(count));
    text = FromStd(std::move(result));
}

// --- operators -----------------------------------------------------------------------------

CStdPath operator+(const CStdPath& left, const CStdPath& right)
{
    CStdPath result(left);
    result.AppendPath(right);
    return result;
}

CStdPath operator+(const CStdPath& left, const CStdString& right)
{
    return left + CStdPath(right);
}

CStdPath operator+(const CStdPath& left, const char* right)
{
    return left + CStdPath(right);
}
