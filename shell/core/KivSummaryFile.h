// CKivSummaryFile: the summary a command-line run leaves next to the program.
//
// A text file named like the program file with the extension "out": the
// line "Tool: " with the tool's name, then one line for each message of the
// run whose level is 0 (progress), 3 (error) or 4 (fatal), in store order.
// Progress messages lose the bracketed wall-clock time the store puts in
// front of them; every other text is written as it was stored.
#pragma once

#include "base/StdPath.h"
#include "base/StdRunTimeInfo.h"
#include "base/StdString.h"

class CKivSummaryFile
{
public:
    // The program file's path with the extension "out"; empty when the
    // program file cannot be found.
    static CStdPath GetDefaultPath();
    // The summary text of the messages.
    static CStdString BuildText(const CStdString& toolName, const CStdRunTimeMessageArray& messages);
    // The text of one message as the summary shows it.
    static CStdString GetLineText(const CStdRunTimeMessage& message);
    // Copies the store's messages (under its lock) and writes the summary
    // over the file. False when it could not be written.
    static bool Write(const CStdPath& path, const CStdString& toolName, const CStdRunTimeInfo& store);
};
