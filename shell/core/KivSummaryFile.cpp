/*
 * Turns the stored messages of a run into plain text and writes it over one file. Write copies the
 * messages out of the store, BuildText keeps those of certain levels, and GetLineText takes the
 * time prefix off a kept message.
 */
#include "shell/core/KivSummaryFile.h"

#include "base/StdTextFile.h"

CStdPath CKivSummaryFile::GetDefaultPath()
{
    CStdPath path;
    if (!path.SetModulePath() || path.IsFileNameEmpty())
        return CStdPath();
    path.SetExtension("out");
    return path;
}

CStdString CKivSummaryFile::GetLineText(const CStdRunTimeMessage& message)
{
    const CStdString& text = message.GetText();
    // Only the progress messages carry the time prefix "[time] "; a ']' in
    // any other message is part of what it says.
    if (message.GetLevel() == STDMSG_AUTO && text.StartsWith("["))
    {
        const int close = text.FindChar(']');
        // For "[12:00:00] Loading" close is 9 and a space follows, so the text from index 11 is
        // returned, "Loading"; without the space it would start at index 10.
        if (close >= 0)
            return text.MidToEnd(text.SafeGetAt(close + 1) == ' ' ? close + 2 : close + 1);
    }
    return text;
}

CStdString CKivSummaryFile::BuildText(const CStdString& toolName, const CStdRunTimeMessageArray& messages)
{
    CStdString text = CStdString::StdFormat("Tool: %s\n", toolName.GetString());
    for (const CStdRunTimeMessage& message : messages)
    {
        const int level = message.GetLevel();
        if (level != STDMSG_AUTO && level != STDMSG_ERROR && level != STDMSG_FATAL)
            continue;
        text += GetLineText(message);
        text += "\n";
    }
    return text;
}

bool CKivSummaryFile::Write(const CStdPath& path, const CStdString& toolName, const CStdRunTimeInfo& store)
{
    // GetDefaultPath reports failure as an empty path, which ends here before the store is read.
    if (path.IsEmpty())
        return false;
    CStdRunTimeMessageArray messages;
    store.GetMessages(0, messages, true);
    CStdTextFile file;
    file.SetText(BuildText(toolName, messages));
    return file.Write(path, false, false, false);
}
