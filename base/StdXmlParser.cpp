// CStdXmlParser: reading XML text into a CStdXmlTree, in one forward pass
// with no recursion.
#include "base/StdXmlParser.h"

#include "base/StdPath.h"
#include "base/StdTextFile.h"

#include <cstring>
#include <string_view>

namespace {

// White space between the parts of a tag: the blank and the codes 0 to 13.
// Bytes 128 to 255 are never white space.
bool IsTagSpace(unsigned char c) noexcept
{
    // The unsigned parameter matters: held in a signed char, bytes from 128 up would be negative
    // and pass the test against 13.
    return c == ' ' || c <= 13;
}

// White space trimmed from texts and comments: the blank and 9 to 13.
bool IsTrimSpace(unsigned char c) noexcept
{
    // Codes 0 to 8 are not trimmed, so a strict reader still meets them when it checks the bytes
    // of a trimmed text.
    return c == ' ' || (c >= 9 && c <= 13);
}

bool IsNameChar(unsigned char c) noexcept
{
    // A digit or a hyphen may also begin a name, but a dot ends one: in "<a.b>" the name is "a",
    // and ".b" is left for ReadAttributes to skip or, in strict mode, to refuse.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The line and column (both from 1) of an offset into a text.
struct SPlace
{
    int nLine = 1;
    int nColumn = 1;
};

SPlace PlaceOf(std::string_view text, int offset) noexcept
{
    SPlace place;
    int lineStart = 0;
    for (int i = 0; i < offset && i < static_cast<int>(text.size()); ++i)
        if (text[static_cast<size_t>(i)] == '\n')
        {
            ++place.nLine;
            lineStart = i + 1;
        }
    place.nColumn = offset - lineStart + 1;
    return place;
}

// Run cuts the text at each "<" and hands the tag to one handler, which adds nodes below m_current
// and moves pos past the tag only when it succeeds. The view and the references belong to the
// caller and must outlive the reader. An object serves for one run, since nothing resets its
// state.
class CXmlReader
{
public:
    CXmlReader(const CStdString& text, CStdXmlTree& tree, CStdString& error, bool bStrict)
        : m_view(text.View()), m_n(text.GetLength()), m_tree(tree), m_error(error), m_bStrict(bStrict)
    {
    }

    bool Run();
    // The offset of the construct that failed, -1 when none did.
    int GetErrorOffset() const noexcept { return m_errorAt; }

private:
    // Leaves m_errorAt alone, so the error lies where Run last put it: at the "<" of the current
    // tag. FailAt is for errors with a more exact place.
    bool Fail(const char* message)
    {
        m_error = message;
        return false;
    }

    // A strict reader's error: the message with the line and column of the
    // offset.
    bool FailAt(int offset, const CStdString& message)
    {
        m_errorAt = offset;
        const SPlace place = PlaceOf(m_view, offset);
        m_error.Format("%s (line %d, column %d)!", message.GetString(), place.nLine, place.nColumn);
        return false;
    }

    // Strict: the first byte from..to that XML does not allow in a
    // document (a control code other than tab, line feed and carriage
    // return) is an error.
    bool CheckBytes(int from, int to)
    {
        if (!m_bStrict)
            return true;
        // The byte at "to" is not tested, so callers pass the offset just after the text, or that
        // of the closing quote.
        for (int i = from; i < to && i < m_n; ++i)
        {
            const unsigned char c = At(i);
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return FailAt(i, CStdString::StdFormat("Control byte 0x%02X is not allowed in XML", c));
        }
        return true;
    }

    int LineOf(int offset) const
    {
        int line = 1;
        for (int i = 0; i < offset && i < m_n; ++i)
            if (m_view[static_cast<size_t>(i)] == '\n')
                ++line;
        return line;
    }

    // There is no bounds check, so a caller must know that i is below m_n. The cast lets bytes
    // above 127 compare as positive numbers.
    unsigned char At(int i) const { return static_cast<unsigned char>(m_view[static_cast<size_t>(i)]); }

    int SkipSpace(int pos) const
    {
        while (pos < m_n && IsTagSpace(At(pos)))
            ++pos;
        return pos;
    }

    // substr throws when pos is greater than the length; Run calls this only after making sure
    // that a byte follows the "<".
    bool Follows(int pos, std::string_view what) const
    {
        return m_view.substr(static_cast<size_t>(pos)).starts_with(what);
    }

    int Find(std::string_view what, int from) const
    {
        if (from > m_n)
            return -1;
        const size_t hit = m_view.find(what, static_cast<size_t>(from));
        return hit == std::string_view::npos ? -1 : static_cast<int>(hit);
    }

    // The test of from keeps m_n - from above zero; a negative difference would turn into a huge
    // size_t for memchr.
    int FindChar(char c, int from) const
    {
        if (from >= m_n)
            return -1;
        const void* hit = std::memchr(m_view.data() + from, c, static_cast<size_t>(m_n - from));
        return hit == nullptr ? -1 : static_cast<int>(static_cast<const char*>(hit) - m_view.data());
    }

    // Takes from up to but not including to. to must not be below from, because the difference is
    // cast to an unsigned size.
    CStdString Slice(int from, int to) const
    {
        return CStdString(std::string_view(m_view.data() + from, static_cast<size_t>(to - from)));
    }

    bool ReadQualifiedName(int pos, CStdString& prefix, CStdString& name, int& end) const;
    int FindTagEnd(int from) const;
    bool UnescapeAt(CStdString& text, int textOffset);
    int AddChild(CStdXmlNode& node);
    void CloseCurrent();

    bool TextRun(int from, int to);
    bool ProcessingInstruction(int lt, int& pos);
    bool Comment(int lt, int& pos);
    bool CData(int lt, int& pos);
    bool Doctype(int lt, int& pos);
    bool EndTag(int lt, int& pos);
    bool StartTag(int lt, int& pos);
    bool ReadAttributes(int node, int pos);
    bool CheckClosed();
    static CStdString QualifiedName(const CStdXmlNode& node);

    std::string_view m_view;
    int m_n;
    CStdXmlTree& m_tree;
    CStdString& m_error;
    // Set to the "<" before each tag and back to -1 after it, so that a value left over when Run
    // fails marks the failing place.
    int m_errorAt = -1;
    int m_root = -1;
    // Index of the innermost open element, or m_root when none is open. Each new node becomes its
    // last child.
    int m_current = -1;
    // Number of open elements, without the document node; StartTag raises it and CloseCurrent
    // lowers it together with m_current.
    int m_depth = 0;
    // Never goes back to false, so text is refused only before the first complete start tag.
    bool m_seenElement = false;
    bool m_bStrict = false;
};

// A name, optionally followed by ":" and a second name, with white space
// before and after each part; with two parts the first is the prefix. end is
// the position after the white space that follows the name.
bool CXmlReader::ReadQualifiedName(int pos, CStdString& prefix, CStdString& name, int& end) const
{
    int i = SkipSpace(pos);
    const int start = i;
    while (i < m_n && IsNameChar(At(i)))
        ++i;
    // On failure prefix, name and end keep the values the caller gave them.
    if (i == start)
        return false;
    const int firstEnd = i;
    i = SkipSpace(i);
    if (i < m_n && At(i) == ':')
    {
        // For "a : b =" from 0, firstEnd is 1, the colon is at 2 and the second name runs from 4
        // to 5, so end is 6, the "=".
        int j = SkipSpace(i + 1);
        const int second = j;
        while (j < m_n && IsNameChar(At(j)))
            ++j;
        if (j > second)
        {
            prefix = Slice(start, firstEnd);
            name = Slice(second, j);
            end = SkipSpace(j);
            return true;
        }
    }
    // Also reached when a colon has no name after it: the first part is then the whole name and
    // end stays on the colon, which the caller has to deal with.
    prefix.Empty();
    name = Slice(start, firstEnd);
    end = i;
    return true;
}

// The ">" that closes a tag; quoted text is jumped over, so that a ">" in an
// attribute value does not end the tag. -1 when there is none or a quote is
// not closed.
int CXmlReader::FindTagEnd(int from) const
{
    for (int i = from; i < m_n; ++i)
    {
        const unsigned char c = At(i);
        if (c == '"' || c == '\'')
        {
            // i lands on the closing quote and the loop steps past it. In <a t=">"> the quotes are
            // at 5 and 7, so the ">" at 6 is jumped over and 8 is returned.
            i = FindChar(static_cast<char>(c), i + 1);
            if (i < 0)
                return -1;
        }
        else if (c == '>')
            return i;
    }
    return -1;
}

// Resolves the references of text in place. textOffset is where that text begins in the document,
// so that adding the offset of the bad reference gives its place there. The message names the line
// of the reference, while m_errorAt stays with the enclosing tag or text.
bool CXmlReader::UnescapeAt(CStdString& text, int textOffset)
{
    int bad = -1;
    if (CStdXmlFormatter::Unescape(text, &bad))
        return true;
    // Show the reference itself, its digits cut to a readable length.
    const int at = textOffset + bad;
    int digitsEnd = at + 2;
    while (digitsEnd < m_n && At(digitsEnd) >= '0' && At(digitsEnd) <= '9')
        ++digitsEnd;
    CStdString digits = Slice(at + 2, digitsEnd);
    // A reference with 15 digits is shown as its first 12 and "...", so a very long number cannot
    // swell the message.
    if (digits.GetLength() > 12)
    {
        digits.Truncate(12);
        digits += "...";
    }
    m_error.Format("Character reference '&#%s;' is not a Windows-1252 character (line %d)!", digits.GetString(),
                   LineOf(at));
    return false;
}

// Sets the error text itself, so that callers only have to return false on a negative index.
int CXmlReader::AddChild(CStdXmlNode& node)
{
    const int index = m_tree.AddNode(node, m_current, TREE_LAST_CHILD);
    if (index < 0)
        m_error = "Document too large!";
    return index;
}

// Makes the parent of the current element current. An end tag with no open
// element is passed over: the document node stays current.
void CXmlReader::CloseCurrent()
{
    if (m_current == m_root)
        return;
    m_current = m_tree.GetParent(m_current);
    --m_depth;
}

bool CXmlReader::Run()
{
    CStdXmlNode document;
    document.nKind = XMLNODE_DOCUMENT;
    document.strName = "root";
    // The document node has to exist before anything is read, because every other node is hung
    // below m_current. Empty text therefore still succeeds, with this one node in the tree.
    m_root = m_tree.AddNode(document, -1, TREE_LAST_CHILD);
    if (m_root < 0)
        return Fail("Document too large!");
    m_current = m_root;

    int pos = 0;
    // For "<a>x</a>" StartTag moves pos to 3, the next "<" is at 4, so "x" becomes a text node,
    // and EndTag moves pos to 8, the length, which ends the loop.
    while (pos < m_n)
    {
        int lt = FindChar('<', pos);
        if (!TextRun(pos, lt < 0 ? m_n : lt))
        {
            // The place is the start of the text after its white space, even if CheckBytes had set
            // the offset of a control byte; that byte's own line and column are already in the
            // message.
            m_errorAt = SkipSpace(pos);
            return false;
        }
        if (lt < 0)
            return CheckClosed();
        m_errorAt = lt;
        // Without this test the switch below would read one byte past the end.
        if (lt == m_n - 1)
            return Fail("Unexpected end of file!");

        bool ok;
        switch (At(lt + 1))
        {
        case '?':
            ok = ProcessingInstruction(lt, pos);
            break;
        case '!':
            if (Follows(lt + 1, "!--"))
                ok = Comment(lt, pos);
            else if (Follows(lt + 1, "![CDATA["))
                ok = CData(lt, pos);
            else if (Follows(lt + 1, "!DOCTYPE"))
                ok = Doctype(lt, pos);
            else
                ok = Fail("Unknown node!");
            break;
        case '/':
            ok = EndTag(lt, pos);
            break;
        default:
            ok = StartTag(lt, pos);
            break;
        }
        if (!ok)
            return false;
        // The tag is done, so its offset must not be taken for the place of a later error.
        m_errorAt = -1;
    }
    return CheckClosed();
}

bool CXmlReader::CheckClosed()
{
    if (!m_bStrict || m_current == m_root)
        return true;
    const CStdXmlNode* open = m_tree.GetXmlNode(m_current);
    // StartTag stores the offset just after the "<", so one less points at the "<" itself. With
    // several elements open, the innermost is reported.
    return FailAt(open->nOffset - 1,
                  CStdString::StdFormat("Element '%s' is not closed", QualifiedName(*open).GetString()));
}

CStdString CXmlReader::QualifiedName(const CStdXmlNode& node)
{
    return node.strPrefix.IsEmpty() ? node.strName : node.strPrefix + ":" + node.strName;
}

bool CXmlReader::TextRun(int from, int to)
{
    int first = from;
    int last = to;
    // Trimming comes before the references are resolved, so a blank written as "&#32;" at either
    // end of the text is kept.
    while (first < last && IsTrimSpace(At(first)))
        ++first;
    while (last > first && IsTrimSpace(At(last - 1)))
        --last;
    // White space alone makes no node and is accepted anywhere, also before the first element.
    if (first == last)
        return true;
    if (!m_seenElement)
        return Fail("Text element not allowed!");
    if (!CheckBytes(first, last))
        return false;

    CStdXmlNode node;
    node.nKind = XMLNODE_TEXT;
    node.strText = Slice(first, last);
    if (!UnescapeAt(node.strText, first))
        return false;
    // The position covers the whole run with its white space, although the node's text is trimmed.
    node.SetPosition(from, to - from);
    return AddChild(node) >= 0;
}

bool CXmlReader::ProcessingInstruction(int lt, int& pos)
{
    const int end = Find("?>", lt + 1);
    if (end < 0)
        return Fail("Missing terminator '?>'!");
    CStdXmlNode node;
    int nameEnd = 0;
    if (!ReadQualifiedName(lt + 2, node.strPrefix, node.strName, nameEnd))
        return Fail("Could not get name!");
    node.nKind = XMLNODE_PROCESSING;
    node.SetPosition(lt + 2, nameEnd - (lt + 2));
    // The node must be in the tree first, because ReadAttributes reaches it by index. It does not
    // become current, so what follows is its sibling and not its child.
    const int index = AddChild(node);
    if (index < 0)
        return false;
    // Only the declaration's attributes are kept; other content is skipped.
    if (node.strName == "xml" && !ReadAttributes(index, nameEnd))
        return false;
    pos = end + 2;
    return true;
}

bool CXmlReader::Comment(int lt, int& pos)
{
    // The search begins after the opening "<!--", so its dashes cannot count as part of the end:
    // "<!-->" is still an open comment.
    const int end = Find("-->", lt + 4);
    if (end < 0)
        return Fail("Missing terminator '-->'!");
    int first = lt + 4;
    int last = end;
    while (first < last && IsTrimSpace(At(first)))
        ++first;
    while (last > first && IsTrimSpace(At(last - 1)))
        --last;
    CStdXmlNode node;
    node.nKind = XMLNODE_COMMENT;
    // References in a comment are not resolved, and an empty comment still gets a node, unlike an
    // empty text.
    node.strText = Slice(first, last);
    node.SetPosition(lt, end + 3 - lt);
    if (AddChild(node) < 0)
        return false;
    pos = end + 3;
    return true;
}

bool CXmlReader::CData(int lt, int& pos)
{
    const int start = lt + 9; // after "<![CDATA["
    const int end = Find("]]>", start);
    if (end < 0)
        return Fail("Missing terminator ']]>'!");
    CStdXmlNode node;
    node.nKind = XMLNODE_CDATA;
    // Character data is kept byte for byte, neither trimmed nor unescaped.
    node.strText = Slice(start, end);
    node.SetPosition(lt, end + 3 - lt);
    if (AddChild(node) < 0)
        return false;
    pos = end + 3;
    return true;
}

// A DOCTYPE is kept as a declaration node whose text runs from "DOCTYPE" up
// to the closing ">", so that the writer gives back "<!DOCTYPE ...>". An
// internal subset in brackets may hold ">".
bool CXmlReader::Doctype(int lt, int& pos)
{
    int i = lt + 9; // after "<!DOCTYPE"
    while (i < m_n && At(i) != '>')
    {
        if (At(i) == '[')
        {
            const int close = FindChar(']', i + 1);
            if (close < 0)
                return Fail("Missing terminator for DOCTYPE!");
            i = close + 1;
            // i already stands on the byte after "]", which may be the closing ">"; falling
            // through to ++i would step over it.
            continue;
        }
        ++i;
    }
    if (i >= m_n)
        return Fail("Missing terminator for DOCTYPE!");
    CStdXmlNode node;
    node.nKind = XMLNODE_DECLARATION;
    node.strText = Slice(lt + 2, i);
    node.SetPosition(lt + 1, i - (lt + 1));
    if (AddChild(node) < 0)
        return false;
    pos = i + 1;
    return true;
}

bool CXmlReader::EndTag(int lt, int& pos)
{
    // A forgiving reader uses only this offset and closes whatever is open: in "<a><b></a>" the
    // end tag closes b, and a stays open.
    const int gt = FindTagEnd(lt + 1);
    if (gt < 0)
        return Fail("Missing terminator '>'!");
    if (m_bStrict)
    {
        // The end tag names the element it closes, and holds nothing else.
        CStdString prefix;
        CStdString name;
        int nameEnd = 0;
        const bool bName = ReadQualifiedName(lt + 2, prefix, name, nameEnd);
        const CStdString closed = prefix.IsEmpty() ? name : prefix + ":" + name;
        // Has to come before the comparison, or "</root>" would match the name of the document
        // node.
        if (m_current == m_root)
            return FailAt(lt, CStdString::StdFormat("End tag '</%s>' closes no element", closed.GetString()));
        const CStdString open = QualifiedName(*m_tree.GetXmlNode(m_current));
        // ReadQualifiedName skips white space after the name, so "</a >" ends exactly at gt and
        // passes, while "</a x>" does not.
        if (!bName || closed != open || nameEnd != gt)
            return FailAt(lt, CStdString::StdFormat("End tag '%s' does not close the element '%s'",
                                                    Slice(lt, gt + 1).GetString(), open.GetString()));
    }
    CloseCurrent();
    pos = gt + 1;
    return true;
}

bool CXmlReader::StartTag(int lt, int& pos)
{
    const int gt = FindTagEnd(lt + 1);
    if (gt < 0)
        return Fail("Missing terminator '>'!");
    CStdXmlNode node;
    int nameEnd = 0;
    if (!ReadQualifiedName(lt + 1, node.strPrefix, node.strName, nameEnd))
        return Fail("Could not find name!");
    // Checked before the node is added: with 1000 elements open the next one is refused, even if
    // it would close itself.
    if (m_depth >= CStdXmlParser::MAX_DEPTH)
    {
        m_error.Format("Elements nested deeper than %d levels (line %d)!", CStdXmlParser::MAX_DEPTH, LineOf(lt));
        return false;
    }
    node.nKind = XMLNODE_ELEMENT;
    node.SetPosition(lt + 1, nameEnd - (lt + 1));
    const int index = AddChild(node);
    if (index < 0)
        return false;
    // The element becomes current even when it closes itself, so that CloseCurrent below can undo
    // both this and the depth.
    m_current = index;
    ++m_depth;
    if (!ReadAttributes(index, nameEnd))
        return false;
    m_seenElement = true;
    // The slash must stand directly before the ">"; with white space between them the element
    // stays open.
    if (At(gt - 1) == '/')
        CloseCurrent();
    pos = gt + 1;
    return true;
}

// Reads name="value" pairs from pos until no name follows, and appends each to the node with the
// given index. The caller already knows where the tag ends, so the position reached is not handed
// back.
bool CXmlReader::ReadAttributes(int node, int pos)
{
    for (;;)
    {
        pos = SkipSpace(pos);
        if (pos >= m_n)
            return Fail("Unexpected end of file!");
        const int nameStart = pos;
        CStdXmlAttribute attribute;
        int nameEnd = 0;
        if (!ReadQualifiedName(pos, attribute.strPrefix, attribute.strName, nameEnd))
        {
            // The list is over; the rest of the tag is not looked at (but
            // by a strict reader, which allows only the tag's end there).
            if (SkipSpace(pos) >= m_n)
                return Fail("Unexpected end of file!");
            if (m_bStrict && !(At(pos) == '>' || (At(pos) == '/' && pos + 1 < m_n && At(pos + 1) == '>') ||
                               (At(pos) == '?' && pos + 1 < m_n && At(pos + 1) == '>')))
                return FailAt(pos, "Unexpected text in a tag");
            return true;
        }
        pos = SkipSpace(nameEnd);
        if (pos >= m_n)
            return Fail("Unexpected end of file!");
        if (At(pos) != '=')
        {
            m_error.Format("Missing '=' after %s%s%s!", attribute.strPrefix.GetString(),
                           attribute.strPrefix.IsEmpty() ? "" : ":", attribute.strName.GetString());
            return false;
        }
        pos = SkipSpace(pos + 1);
        if (pos >= m_n)
            return Fail("Unexpected end of file!");
        const unsigned char quote = At(pos);
        if (quote != '"' && quote != '\'')
            return Fail("Missing value!");
        // Only the same kind of quote ends the value, so "it's" may hold the single one.
        const int close = FindChar(static_cast<char>(quote), pos + 1);
        if (close < 0)
            return Fail("Missing value!");

        if (!CheckBytes(pos + 1, close))
            return false;
        attribute.nKind = 2;
        attribute.strValue = Slice(pos + 1, close);
        if (!UnescapeAt(attribute.strValue, pos + 1))
            return false;
        // Runs from the name up to but not including the closing quote: for t="x" at 0, close is 4
        // and so is the length.
        attribute.SetPosition(nameStart, close - nameStart);

        // Looked up by index for each attribute, so no pointer into the tree is held between
        // rounds. Inserting at the current size keeps the attributes in document order.
        CStdXmlNode* item = m_tree.GetXmlNode(node);
        if (item->aAttributes.GetSize() >= CStdXmlNode::CAttributeArray::ElementLimit())
            return Fail("Document too large!");
        item->InsertAttribute(attribute, item->aAttributes.GetSize());
        // Only elements change kind with their first attribute; the XML declaration stays a
        // processing node.
        if (item->nKind == XMLNODE_ELEMENT)
            item->nKind = XMLNODE_ELEMENT_ATTRIBUTES;
        pos = close + 1;
    }
}

} // namespace

CStdXmlParser::CStdXmlParser(const CStdXmlParser& other) : m_strError(other.m_strError), m_bStrict(other.m_bStrict) {}

CStdXmlParser& CStdXmlParser::operator=(const CStdXmlParser& other)
{
    // Without this test, assigning a parser to itself would empty its own tree.
    if (this != &other)
    {
        m_strError = other.m_strError;
        m_bStrict = other.m_bStrict;
        m_tree.RemoveAll();
    }
    return *this;
}

CStdXmlParser::~CStdXmlParser() = default;

// The strict setting is kept, so it holds for later parses too.
void CStdXmlParser::Clear()
{
    m_strError.Empty();
    m_tree.RemoveAll();
    m_nErrorLine = m_nErrorColumn = 0;
}

bool CStdXmlParser::ParseText(const CStdString& text)
{
    // The reader adds to m_tree directly, so the nodes and error of an earlier parse must go
    // first.
    Clear();
    CXmlReader reader(text, m_tree, m_strError, m_bStrict);
    if (reader.Run())
        return true;
    const int offset = reader.GetErrorOffset();
    // The offset is still -1 if even the document node could not be added; line and column then
    // stay 0 from Clear.
    if (offset >= 0)
    {
        const SPlace place = PlaceOf(text.View(), offset);
        m_nErrorLine = place.nLine;
        m_nErrorColumn = place.nColumn;
    }
    return false;
}

void CStdXmlParser::GetPlace(const CStdString& text, int offset, int& line, int& column)
{
    const SPlace place = PlaceOf(text.View(), offset);
    line = place.nLine;
    column = place.nColumn;
}

bool CStdXmlParser::ParseFile(const CStdPath& path)
{
    CStdTextFile file;
    if (!file.Read(path, false, false))
    {
        // Clear is not called on this path, which is what keeps the previous tree; only the error
        // and its place are replaced.
        m_strError = file.GetError();
        m_nErrorLine = m_nErrorColumn = 0;
        return false;
    }
    return ParseText(file.GetText());
}
