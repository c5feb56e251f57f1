// CUvoPaths: where the conversion writes its files, and the paths of the
// target models.
//
// Debugging output lies below the converter's dump directory (the run's
// logging directory): every model that dumps its steps gets a folder of its
// own in the sub-folder "Conversion", named after the model's source file
// and its model id ("PROG.cbl (12)"), so that two sources of the same name
// in different folders never share one. A name taken from a model becomes
// one plain folder or file name: separators, drive colons and the other
// characters a file system refuses become '_', and a name of dots alone is
// prefixed with '_', so no model can make a dump land outside its folder.
// Before a model's dumps start its folder loses only the numbered step
// dumps an earlier conversion left there ("NNN - <step>.txt"); anything
// else in it stays.
//
// A target model's file lies in the workspace below a folder named after
// the target language in upper case, at the source's path relative to the
// base directory with every sub-folder kept: sources of the same name in
// different folders keep different targets.
#pragma once

#include "base/StdArray.h"
#include "base/StdPath.h"
#include "base/StdString.h"

class CTorvaModel;

class CUvoPaths
{
public:
    // The sub-folder of the dump directory that holds the model folders.
    static constexpr const char* STEP_DUMP_FOLDER = "Conversion";
    // The timing rows of the converter threads, in the dump directory.
    static constexpr const char* TIMER_FILE = "timer.csv";
    // Digits of the step number in a step dump's name (more when needed).
    static constexpr int STEP_DIGITS = 3;

    // The file name, with its extension, of the model's source path: how
    // messages, dumps and telemetry rows name a model.
    static CStdString SourceFileName(const CTorvaModel& model);
    // The name as one plain path level (see above).
    static CStdString SafeName(const CStdString& name);
    // "%03d - %s.txt" with the step number and the step name made safe.
    static CStdString StepFileName(int nStep, const CStdString& step);
    // Whether a file name is one of the numbered step dumps.
    static bool IsStepFileName(const CStdString& fileName);
    // The model's dump folder: <dump>\Conversion\<file name> (<id>)\.
    static CStdPath ModelDumpDir(const CStdPath& dumpDir, int idModel, const CStdString& sourceFileName);
    // The file of the rules' collected output for a model, beside its
    // dump folder: <dump>\Conversion\<file name> (<id>).txt.
    static CStdPath ModelOutputFile(const CStdPath& dumpDir, int idModel, const CStdString& sourceFileName);
    // Creates the folder (all levels) and removes the step dumps in it;
    // false with the reason.
    static bool PrepareModelDumpDir(CStdPath& dir, CStdString& error);
    // The numbered step dumps directly in the folder are removed.
    static bool RemoveStepFiles(const CStdPath& dir, CStdString& error);

    // The target model file's source path: the workspace directory, the
    // language name in upper case, then the source path relative to the
    // base directory. False with the reason for a source without file name
    // or one that does not lie below the base directory.
    static bool MakeOutputPath(const CStdPath& baseDir, const CStdString& sourcePath, const CStdPath& workspaceDir,
                               const CStdString& languageName, CStdPath& out, CStdString& error);
    // The position of the first prefix whose text starts the path text
    // (compared with case); -1 when none does. Empty prefixes never match.
    static int FindPrefix(const CStdArray<CStdPath>& prefixes, const CStdString& pathText);
    // The path made relative to the source prefix and joined to the target
    // prefix; the path as it is when it cannot be made relative.
    static CStdPath Rebase(const CStdPath& sourcePrefix, const CStdPath& targetPrefix, const CStdPath& path);
};
