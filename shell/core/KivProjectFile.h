// CKivProjectFile: reading and writing the project XML file.
//
// The file holds the identity of the application it belongs to (root element
// "kiv" with type, name, version and description) and the whole option tree,
// one nested "option" element per node. The project's Save and Load use it:
//
//   Save:  CKivProjectFile::Save(path, tree, type, name, version, description)
//   Load:  CKivOptionTree imported;
//          if (!CKivProjectFile::Read(path, type, name, version, imported, report))
//              return false;                      // nothing of the project changed
//          BuildOptionTree(); SetDefaults();      // the project's own fresh tree
//          CKivProjectFile::Merge(tree, imported, report);
//          file = path; return true;
//
// Read does every check (the file, its XML, its identity, every option
// element) into a separate tree, so that a refused file leaves the project
// as it was; Merge cannot fail. Values on the file's own drive are stored
// drive-relative as "CONFDEV:" so that a project directory can move to
// another drive letter.
#pragma once

#include "base/StdPath.h"
#include "base/StdString.h"
#include "shell/core/KivOptionTree.h"

class CKivProjectFile
{
public:
    static constexpr const char* DRIVE_MARKER = "CONFDEV:";

    // Writes the file (through a temporary file that replaces the target
    // once complete). False when the path names no file or the file cannot be
    // written; pError then gets what failed and why (the system's reason).
    static bool Save(const CStdPath& path, const CKivOptionTree& tree, int type, const CStdString& name,
                     const CStdString& version, const CStdString& description, CStdString* pError = nullptr);

    // Reads and checks the file and imports its options into imported
    // (replaced only on success). On failure report holds the reason and
    // the result is false; on success report is empty.
    static bool Read(const CStdPath& path, int type, const CStdString& name, const CStdString& version,
                     CKivOptionTree& imported, CStdString& report);

    // Merges the imported values into the project's freshly built tree and
    // appends the lists of missing and obsolete options to report.
    static void Merge(CKivOptionTree& tree, const CKivOptionTree& imported, CStdString& report);

    // Project types: 0 NoExec, 1 Exec, 2 ExecPro; "Unknown" for others.
    static CStdString TypeText(int type);
    // Code of a type text ignoring case; -1 when it is none.
    static int ParseType(const CStdString& text);

    // Builds the document text that Save writes (for callers that want the
    // text without a file); drivePrefix is the drive that becomes "CONFDEV:",
    // empty for none.
    static CStdString Format(const CKivOptionTree& tree, int type, const CStdString& name, const CStdString& version,
                             const CStdString& description, const CStdString& drivePrefix);
};
