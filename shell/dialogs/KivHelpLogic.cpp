#include "shell/dialogs/KivHelpLogic.h"

#include "shell/dialogs/KivPathText.h"

#include <cctype>

namespace {

// The built-in help. %1$s: the application name; %2$s: the recent-projects
// file's name. Formatted with the program's own texts only.
const char* const HELP_TEXT =
    "<h><b>KIV - Kit for Interactive and Visual tool settings</b></h>\n"
    "\n"
    "<h>Introduction</h>\n"
    "\t<a>%1$s</a> has a standard interface for viewing, changing, saving and opening its options and for "
    "running the tool. The options are reached with View|Project Settings... or with the Settings menu. "
    "The tool runs with <b>Execute</b>; a progress bar shows how far it got. A run is stopped with ESC "
    "(or Cancel) and confirming the question.\n"
    "\n"
    "<h>Main Menu</h>\n"
    "<i>File Menu</i>\n"
    "\tConfigurations are XML files. File|Recent Projects offers the last projects opened or saved. They are "
    "kept in the file '%2$s' in the configuration folder '%3$s'. This file may be edited.\n"
    "<i>View Menu</i>\n"
    "\tProject Settings... shows the option tree. Project Properties... shows the paths and other information "
    "of the current configuration.\n"
    "<i>Settings Menu</i>\n"
    "\tThe options by type: input, output or both, and all options in one list. Set Defaults gives every "
    "option its default value.\n"
    "<i>Project Menu</i>\n"
    "\tExecute runs the tool.\n"
    "<i>Tools Menu</i>\n"
    "\tCheck I/O Structure... shows the directories of the project with a check mark for the existing ones. "
    "Create I/O Structure... checks the missing ones; they are created on OK.\n"
    "<i>Help Menu</i>\n"
    "\tThe help menu may contain a tool specific menu item.\n"
    "\n"
    "<h>Main Dialog</h>\n"
    "\tThe <b>Defaults</b> button sets every option to its default; <b>Execute</b> runs the tool. The title bar "
    "shows the configuration's name, Default for a configuration never saved, and an asterisk when options "
    "changed; leaving with changed options asks whether to save them. Shortcut keys:\n"
    "-\tCTRL-O\t<u>O</u>pen\n"
    "-\tCTRL-S\t<u>S</u>ave\n"
    "-\tCTRL-X\tE<u>x</u>it\n"
    "-\tCTRL-V\t<u>V</u>iew\n"
    "-\tCTRL-D\t<u>D</u>efaults\n"
    "-\tCTRL-G\t<u>G</u>o\n"
    "\n"
    "<h>Option Tree</h>\n"
    "\tThe tree holds groups and options. The standard input, output and input/output groups are shown as "
    "folder icons with green arrows.\n"
    "<i>Input Group</i>\n"
    "\tThe path option, Sub-directories, Include Filter and Exclude Filter (comma-separated wild-card "
    "expressions), the parser file and Quick-load.\n"
    "<i>Output Group</i>\n"
    "\tCreate Path and Cleanup Path.\n"
    "<i>Input/Output Group</i>\n"
    "\tThe members of both.\n"
    "<i>Options</i>\n"
    "\tBoolean, integer, floating point, string, list and path options, each with its icon.\n"
    "<i>Option Array's</i>\n"
    "\tAn array's name ends in \"[]\". Elements are inserted with the context menu or the INS key; the first "
    "element is \"[0]\". The DEL key deletes an element.\n"
    "<i>Browsing</i>\n"
    "\tTAB moves between the tree and the list, ENTER edits, RIGHT arrow opens and LEFT arrow closes a group, "
    "SPACE flips a Boolean option.\n"
    "\n"
    "<h>Progress Dialog</h>\n"
    "\tProgress is shown on two levels: the job and the job step (file), with the file's name, size and "
    "location, and the total and the current job time. The message list's columns:\n"
    "-\tthe level colour: White 0 automatic, Green 1 notification, Yellow 2 warning, Red 3 error, "
    "Black 4 fatal;\n"
    "-\tTime since the start of the execution in HH:MM:SS;\n"
    "-\tthe job index from 0;\n"
    "-\tMessage.\n"
    "\tThe counts of messages per level stand beside their icons; clicking an icon hides or shows that "
    "level. Scroll follows the newest message. Shutdown runs the configured shutdown command after the run. "
    "Cancel or ESC, confirmed, stops the run after the current job step. Save... writes the messages to a "
    "CSV file after the run.\n";

CStdString Lower(CStdString text)
{
    text.MakeLower();
    return text;
}

} // namespace

