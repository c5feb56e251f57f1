// CJclPreprocessor: the members that INCLUDE statements name.
//
// The JCL preprocessor expands nothing, so an INCLUDE member never enters
// the index map's include tree; the include reports still count it as used
// by the member that names it. The normalised text holds every statement on
// one line without its comment field, so the operand of an INCLUDE
// statement is the word after its operation.
#include "languages/jcl/JclPreprocessor.h"

#include "platform/HostFileSystem.h"

#include <cctype>
#include <string>
#include <vector>

namespace {

// A member name as JCL writes it: letters, digits and the national
// characters. Anything else (a symbolic parameter, a wildcard, a path) is
// no name to look up.
bool IsMemberName(const std::string& name)
{
    if (name.empty())
        return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '@' && c != '#' && c != '$')
            return false;
    return true;
}

// The next blank-delimited word of a line from pos on (blanks before it
// skipped); pos moves past it.
std::string NextWord(const std::string& line, size_t& pos)
{
    while (pos < line.size() && line[pos] == ' ')
        ++pos;
    const size_t start = pos;
    while (pos < line.size() && line[pos] != ' ')
        ++pos;
    return line.substr(start, pos - start);
}

// The value of MEMBER= in an INCLUDE operand; empty when there is none.
std::string MemberOf(const std::string& operand)
{
    static const std::string kKeyword = "MEMBER=";
    size_t start = 0;
    while (start < operand.size())
    {
        size_t end = operand.find(',', start);
        if (end == std::string::npos)
            end = operand.size();
        const std::string item = operand.substr(start, end - start);
        if (item.size() > kKeyword.size())
        {
            std::string key = item.substr(0, kKeyword.size());
            for (char& c : key)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (key == kKeyword)
                return item.substr(kKeyword.size());
        }
        start = end + 1;
    }
    return std::string();
}

} // namespace

void CJclPreprocessor::CollectIncludes(const CStdString& text)
{
    m_aIncludes.RemoveAll();
    const std::string& all = text.Str();
    size_t lineStart = 0;
    while (lineStart < all.size())
    {
        size_t lineEnd = all.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = all.size();
        if (GetLineKind(all, static_cast<int>(lineStart)) == JCL_LINE_STATEMENT)
        {
            const std::string line = all.substr(lineStart, lineEnd - lineStart);
            // The name field starts in column 3 and is empty when that is blank.
            size_t pos = 2;
            if (pos < line.size() && line[pos] != ' ')
                NextWord(line, pos);
            const std::string operation = NextWord(line, pos);
            if (GetStatementKind(operation) == JCL_STMT_INCLUDE)
            {
                const std::string member = MemberOf(NextWord(line, pos));
                CStdPath file;
                if (IsMemberName(member) && FindMember(CStdString(member.c_str()), file))
                    m_aIncludes.Add(file);
                else if (IsMemberName(member))
                    astrMissing.FindOrAdd(CStdString(member.c_str()));
            }
        }
        lineStart = lineEnd + 1;
    }
}

bool CJclPreprocessor::FindMember(const CStdString& member, CStdPath& file) const
{
    for (int i = 0; i < astrIncludeDirs.GetSize(); ++i)
    {
        std::vector<CHostDirEntry> entries;
        if (CHostFileSystem::FindEntries((astrIncludeDirs[i] + member + "*").GetString(), entries) != 0)
            continue;
        for (const CHostDirEntry& entry : entries)
        {
            if (entry.isDirectory)
                continue;
            const size_t dot = entry.name.rfind('.');
            const std::string title = dot == std::string::npos ? entry.name : entry.name.substr(0, dot);
            if (member.CompareNoCase(title.c_str()) != 0)
                continue;
            const CStdString found = astrIncludeDirs[i] + CStdString(entry.name.c_str());
            // Only ordinary files are members (a regular file, or a link to one).
            if (CHostFileSystem::GetFileSize(found.GetString()) < 0)
                continue;
            file = CStdPath(found);
            return true;
        }
    }
    return false;
}
