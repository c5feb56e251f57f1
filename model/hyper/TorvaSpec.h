// CTorvaSpec: the object notation language ("osl").
//
// A compact text notation for trees of model objects. Conversion rules and
// model builders write whole subtrees of a target model as such texts; this
// class reads a text and replays the objects it describes into the target,
// and writes any subtree back in the same notation.
//
//   text    := tree { "," tree }
//   tree    := spec [ "(" text ")" ]
//   spec    := ["#"] symbol [":"]            definition (declaration, scope)
//            | symbol "+"                    connection
//            | symbol "&" ["^"] "<" str ">"  normal / indirect reference
//            | symbol "&" ("<" | ">" | "[]" | "...")   compound reference
//            | symbol "=" ["!"] "<" str ">"  normal / identifier value
//   symbol  := name | name "::" sub-name | "::" sub-name
//
// The class is itself a model: a text is parsed with the class's own parser
// (built from the token definition and grammar held in the program, see
// GetTokenText and GetGrammarText), the parse tree becomes a small model of
// "osl", "object", "type", "name" ... objects in the spec, and that model is
// replayed into the target object by object. A copy carries the built
// parser, so one master instance is built once and copied to every user.
//
// Texts made from names of a source must put those names through QuoteValue
// (inside "<" ">") or InsertObjectsF's own escaping, so that a name can never
// change the shape of the tree.
#pragma once

#include "base/StdString.h"
#include "model/kernel/TorvaModel.h"
#include "parser/RumaParseTree.h"
#include "parser/RumaParser.h"

#include <cstdarg>

class CTorvaSpec : public CTorvaModel
{
public:
    // Symbol ids of the spec model (positions in GetSymbolNames).
    enum : int
    {
        SYM_OSL = 0,
        SYM_OBJECT = 1,
        SYM_TYPE = 2,
        SYM_SUB_TYPE = 3,
        SYM_PROPERTY = 4,
        SYM_NAME = 5,
        SYM_SUB_NAME = 6,
        SYM_VALUE = 7
    };

    CTorvaSpec();
    CTorvaSpec(const CTorvaSpec& other);
    CTorvaSpec& operator=(const CTorvaSpec& other);
    ~CTorvaSpec() override;

    // CTorvaModel::Clear, message and parse tree emptied; the parser stays.
    void Clear() override;
    void GetSymbolNames(CStringArray& names) const override;
    void GetValueNames(CStringArray& names) const override;
    CTorvaModel* CreateModel() const override { return new CTorvaSpec(); }
    CTorvaModel* Clone() const override { return new CTorvaSpec(*this); }

    // Clear, then the parser from the two texts held in the program.
    bool CreateParser();
    bool HasParser() const noexcept { return !m_parser.IsEmpty(); }
    CStdString GetMessage() const { return m_strMessage; }
    CRumaParseTree GetParseTree() const { return m_parseTree; }
    static CStdString GetTokenText();
    static CStdString GetGrammarText();

    // Reads the text into this spec model (no target involved).
    bool ParseText(const CStdString& text);
    // Reads the text and inserts its trees under the parent of the target at
    // the position (-1 appends; parent -1 makes the first tree the root of
    // an empty target). Returns the first inserted top-level object, or -1
    // with the reason in GetMessage: also when nothing could be inserted (a
    // target that has a root already, a parent that is not in use).
    int InsertObjects(CTorvaModel& target, const CStdString& text, int parent, int position);
    // The same for a text made from a format; every "%s" argument that
    // stands inside a double-quoted string of the format is escaped, and
    // one that stands outside must be a plain symbol (else -1).
    int InsertObjectsF(CTorvaModel& target, int parent, int position, const char* format, ...);
    // Replays the objects this spec holds (no result id, no identifier repair).
    bool InsertChildren(CTorvaModel& target, int parent, int position);
    // False with "Unknown tokens:\n" and one "'stretch'\n" per stretch of
    // the text that no token covers and that is not blank.
    bool CheckUnknownTokens(const CStdString& text);

    // The object with its subtree in the notation: indent >= 0 one object
    // per line, three blanks per level; -1 all on one line.
    static CStdString FormatObject(const CTorvaModel& model, int object, int indent);
    // A value text as the string token of the notation: double quotes
    // around it, backslash and double quote (and control characters)
    // escaped. Reading it back gives the text unchanged.
    static CStdString QuoteValue(const CStdString& text);

private:
    int ReplayInto(CTorvaModel& target, int parent, int position);
    bool InsertObject(CTorvaModel& target, int parent, int specObject, int position);
    bool ReadText(const CStdString& text);

    CStdString m_strMessage;
    CRumaParser m_parser;
    CRumaParseTree m_parseTree;
};