SKivHelpFormat SKivHelpDocument::FormatAt(int nPosition) const
{
    for (const SKivHelpRun& run : runs)
        if (nPosition >= run.nStart && nPosition < run.nStart + run.nLength)
            return run.format;
    return SKivHelpFormat();
}

SKivHelpDocument CKivHelpLogic::Render(const CStdString& markup)
{
    SKivHelpDocument document;
    SKivHelpFormat format;
    int nBasePoints = 10;
    auto append = [&document, &format](const CStdString& text) {
        if (text.IsEmpty())
            return;
        SKivHelpRun run;
        run.nStart = document.text.GetLength();
        run.nLength = text.GetLength();
        run.format = format;
        if (!document.runs.empty() && document.runs.back().format == format &&
            document.runs.back().nStart + document.runs.back().nLength == run.nStart)
            document.runs.back().nLength += run.nLength;
        else
            document.runs.push_back(run);
        document.text += text;
    };

    int e = 0;
    const int n = markup.GetLength();
    while (e < n)
    {
        const int nOpen = markup.Find('<', e);
        if (nOpen < 0)
            break;
        const int nClose = markup.Find('>', nOpen + 1);
        if (nClose < 0)
            break;
        append(markup.Mid(e, nOpen - e));
        const CStdString tag = Lower(markup.Mid(nOpen + 1, nClose - nOpen - 1));
        bool bStyle = true;
        if (tag == "lt" || tag == "less")
        {
            append("<");
            bStyle = false;
        }
        else if (tag == "gt" || tag == "greater")
        {
            append(">");
            bStyle = false;
        }
        else if (tag == "h" || tag == "header")
            nBasePoints = 12;
        else if (tag == "/h" || tag == "/header")
            nBasePoints = 10;
        else if (tag == "b" || tag == "bold" || tag == "/b" || tag == "/bold")
            format.bBold = tag[0] != '/';
        else if (tag == "i" || tag == "italic" || tag == "/i" || tag == "/italic")
            format.bItalic = tag[0] != '/';
        else if (tag == "u" || tag == "under" || tag == "/u" || tag == "/under")
            format.bUnderline = tag[0] != '/';
        else if (tag == "r" || tag == "red" || tag == "/r" || tag == "/red")
            format.nColour = tag[0] != '/' ? RED : 0;
        else if (tag == "a" || tag == "alt" || tag == "/a" || tag == "/alt")
        {
            const bool bOn = tag[0] != '/';
            format.face = bOn ? "Courier" : "Arial";
            format.nColour = bOn ? BLUE : 0;
        }
        else
        {
            append(markup.Mid(nOpen, nClose - nOpen + 1));
            bStyle = false;
        }
        if (bStyle)
            format.nTwips = 20 * nBasePoints;
        e = nClose + 1;
    }
    append(markup.Mid(e));
    return document;
}

std::vector<int> CKivHelpLogic::FindAll(const CStdString& text, const CStdString& search)
{
    std::vector<int> hits;
    if (search.IsEmpty())
        return hits;
    CStdString upperText = text;
    upperText.MakeUpper();
    CStdString upperSearch = search;
    upperSearch.MakeUpper();
    for (int nHit = upperText.Find(upperSearch.GetString(), 0); nHit >= 0;
         nHit = upperText.Find(upperSearch.GetString(), nHit + 1))
        hits.push_back(nHit);
    return hits;
}

CStdString CKivHelpLogic::BuildHelpText(const CStdString& appName, const CStdPath& recentFile)
{
    // Filled by hand: the names are outside text and never a format.
    CStdString text = HELP_TEXT;
    text.Replace("%1$s", appName.GetString());
    text.Replace("%2$s", recentFile.GetFileName().GetString());
    text.Replace("%3$s", KivShowPath(recentFile.GetDirectory()).GetString());
    return text;
}
