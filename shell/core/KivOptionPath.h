// CKivOptionPath: the address of an option in the project's option tree.
//
// The text is the names of the groups from the root down to the option, each
// followed by a backslash, after a leading backslash that stands for the root
// group ("\" alone is the root; the root's own name never occurs). An array
// element's name carries the postfix " [n]" (its position from 0), the
// end-of-array node's name " []". A path without the leading backslash is
// relative and is joined onto a group's path with operator+.
//
// The class handles the text only: whether a path exists is answered by the
// tree, which also compares names without regard to case. Equality of two
// paths is case-sensitive. No operation fails or reports an error.
#pragma once

#include "base/StdArray.h"
#include "base/StdString.h"

class CKivOptionPath;
using CKivOptionPathArray = CStdArray<CKivOptionPath>;

class CKivOptionPath
{
public:
    static constexpr char SEPARATOR = '\\';

    CKivOptionPath() = default;
    CKivOptionPath(const CKivOptionPath& other) = default;
    CKivOptionPath(CKivOptionPath&& other) noexcept = default;
    CKivOptionPath(const CStdString& text) : m_strText(text) {}
    CKivOptionPath(const char* text) : m_strText(text) {}
    CKivOptionPath& operator=(const CKivOptionPath& other) = default;
    CKivOptionPath& operator=(CKivOptionPath&& other) noexcept = default;
    CKivOptionPath& operator=(const CStdString& text);
    CKivOptionPath& operator=(const char* text);
    virtual ~CKivOptionPath() = default;

    void Clear() { m_strText.Empty(); }
    bool IsEmpty() const noexcept { return m_strText.IsEmpty(); }
    void SetRoot();
    const CStdString& GetText() const noexcept { return m_strText; }

    // Case-sensitive comparison of the texts.
    bool operator==(const CKivOptionPath& other) const noexcept { return m_strText == other.m_strText; }
    bool operator!=(const CKivOptionPath& other) const noexcept { return !(*this == other); }

    bool IsAbsolute() const noexcept;
    bool IsRelative() const noexcept { return !IsAbsolute(); }
    bool EndsWithSeparator() const noexcept;
    void AppendSeparator();

    // Joins a relative path: this text, a separator unless it ends with one,
    // then the other text. An absolute right side is refused: operator+ then
    // gives the empty path (which no tree finds) and operator+= changes
    // nothing.
    CKivOptionPath operator+(const CKivOptionPath& relative) const;
    CKivOptionPath& operator+=(const CKivOptionPath& relative);

    // The array postfix of the last name (" [n]" or " []").
    bool HasArrayPostfix() const;
    // n of the last name's " [n]"; -1 for " []" and for a name without postfix.
    int GetPostfixIndex() const;
    // start = position of the postfix's blank, end = position of its "]".
    // end is set in every case; false when the last name has no postfix.
    bool FindArrayPostfix(int& start, int& end) const;
    // Removes the last name's postfix; a trailing separator stays.
    void RemoveArrayPostfix();
    // A copy whose last name carries " [index]", or " []" for a negative
    // index, in place of any postfix it had. The empty path stays empty.
    CKivOptionPath WithArrayIndex(int index) const;

    // The text cut into its names, each keeping its separator:
    // \A\B [1]\C gives "\", "A\", "B [1]\" and "C".
    void SplitNames(CKivOptionPathArray& names) const;
    // The pieces joined with separators; pieces that start with the
    // separator (the root piece of SplitNames) are skipped.
    void Join(const CKivOptionPathArray& names);
    // The path of the group holding the last name, always absolute and
    // ending with the separator ("\" for the root and the empty path).
    CKivOptionPath GetParent() const;

private:
    // Position of the last name's last character (before a final
    // separator); -1 for an empty text.
    int LastNameEnd() const noexcept;
    // Position of the last name's postfix blank and "]" when there is one.
    bool LocatePostfix(int& blank, int& close) const;

    CStdString m_strText;
};
