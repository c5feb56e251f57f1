// CStdXmlParser: the program's XML reader.
//
// Reads a practical subset of XML into a CStdXmlTree whose root is a document
// node named "root". It is forgiving where the program's files need it: end
// tags are not matched against start tags, content inside a tag after the
// attributes is skipped, and elements still open at the end are accepted.
// It stops at the first error and keeps its message (GetError). Entity and
// character references in texts and attribute values are resolved once;
// a character reference to a character that Windows-1252 cannot hold is an
// error. Elements nest at most MAX_DEPTH levels, so that no document can
// drive the reader or the code that walks its tree out of bounds.
//
// A strict parser (SetStrict) reads only well-formed documents: an end tag
// must close the element that is open, every element must be closed, a tag
// holds nothing after its attributes but its end, and no text or attribute
// value holds a control byte other than tab, line feed and carriage
// return. Its errors name the line and column where the document breaks
// the rule.
#pragma once

#include "base/StdString.h"
#include "base/StdXml.h"

class CStdPath;

class CStdXmlParser
{
public:
    static constexpr int MAX_DEPTH = 1000;

    CStdXmlParser() = default;
    // A copy takes the error text only; its tree is empty.
    CStdXmlParser(const CStdXmlParser& other);
    CStdXmlParser& operator=(const CStdXmlParser& other);
    virtual ~CStdXmlParser();

    // Reads the file (text mode, byte-order marks refused) and parses it. A
    // file that cannot be read leaves the previous tree in place; the error
    // text is then the text file's message.
    bool ParseFile(const CStdPath& path);
    // Parses the text; on failure the tree holds what was read before the error.
    bool ParseText(const CStdString& text);

    CStdString GetError() const { return m_strError; }
    void SetStrict(bool bStrict) noexcept { m_bStrict = bStrict; }
    bool IsStrict() const noexcept { return m_bStrict; }
    // Where the text's error lies: the line (from 1) and the column (from 1)
    // of the construct that failed (the tag, the text or the end of the
    // text); 0 for both when the error has no place in the text (a file
    // that cannot be read) or there is none.
    int GetErrorLine() const noexcept { return m_nErrorLine; }
    int GetErrorColumn() const noexcept { return m_nErrorColumn; }
    void GetTree(CStdXmlTree& tree) const { tree = m_tree; }
    // The line and column (each from 1) of the offset in the text, as the
    // error messages count them: where a caller places a node it refuses.
    static void GetPlace(const CStdString& text, int offset, int& line, int& column);
    void Clear();

private:
    CStdString m_strError;
    CStdXmlTree m_tree;
    bool m_bStrict = false;
    int m_nErrorLine = 0;
    int m_nErrorColumn = 0;
};
