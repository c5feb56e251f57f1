// CUvoPaths: dump folders, step-dump names and target model paths.
#include "conversion/engine/UvoPaths.h"

#include "model/kernel/TorvaModel.h"

#include <cctype>
#include <cstring>

namespace {

// Characters that may not stand in one plain path level.
constexpr const char* kUnsafeChars = "\\/:*?\"<>|";
// The code below which a character is a control character.
constexpr unsigned char kFirstPrintable = 0x20;
// " - " between a step dump's number and its step name.
constexpr const char* kStepSeparator = " - ";
// Used both to build step dump names and to recognise them, so the two stay in step.
constexpr const char* kTextExtension = ".txt";

bool IsUnsafe(char ch)
{
    // Without the cast, a byte such as 0xE4 would be negative where char is signed and would count
    // as a control character; as unsigned it is 228 and is kept.
    return static_cast<unsigned char>(ch) < kFirstPrintable || std::strchr(kUnsafeChars, ch) != nullptr;
}

// Gives the dump folder and the output file of a model the same base name.
CStdString ModelLevelName(int idModel, const CStdString& sourceFileName)
{
    return CUvoPaths::SafeName(CStdString::StdFormat("%s (%d)", sourceFileName.GetString(), idModel));
}

} // namespace

CStdString CUvoPaths::SourceFileName(const CTorvaModel& model)
{
    return CStdPath(model.GetSourcePath()).GetFileName();
}

// Replaces character by character, so "a:b?" becomes "a_b_". Names of dots alone grow by one: ".."
// becomes "_..", and an empty name becomes "_".
CStdString CUvoPaths::SafeName(const CStdString& name)
{
    CStdString safe;
    // Starts as true so that an empty name, for which the loop never runs, is treated like a name
    // of dots.
    bool onlyDots = true;
    for (int i = 0; i < name.GetLength(); ++i)
    {
        const char ch = name[i];
        safe += IsUnsafe(ch) ? '_' : ch;
        onlyDots = onlyDots && ch == '.';
    }
    // "", "." and ".." would name the folder itself or its parent.
    if (onlyDots)
        safe.Insert(0, '_');
    return safe;
}

CStdString CUvoPaths::StepFileName(int nStep, const CStdString& step)
{
    // STEP_DIGITS is a minimum width: step 7 named "Parse" gives "007 - Parse.txt", while step
    // 1234 keeps its four digits.
    return CStdString::StdFormat("%0*d%s%s%s", STEP_DIGITS, nStep, kStepSeparator, SafeName(step).GetString(),
                                 kTextExtension);
}

bool CUvoPaths::IsStepFileName(const CStdString& fileName)
{
    int digits = 0;
    // Counts all leading digits, not just three, so that dumps from step 1000 on are recognised
    // too.
    while (digits < fileName.GetLength() && std::isdigit(static_cast<unsigned char>(fileName[digits])))
        ++digits;
    const int separator = static_cast<int>(std::strlen(kStepSeparator));
    if (digits < STEP_DIGITS || !(fileName.Mid(digits, separator) == kStepSeparator))
        return false;
    // At least one character must stand between separator and extension: "007 - .txt" leaves a
    // rest of 4 and is refused, "007 - a.txt" leaves 5 and passes. Names from StepFileName always
    // have one, because SafeName never returns an empty text.
    const int rest = fileName.GetLength() - digits - separator;
    return rest > static_cast<int>(std::strlen(kTextExtension)) && fileName.EndsWith(kTextExtension, false);
}

CStdPath CUvoPaths::ModelDumpDir(const CStdPath& dumpDir, int idModel, const CStdString& sourceFileName)
{
    CStdPath dir(dumpDir);
    dir.AddDir(STEP_DUMP_FOLDER);
    dir.AddDir(ModelLevelName(idModel, sourceFileName));
    return dir;
}

CStdPath CUvoPaths::ModelOutputFile(const CStdPath& dumpDir, int idModel, const CStdString& sourceFileName)
{
    CStdPath file(dumpDir);
    file.AddDir(STEP_DUMP_FOLDER);
    // The extension is added after the whole level name, so the source's own extension stays:
    // "PROG.cbl (12).txt".
    file.SetFileName(ModelLevelName(idModel, sourceFileName) + kTextExtension);
    return file;
}

bool CUvoPaths::PrepareModelDumpDir(CStdPath& dir, CStdString& error)
{
    // Cleared here because RemoveStepFiles sets the error only on failure.
    error.Empty();
    if (dir.IsEmpty())
    {
        error = "No dump directory is set!";
        return false;
    }
    if (!dir.CreateDir())
    {
        error = dir.GetError();
        return false;
    }
    return RemoveStepFiles(dir, error);
}

bool CUvoPaths::RemoveStepFiles(const CStdPath& dir, CStdString& error)
{
    CStdPath scan(dir);
    CStdPathArray files;
    if (!scan.ScanDir(files, "*.txt", CStdPath::SCAN_FILES, false))
    {
        error = scan.GetError();
        return false;
    }
    bool ok = true;
    for (CStdPath& file : files)
    {
        // The name is tested before anything is removed, so other text files stay. A failed
        // removal does not end the loop; the remaining dumps are still removed, and the first
        // error is the one reported.
        if (IsStepFileName(file.GetFileName()) && !file.RemoveFile() && ok)
        {
            error = file.GetError();
            ok = false;
        }
    }
    return ok;
}

bool CUvoPaths::MakeOutputPath(const CStdPath& baseDir, const CStdString& sourcePath, const CStdPath& workspaceDir,
                               const CStdString& languageName, CStdPath& out, CStdString& error)
{
    // Emptied first, so out holds no old path when the call fails.
    out.Clear();
    CStdPath relative(sourcePath);
    if (relative.IsFileNameEmpty())
    {
        error.Format("Model source '%s' names no file!", CStdPath(sourcePath).GetHostText().GetString());
        return false;
    }
    // A path that is still rooted, has a drive or climbs up, such as "..\other\X.cbl", would lead
    // out of the language folder when appended below.
    if (!relative.MakeRelative(baseDir) || relative.IsRooted() || !relative.IsDriveEmpty() ||
        relative.CountParentSteps() > 0)
    {
        error.Format("Model source '%s' does not lie below the base directory '%s'!",
                     CStdPath(sourcePath).GetHostText().GetString(), baseDir.GetHostText().GetString());
        return false;
    }
    CStdString language(languageName);
    language.MakeUpper();
    out = workspaceDir;
    // With language "Java" and relative path "a\PROG.cbl", the result is JAVA\a\PROG.cbl below the
    // workspace directory.
    out.AddDir(SafeName(language));
    out.Append(relative);
    return true;
}

int CUvoPaths::FindPrefix(const CStdArray<CStdPath>& prefixes, const CStdString& pathText)
{
    // The first match wins, not the longest, so "C:\src\lib\" must stand before "C:\src\" to be
    // found at all.
    for (int i = 0; i < prefixes.GetSize(); ++i)
    {
        const CStdString prefix = prefixes[i].GetPath();
        if (!prefix.IsEmpty() && pathText.StartsWith(prefix, true))
            return i;
    }
    return -1;
}

CStdPath CUvoPaths::Rebase(const CStdPath& sourcePrefix, const CStdPath& targetPrefix, const CStdPath& path)
{
    CStdPath relative(path);
    // The argument itself is returned, not the local copy that MakeRelative worked on.
    if (!relative.MakeRelative(sourcePrefix))
        return path;
    CStdPath out(targetPrefix);
    out.Append(relative);
    return out;
}
