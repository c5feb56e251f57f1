// CKivConsole: how the console shows what the program knows.
//
// The program keeps its paths in the Windows model (backslashes, drives);
// a user at a Linux console wants to paste a path into a shell. Texts for
// the console and the standard streams show paths in the host's form; files
// that the program reads back keep the program's form.
#pragma once

#include "base/StdPath.h"
#include "base/StdString.h"

class CKivConsole
{
public:
    // The host's form of the path ("/tmp/x/project.xml" for
    // "\tmp\x\project.xml"); the program's form when the path has no host
    // form (an unmapped drive).
    static CStdString PathText(const CStdPath& path);
};
