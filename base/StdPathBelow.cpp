/*
 * Decides from path text alone whether a path stays within a folder, and hands out joined paths
 * only when it does. The tests reduce directory texts to plain lists of levels through
 * ResolvedLevels, so steps up and down are settled before anything is compared. Mirror finds a
 * file's relative place and passes it to Join, which tests the finished result with LiesBelow.
 */
#include "base/StdPathBelow.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The levels of a path text ('\' and '/' separators), its "." steps
// dropped and each ".." step taking back the level before it; false when a
// step climbs above the start.
bool ResolvedLevels(const std::string& text, std::vector<std::string>& levels)
{
    levels.clear();
    size_t start = 0;
    // The bound is inclusive so that an empty last part is still visited and skipped: "a\..\b\"
    // pushes a, pops it, pushes b and ends with the single level b.
    while (start <= text.size())
    {
        size_t end = text.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string part = text.substr(start, end - start);
        if (part == "..")
        {
            // "..\a" fails here even though a later step goes down again.
            if (levels.empty())
                return false;
            levels.pop_back();
        }
        else if (!part.empty() && part != ".")
        {
            levels.push_back(part);
        }
        start = end + 1;
    }
    return true;
}

bool SameNoCase(const std::string& a, const std::string& b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // The sizes must match first, because std::equal reads as many characters from b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&lower](char x, char y) { return lower(x) == lower(y); });
}

} // namespace

bool CStdPathBelow::StaysInside(const CStdPath& relative)
{
    if (!relative.IsSplit() || !relative.IsDriveEmpty() || relative.IsRooted())
        return false;
    std::vector<std::string> levels;
    if (!ResolvedLevels(relative.GetDirPart().Str(), levels))
        return false;
    // The directory part lacks the last name, so a ".." held there has to be refused separately.
    const CStdString name = relative.GetFileName();
    return !name.IsEmpty() && name != "..";
}

bool CStdPathBelow::LiesBelow(const CStdPath& folder, const CStdPath& path)
{
    if (!folder.IsSplit() || !path.IsSplit() || folder.IsEmpty() || path.IsEmpty())
        return false;
    // Rootedness is compared here because the level lists lose it: "\a" and "a" both give just a.
    if (!SameNoCase(folder.GetDrive().Str(), path.GetDrive().Str()) || folder.IsRooted() != path.IsRooted())
        return false;
    std::vector<std::string> outer;
    std::vector<std::string> inner;
    if (!ResolvedLevels(folder.GetDirPart().Str(), outer) ||
        !ResolvedLevels(path.GetDirPart().Str() + "\\" + path.GetFileName().Str(), inner))
        return false;
    // This also keeps inner[i] within range in the loop below.
    if (inner.size() < outer.size())
        return false;
    // Whole levels are compared, so "C:\output\x" is not below "C:\out\".
    for (size_t i = 0; i < outer.size(); ++i)
        if (!SameNoCase(outer[i], inner[i]))
            return false;
    return true;
}

bool CStdPathBelow::Join(const CStdPath& folder, const CStdPath& name, CStdPath& joined, CStdString& error)
{
    error.Empty();
    CStdPath result(folder.GetDirectory(), true);
    const bool bRelative = name.IsSplit() && name.IsDriveEmpty() && !name.IsRooted();
    // The test runs on the joined path, and joined is assigned only after it passes.
    if (bRelative && result.AppendPath(name) && LiesBelow(folder, result))
    {
        joined = std::move(result);
        return true;
    }
    error.Format("'%s' does not lie inside the folder '%s'", name.GetHostText().GetString(),
                 folder.GetHostText().GetString());
    return false;
}

bool CStdPathBelow::Mirror(const CStdPath& sourceRoot, const CStdPath& file, const CStdPath& targetRoot,
                           CStdPath& result, CStdString& error)
{
    error.Empty();
    CStdPath relative(file);
    if (!LiesBelow(sourceRoot, file) || !relative.MakeRelative(sourceRoot))
    {
        error.Format("'%s' does not lie inside the folder '%s'", file.GetHostText().GetString(),
                     sourceRoot.GetHostText().GetString());
        return false;
    }
    // An empty target cannot go through Join, since LiesBelow refuses an empty folder.
    if (targetRoot.IsEmpty())
        result = targetRoot + relative;
    else if (!Join(targetRoot, relative, result, error))
        return false;
    result.CreateDir();
    return true;
}
