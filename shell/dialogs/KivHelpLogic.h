// CKivHelpLogic: the help viewer's markup and search, without the toolkit.
//
// The program's help is one text with a small tag markup: <h> </h> header
// size (12 point) and back (10 point), <b> <i> <u> and their closing tags,
// <r> red, <a> the alternative face (Courier, blue), <lt> and <gt> for the
// angle brackets; each tag also has a long name (<header>, <bold>, ...),
// and names are compared without regard to case. Any other tag stays in the
// text with its brackets, and a "<" without a later ">" is text as well.
//
// Render turns the markup into plain text and runs of one character format
// each; the view only applies them. A style tag sets the size from the base
// size, so a style inside a header keeps the header's 12 point.
//
// FindAll gives every occurrence of a search text, ignoring case; a search
// starts one character after the previous hit, so overlapping hits count.
#pragma once

#include "base/StdPath.h"
#include "base/StdString.h"

#include <vector>

struct SKivHelpFormat
{
    CStdString face = "Arial";
    int nTwips = 200; // character height: 20 twips a point
    bool bBold = false;
    bool bItalic = false;
    bool bUnderline = false;
    unsigned nColour = 0x000000; // 0xRRGGBB

    bool operator==(const SKivHelpFormat& other) const = default;
};

struct SKivHelpRun
{
    int nStart = 0; // in the rendered text
    int nLength = 0;
    SKivHelpFormat format;
};

struct SKivHelpDocument
{
    CStdString text;
    std::vector<SKivHelpRun> runs;

    // The format at a position of the text (the default outside).
    SKivHelpFormat FormatAt(int nPosition) const;
};

class CKivHelpLogic
{
public:
    static constexpr int WINDOW_ICON = 3049;
    static constexpr const char* TITLE = "General Help";
    static constexpr unsigned RED = 0xFF0000;
    static constexpr unsigned BLUE = 0x0000FF;
    static constexpr unsigned HIGHLIGHT = 0x7F7F7F; // background of a search hit

    static SKivHelpDocument Render(const CStdString& markup);
    // Start positions of every occurrence; none for an empty search.
    static std::vector<int> FindAll(const CStdString& text, const CStdString& search);

    // The built-in help text, filled with the application name and the
    // recent-projects file's name and folder (the configuration folder).
    static CStdString BuildHelpText(const CStdString& appName, const CStdPath& recentFile);
};
