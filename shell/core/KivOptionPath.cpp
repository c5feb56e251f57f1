/*
 * Edits and inspects the backslash-separated address of an option as plain text. The postfix
 * operations rest on LocatePostfix, which passes over one trailing separator, so "\B [1]" and "\B
 * [1]\" are treated alike. SplitNames cuts the text into pieces that keep their separators and
 * Join puts such pieces together again; GetParent runs one after the other.
 */
#include "shell/core/KivOptionPath.h"

CKivOptionPath& CKivOptionPath::operator=(const CStdString& text)
{
    m_strText = text;
    return *this;
}

CKivOptionPath& CKivOptionPath::operator=(const char* text)
{
    m_strText = text;
    return *this;
}

void CKivOptionPath::SetRoot()
{
    m_strText = CStdString(SEPARATOR);
}

bool CKivOptionPath::IsAbsolute() const noexcept
{
    return !m_strText.IsEmpty() && m_strText.SafeGetAt(0) == SEPARATOR;
}

bool CKivOptionPath::EndsWithSeparator() const noexcept
{
    const int n = m_strText.GetLength();
    return n > 0 && m_strText.SafeGetAt(n - 1) == SEPARATOR;
}

void CKivOptionPath::AppendSeparator()
{
    if (!EndsWithSeparator())
        m_strText.AppendChar(SEPARATOR);
}

CKivOptionPath CKivOptionPath::operator+(const CKivOptionPath& relative) const
{
    if (relative.IsAbsolute())
        return CKivOptionPath();
    CKivOptionPath result(*this);
    result.AppendSeparator();
    result.m_strText += relative.m_strText;
    return result;
}

CKivOptionPath& CKivOptionPath::operator+=(const CKivOptionPath& relative)
{
    if (!relative.IsAbsolute())
    {
        // The right side may be this very path.
        const CStdString tail(relative.m_strText);
        // This changes the text, so the copy has to be taken first: "A" added to itself gives
        // "A\A", while reading the right side afterwards would give "A\A\".
        AppendSeparator();
        m_strText += tail;
    }
    return *this;
}

int CKivOptionPath::LastNameEnd() const noexcept
{
    const int n = m_strText.GetLength();
    return EndsWithSeparator() ? n - 2 : n - 1;
}

bool CKivOptionPath::LocatePostfix(int& blank, int& close) const
{
    close = LastNameEnd();
    blank = -1;
    if (close <= 0 || m_strText.SafeGetAt(close) != ']')
        return false;
    const int open = m_strText.ReverseFindChar('[');
    // The blank is part of the postfix, so a name such as "B[1]" has none.
    if (open < 1 || m_strText.SafeGetAt(open - 1) != ' ')
        return false;
    blank = open - 1;
    return true;
}

bool CKivOptionPath::HasArrayPostfix() const
{
    int blank = 0;
    int close = 0;
    return LocatePostfix(blank, close);
}

int CKivOptionPath::GetPostfixIndex() const
{
    int blank = 0;
    int close = 0;
    if (!LocatePostfix(blank, close))
        return -1;
    const int open = blank + 1;
    // In "\B [12]" open is 3 and close is 6, so the two characters from 4 are read; " []" has
    // nothing between the brackets.
    if (close <= open + 1)
        return -1;
    // Leading decimal digits as a C atoi reads them (no digits: 0).
    return m_strText.Mid(open + 1, close - open - 1).ToInt();
}

bool CKivOptionPath::FindArrayPostfix(int& start, int& end) const
{
    end = LastNameEnd();
    start = -1;
    int blank = 0;
    int close = 0;
    if (!LocatePostfix(blank, close))
    {
        // start tells where the search stopped, as the callers expect.
        if (end > 0 && m_strText.SafeGetAt(end) == ']')
            start = m_strText.ReverseFindChar('[');
        return false;
    }
    start = blank;
    return true;
}

void CKivOptionPath::RemoveArrayPostfix()
{
    int blank = 0;
    int close = 0;
    // "\B [1]\" has blank 2 and close 5, so four characters go and "\B\" is left.
    if (LocatePostfix(blank, close))
        m_strText.Delete(blank, close - blank + 1);
}

CKivOptionPath CKivOptionPath::WithArrayIndex(int index) const
{
    if (IsEmpty())
        return CKivOptionPath();
    CKivOptionPath result(*this);
    result.RemoveArrayPostfix();
    CStdString postfix;
    if (index < 0)
        postfix = " []";
    else
        postfix.Format(" [%d]", index);
    // The postfix belongs to the name, so it goes before a final separator: "\B\" with index 3
    // becomes "\B [3]\".
    if (result.EndsWithSeparator())
        result.m_strText.Insert(result.m_strText.GetLength() - 1, postfix);
    else
        result.m_strText += postfix;
    return result;
}

void CKivOptionPath::SplitNames(CKivOptionPathArray& names) const
{
    names.RemoveAll();
    int from = 0;
    const int n = m_strText.GetLength();
    while (from < n)
    {
        const int sep = m_strText.FindChar(SEPARATOR, from);
        if (sep < 0)
        {
            names.Add(CKivOptionPath(m_strText.Mid(from)));
            break;
        }
        // A text ending with the separator yields no empty last piece, because from then equals n.
        names.Add(CKivOptionPath(m_strText.Mid(from, sep - from + 1)));
        from = sep + 1;
    }
}

void CKivOptionPath::Join(const CKivOptionPathArray& names)
{
    m_strText.Empty();
    for (const CKivOptionPath& piece : names)
    {
        if (piece.IsAbsolute())
            continue;
        // On the still empty text this writes the leading backslash, which makes the result
        // absolute although the root piece was skipped.
        AppendSeparator();
        m_strText += piece.m_strText;
    }
}

CKivOptionPath CKivOptionPath::GetParent() const
{
    CKivOptionPathArray names;
    SplitNames(names);
    // "\A\B" loses "B" and gives "\A\"; the root loses its only piece and regains its backslash
    // below.
    if (!names.IsEmpty())
        names.RemoveAt(names.GetSize() - 1);
    CKivOptionPath parent;
    parent.Join(names);
    parent.AppendSeparator();
    return parent;
}
