// Path splitting under arbitrary input: the properties that every text must
// keep when it is parsed into a CStdPath and worked on. Shared by the
// libFuzzer entry (fuzz/PathFuzz.cpp) and a bounded seeded pass in the unit
// tests.
#pragma once

#include "base/StdPath.h"
#include "base/StdString.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Returns nullptr when every property held, else what was broken.
inline const char* MigrixPathFuzzOne(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    // Paths arrive as C texts.
    input = input.substr(0, input.find('\0'));
    std::string normalised = input;
    for (char& ch : normalised)
    {
        if (ch == '/')
            ch = '\\';
    }

    const CStdPath path{CStdString(input)};
    const std::string full = path.GetPath().Str();
    if (full.find('/') != std::string::npos)
        return "a slash survived parsing";
    // Only a network path without directory grows, by its root separator.
    const size_t grown = path.GetPathKind() == CStdPath::KIND_NETWORK ? 1 : 0;
    if (full.size() > input.size() + grown)
        return "parsing made the text longer";

    if (!path.IsSplit())
    {
        if (full != normalised)
            return "an unsplit path does not keep its text";
        if (!path.GetDrive().IsEmpty() || !path.GetDirPart().IsEmpty() || !path.GetFileName().IsEmpty())
            return "an unsplit path has parts";
    }
    else
    {
        const std::string drive = path.GetDrive().Str();
        const std::string dir = path.GetDirPart().Str();
        const std::string file = path.GetFileName().Str();
        if (drive + dir + file != full)
            return "the full text is not drive + directory + file name";
        if (file.find('\\') != std::string::npos)
            return "a separator in the file name";
        if (path.GetPathKind() == CStdPath::KIND_NETWORK)
        {
            if (drive.compare(0, 2, "\\\\") != 0)
                return "a network drive without its two separators";
            if (dir.empty() || dir[0] != '\\')
                return "a network path whose directory is not rooted";
        }
        else
        {
            if (path.GetPathKind() != CStdPath::KIND_ORDINARY)
                return "a split path of a kind other than 1 or 2";
            if (!drive.empty() && (drive.back() != ':' || drive.size() < 2 || drive.find('\\') != std::string::npos))
                return "a drive that is not text up to its colon";
        }
        if (!normalised.empty() && normalised.compare(0, drive.size(), drive) != 0)
            return "the drive is not the start of the text";
        if (normalised.size() >= file.size() &&
            normalised.compare(normalised.size() - file.size(), file.size(), file) != 0)
            return "the file name is not the end of the text";

        // The parts agree with each other.
        const int depth = path.GetDirDepth();
        for (int level = 0; level <= depth + 1; ++level)
            (void)path.GetDirName(level);
        if (path.GetTitle().GetLength() + path.GetExtension(true).GetLength() != static_cast<int>(file.size()))
            return "title and extension do not make up the file name";
        if (path.Compare(path) != 0)
            return "a path differs from itself";

        // Joining nothing changes nothing.
        CStdPath same(path);
        if (!same.AppendPath(CStdPath()) || same.GetPath().Str() != full)
            return "joining an empty path changed the path";

        // Going up and down stays within the directory text.
        CStdPath up(path);
        up.RemoveTrailingDirs(1);
        if (up.GetDirPart().GetLength() > static_cast<int>(dir.size()))
            return "going up made the directory longer";
        CStdPath down(path);
        down.RemoveLeadingDirs(1);
        if (down.GetDirPart().GetLength() > static_cast<int>(dir.size()))
            return "dropping a level made the directory longer";

        // A plain relative path joins onto a directory as its text.
        const bool plain = drive.empty() && !path.IsRooted() && path.CountParentSteps() == 0 &&
                           full.find(':') == std::string::npos && (dir.empty() || dir.back() == '\\');
        if (plain)
        {
            CStdPath joined("C:\\base\\");
            if (!joined.AppendPath(path) || joined.GetPath().Str() != "C:\\base\\" + full)
                return "a plain relative path did not join onto a directory";
        }

        // Relative to the drive root and back gives the path again.
        const bool simple = drive == "C:" && path.IsRooted() && dir.find("\\\\") == std::string::npos &&
                            full.find("..") == std::string::npos && full.find(':', 2) == std::string::npos &&
                            dir.back() == '\\';
        if (simple)
        {
            CStdPath relative(path);
            if (!relative.MakeRelative(CStdPath("C:\\")))
                return "a path on C: is not relative to C:\\";
            CStdPath absolute(relative);
            if (!absolute.MakeAbsolute(CStdPath("C:\\")) || absolute.GetPath().Str() != full)
                return "relative and back again did not give the path";
        }
    }

    // Operations that must never fail hard on any path.
    CStdPath work(path);
    work.SetExtension(CStdString("x"));
    work.SetTitle(CStdString("t"));
    work.MakeDirPath();
    CStdPath other("C:\\a\\b\\");
    other.AppendPath(path);
    CStdPath relative(path);
    relative.MakeRelative(CStdPath("C:\\a\\"));
    (void)(path + "..\\x.txt");
    return nullptr;
}
