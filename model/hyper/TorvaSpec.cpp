// CTorvaSpec: reading the object notation language into a model and
// writing subtrees back in it.
#include "model/hyper/TorvaSpec.h"

#include "model/hyper/TorvaQuotedFormat.h"

namespace {

// The token definitions of the language. There is no token for blanks and
// no garbage token: the tokenizer leaves out what no token matches, and
// CheckUnknownTokens rejects such text unless it is blank.
const char* const OSL_TOKENS = R"(<?xml version="1.0" encoding="utf-8"?>
<tokens name="Language" language="" casesensitivity="true">
  <token name="Comments"><pattern regex="&quot;/*&quot;&amp;&quot;*/&quot;"/></token>
  <token name="Literals And Identifiers">
    <token name="t_string"><pattern regex="\&quot;([!&quot;]|&quot;\\\&quot;&quot;|&quot;\\\\&quot;)*\&quot;"/></token>
    <token name="t_ident"><pattern regex="[A-Za-z_$-]+[A-Za-z0-9_$-]*"/></token>
  </token>
  <token name="Operators And Delimiters">
    <token name="T_COMMA"><pattern regex="&quot;,&quot;"/></token>
    <token name="T_CONNECTION"><pattern regex="&quot;+&quot;"/></token>
    <token name="T_DECLARATION"><pattern regex="&quot;#&quot;"/></token>
    <token name="T_EQUAL"><pattern regex="&quot;=&quot;"/></token>
    <token name="T_GROUP_OPEN"><pattern regex="&quot;(&quot;"/></token>
    <token name="T_GROUP_CLOSE"><pattern regex="&quot;)&quot;"/></token>
    <token name="T_GT"><pattern regex="&quot;&gt;&quot;"/></token>
    <token name="T_IDENT"><pattern regex="&quot;!&quot;"/></token>
    <token name="T_LT"><pattern regex="&quot;&lt;&quot;"/></token>
    <token name="T_REF_INDIRECT"><pattern regex="&quot;^&quot;"/></token>
    <token name="T_REF_ARRAY"><pattern regex="&quot;[]&quot;"/></token>
    <token name="T_REF_MULTIPLE"><pattern regex="&quot;...&quot;"/></token>
    <token name="T_REFERENCE"><pattern regex="&quot;&amp;&quot;"/></token>
    <token name="T_SCOPE"><pattern regex="&quot;:&quot;"/></token>
    <token name="T_SUB"><pattern regex="&quot;::&quot;"/></token>
  </token>
</tokens>
)";

// The grammar: a comma-separated list of trees; the actions label the nodes
// with the spec model's vocabulary ("type" always before "sub-type").
const char* const OSL_GRAMMAR = R"(
root
    :
    | object_trees {osl(0)}
    ;
object_trees
    : object_tree
    | object_trees T_COMMA object_tree {0, 2}
    ;
object_tree
    : object_spec {object(0)}
    | object_spec T_GROUP_OPEN object_trees T_GROUP_CLOSE {object(0, 2)}
    ;
object_spec
    : object_symbol {type=(def), 0}
    | object_symbol T_SCOPE {type=(def), 0, property=(scope)}
    | T_DECLARATION object_symbol {type=(def), 1, property=(decl)}
    | T_DECLARATION object_symbol T_SCOPE {type=(def), 1, property=(decl), property=(scope)}
    | object_symbol T_CONNECTION {type=(con), 0}
    | object_symbol T_REFERENCE T_LT object_value T_GT {type=(ref), 3, 0}
    | object_symbol T_REFERENCE ref_type T_LT object_value T_GT {type=(ref), 2, 0, 4}
    | object_symbol T_REFERENCE ref_type_struct {type=(ref), 2, 0}
    | object_symbol T_EQUAL T_LT object_value T_GT {type=(value), 0, 3}
    | object_symbol T_EQUAL T_IDENT T_LT object_value T_GT {type=(value), sub-type=(ident), 0, 4}
    ;
ref_type
    : T_REF_INDIRECT {sub-type=(indirect)}
    ;
ref_type_struct
    : T_LT {sub-type=(right-in-left)}
    | T_GT {sub-type=(left-in-right)}
    | T_REF_ARRAY {sub-type=(array)}
    | T_REF_MULTIPLE {sub-type=(multiple)}
    ;
object_symbol
    : t_ident {name=(0)}
    | t_ident T_SUB t_ident {name=(0), sub-name=(2)}
    | T_SUB t_ident {sub-name=(1)}
    ;
object_value
    : t_string {value=(0)}
    ;
)";

} // namespace

// Leaves the spec empty and its parser unbuilt. ReadText answers "No parser!" until CreateParser
// has run here or a spec with a built parser was copied in.
CTorvaSpec::CTorvaSpec()
{
    Clear();
}

// A member added to the class must be added here and in operator=, or a copy gets it
// default-constructed. With m_parser left out, a copy of a built spec could read nothing.
CTorvaSpec::CTorvaSpec(const CTorvaSpec& other)
    : CTorvaModel(other), m_strMessage(other.m_strMessage), m_parser(other.m_parser), m_parseTree(other.m_parseTree)
{
}

CTorvaSpec& CTorvaSpec::operator=(const CTorvaSpec& other)
{
    if (this != &other)
    {
        CTorvaModel::operator=(other);
        m_strMessage = other.m_strMessage;
        m_parser = other.m_parser;
        m_parseTree = other.m_parseTree;
    }
    return *this;
}

CTorvaSpec::~CTorvaSpec() = default;

// The message goes together with the model, so a method that fails has to call this first and set
// m_strMessage afterwards, as CreateParser and InsertObjectsF do.
void CTorvaSpec::Clear()
{
    CTorvaModel::Clear();
    m_strMessage.Empty();
    m_parseTree = CRumaParseTree();
}

// The order is the numbering: "osl" at position 0 is SYM_OSL and "value" at 7 is SYM_VALUE. A name
// put in between shifts those behind it, and the enum and the switch in InsertObject must follow.
// The same words stand in the grammar's actions.
void CTorvaSpec::GetSymbolNames(CStringArray& names) const
{
    for (const char* s : {"osl", "object", "type", "sub-type", "property", "name", "sub-name", "value"})
        names.Add(CStdString(s));
}

// These are the words the grammar's actions write in parentheses. InsertObject compares them as
// text, so a word renamed here must be renamed in the grammar and there too; their order matters
// to neither.
void CTorvaSpec::GetValueNames(CStringArray& names) const
{
    for (const char* s : {"def", "con", "ref", "value", "indirect", "right-in-left", "left-in-right", "array",
                          "multiple", "ident", "decl", "scope"})
        names.Add(CStdString(s));
}

CStdString CTorvaSpec::GetTokenText()
{
    return CStdString(OSL_TOKENS);
}

CStdString CTorvaSpec::GetGrammarText()
{
    return CStdString(OSL_GRAMMAR);
}

bool CTorvaSpec::CreateParser()
{
    Clear();
    if (!m_parser.Create(GetTokenText(), GetGrammarText(), ACTION_MODE_EXPLICIT, false))
    {
        m_strMessage = m_parser.GetMessage();
        return false;
    }
    return true;
}

// Counterpart of the Unescape call in InsertObject: what is escaped here when a subtree is written
// is undone there when the text is read back.
CStdString CTorvaSpec::QuoteValue(const CStdString& text)
{
    return TorvaQuoteString(text);
}

// Steps 1 to 5 of a read: parse, check the tokens, build the spec model.
bool CTorvaSpec::ReadText(const CStdString& text)
{
    // Emptied before anything can fail, so that a refused text does not leave the objects of the
    // text before it to be replayed.
    Clear();
    if (!HasParser())
    {
        m_strMessage = "No parser!";
        return false;
    }
    if (!m_parser.Parse(text))
    {
        m_strMessage = m_parser.GetMessage();
        return false;
    }
    // Must follow Parse, whose token stream it examines. A successful parse is not enough: in "a,
    // ?b" the tokenizer leaves out the question mark and the grammar sees a correct "a, b". The
    // reason is already in m_strMessage when this returns false.
    if (!CheckUnknownTokens(text))
        return false;
    // The build clears this model, parse tree included: build from a local
    // tree, keep it afterwards.
    CRumaParseTree tree;
    m_parser.GetParseTree(tree);
    CreateFromParser(tree, -1, "osl", true);
    m_parseTree = tree;
    return true;
}

bool CTorvaSpec::ParseText(const CStdString& text)
{
    return ReadText(text);
}

// Looks at the gaps between neighbouring tokens of the last Parse, so text must be the one parsed
// then. In "a ?, b" the token "a" ends at 1 and the comma starts at 3; the gap " ?" trims to "?"
// and is reported, while the blank before "b" trims to nothing.
bool CTorvaSpec::CheckUnknownTokens(const CStdString& text)
{
    m_strMessage.Empty();
    CStdString unknown;
    const CRumaTokenStream& tokens = m_parser.GetTokenizer().GetTokenStream();
    int cursor = 0;
    const int count = tokens.GetCount();
    for (int i = 0; i <= count; ++i)
    {
        // The round with i == count has no token and takes the end of the text as its stop, which
        // catches a stretch behind the last token. With no tokens at all, that round covers the
        // whole text.
        const int stop = i < count ? tokens.GetAt(i).iOffset : text.GetLength();
        if (stop > cursor)
        {
            CStdString stretch = text.Mid(cursor, stop - cursor);
            stretch.TrimChars(" \t\r\n");
            if (!stretch.IsEmpty())
                unknown += "'" + stretch + "'\n";
        }
        if (i < count)
            cursor = tokens.GetAt(i).iOffset + tokens.GetAt(i).nLength;
    }
    if (unknown.IsEmpty())
        return true;
    m_strMessage = "Unknown tokens:\n" + unknown;
    return false;
}

// Works in three stages: read the text into this spec, replay its trees into the target, then tie
// identifier values to their parents. The refusals before the replay leave the target untouched; a
// failure during the replay does not take back what was already made.
int CTorvaSpec::InsertObjects(CTorvaModel& target, const CStdString& text, int parent, int position)
{
    if (!ReadText(text))
        return -1;
    if (GetSymbolId(GetRoot()) != SYM_OSL)
    {
        m_strMessage = "Internal: osl object expected!";
        return -1;
    }
    // Where nothing can be created, say so instead of naming an object
    // that was there before.
    if (parent == -1 && target.GetRoot() != -1)
    {
        m_strMessage.Format("Target model has a root object (%d) already: nothing inserted!", target.GetRoot());
        return -1;
    }
    // Tested before the replay, because InsertObject does not treat a slot that could not be made
    // as an error and would report success without creating anything.
    if (parent != -1 && (!target.IsValidObjectId(parent) || target.GetObjectConst(parent).IsUnused()))
    {
        m_strMessage.Format("Parent object %d is not in use: nothing inserted!", parent);
        return -1;
    }
    // Has to be counted before the replay adds to it. With 3 sub-objects and the text "a, b",
    // position 1 gives first = 1 and the trees end up at 1 and 2; position -1 or 7 gives first = 3
    // and they end up at 3 and 4.
    const int countBefore = parent == -1 ? 0 : target.GetChildCount(parent);
    // Where the first tree lands: a position past the end (or a negative
    // one) appends, so the first tree is then the old count's sub-object.
    const int first = position < 0 || position > countBefore ? countBefore : position;
    const int inserted = ReplayInto(target, parent, position);
    if (inserted < 0)
        return -1;
    int result = -1;
    if (parent == -1)
        result = target.GetRoot();
    else
        result = target.GetObjectConst(parent).GetSubObject(first);
    // A parent gets its kind and marks only after its sub-objects were made,
    // so identifier values are tied to their parents now, in every tree
    // inserted (not only the first).
    const int trees = inserted;
    for (int t = 0; t < trees; ++t)
    {
        // Without a parent just the first tree can have become the root; the later ones found the
        // root taken and made nothing, so they yield -1 and are skipped.
        const int top =
            parent == -1 ? (t == 0 ? target.GetRoot() : -1) : target.GetObjectConst(parent).GetSubObject(first + t);
        if (top == -1)
            continue;
        CIntArray ids;
        target.GetSubtreeObjects(top, TORVA_ORDER_PRE, ids, true);
        for (int id : ids)
        {
            const CTorvaObject& o = target.GetObjectConst(id);
            if (!o.IsIdentifierValue())
                continue;
            // In a(b=!<"x">) the object b is the identifier value and a is its parent, which
            // receives b's id and value id. A top-level tree that is itself an identifier value
            // marks the parent it was inserted under. If two share a parent, the one visited later
            // replaces the first. A root has no parent to mark.
            const int up = o.GetParentId();
            if (!target.IsValidObjectId(up))
                continue;
            CTorvaObject& p = target.GetObject(up);
            p.SetIdentifierId(id);
            target.GetValueTable().SetObjectValue(p, o.GetValueId());
        }
    }
    return result;
}

// Fills the format first and then goes the way of InsertObjects, so position, result and failures
// are the same. A refused argument ends the call before the target is touched.
int CTorvaSpec::InsertObjectsF(CTorvaModel& target, int parent, int position, const char* format, ...)
{
    CStdString text;
    CStdString error;
    va_list args;
    va_start(args, format);
    const bool ok = TorvaFormatQuoted(text, error, format, args);
    va_end(args);
    if (!ok)
    {
        // Drops the model of an earlier text, as a failed ReadText would. The error is assigned
        // after it because Clear empties the message.
        Clear();
        m_strMessage = error;
        return -1;
    }
    return InsertObjects(target, text, parent, position);
}

// Replays what the last successful ParseText left in this spec. The spec's objects are just read,
// so one parsed text can be replayed into several targets. True means the replay ran to its end,
// not that objects were made: a slot the target refuses is passed over.
bool CTorvaSpec::InsertChildren(CTorvaModel& target, int parent, int position)
{
    return ReplayInto(target, parent, position) >= 0;
}

// Replays every top-level object of the spec; returns how many trees were
// replayed, -1 at the first failure (earlier trees stay in the target).
int CTorvaSpec::ReplayInto(CTorvaModel& target, int parent, int position)
{
    const CTorvaObject& root = GetObjectConst(GetRoot());
    if (GetRoot() == -1 || root.GetSymbolId() != SYM_OSL)
    {
        m_strMessage = "Internal: osl object expected!";
        return -1;
    }
    const int n = root.GetSubObjectCount();
    for (int i = 0; i < n; ++i)
    {
        // Moves one place on per tree to keep the order of the text: "a, b" at position 2 goes to
        // 2 and 3. A negative position must stay -1, since -1 + 1 would put the second tree at the
        // front instead of the end.
        const int at = position < 0 ? -1 : position + i;
        if (!InsertObject(target, parent, GetObjectConst(GetRoot()).GetSubObject(i), at))
            return -1;
    }
    return n;
}

// Makes the object's slot first, so that nested objects have a parent to go under, then gathers
// the labels below specObject in local variables and applies them once the loop is done. The
// parent therefore still lacks its kind and value while its sub-objects are built, which is why
// InsertObjects ties identifiers afterwards.
bool CTorvaSpec::InsertObject(CTorvaModel& target, int parent, int specObject, int position)
{
    if (GetSymbolId(specObject) != SYM_OBJECT)
    {
        m_strMessage = "Internal: symbol object expected!";
        return false;
    }
    // A second tree for a target that has its root already makes nothing,
    // nor do its nested objects (they find no parent).
    const int made = target.NewObjectSlot(parent, position);
    int kind = TORVA_KIND_DEFINITION;
    int subKind = TORVA_SUB_DEFINITION;
    bool bDeclaration = false;
    bool bScope = false;
    CStdString name;
    CStdString subname;
    CStdString value;
    const CIntArray subs = GetObjectConst(specObject).GetSubObjects();
    for (int sub : subs)
    {
        const CStdString text = GetValueText(sub);
        switch (GetSymbolId(sub))
        {
        // Nested trees are appended under the new object, which gives them the order they have in
        // the text.
        case SYM_OBJECT:
            if (!InsertObject(target, made, sub, -1))
                return false;
            break;
        // Sets the sub-kind too, as the default for specs without a "sub-type". For a&[] this
        // gives TORVA_SUB_REFERENCE, and the "array" label that follows turns it into
        // TORVA_SUB_ARRAY. In the opposite order the default would overwrite the refinement.
        case SYM_TYPE:
            if (text == "def")
                kind = TORVA_KIND_DEFINITION, subKind = TORVA_SUB_DEFINITION;
            else if (text == "con")
                kind = TORVA_KIND_CONNECTION, subKind = TORVA_SUB_CONNECTION;
            else if (text == "ref")
                kind = TORVA_KIND_REFERENCE, subKind = TORVA_SUB_REFERENCE;
            else if (text == "value")
                kind = TORVA_KIND_VALUE, subKind = TORVA_SUB_VALUE;
            break;
        case SYM_SUB_TYPE:
            if (text == "indirect")
                subKind = TORVA_SUB_INDIRECT;
            else if (text == "right-in-left")
                subKind = TORVA_SUB_RIGHT_IN_LEFT;
            else if (text == "left-in-right")
                subKind = TORVA_SUB_LEFT_IN_RIGHT;
            else if (text == "array")
                subKind = TORVA_SUB_ARRAY;
            else if (text == "multiple")
                subKind = TORVA_SUB_MULTIPLE;
            else if (text == "ident")
                subKind = TORVA_SUB_IDENTIFIER;
            break;
        // Can occur twice for one object: "#a:" carries both "decl" and "scope", hence two
        // separate flags.
        case SYM_PROPERTY:
            if (text == "decl")
                bDeclaration = true;
            else if (text == "scope")
                bScope = true;
            break;
        case SYM_NAME:
            name = text;
            break;
        case SYM_SUB_NAME:
            subname = text;
            break;
        case SYM_VALUE:
            value = text;
            value.Unescape();
            break;
        default:
            m_strMessage = "Internal: unknown symbol code!";
            return false;
        }
    }
    // No slot means the target already had a root. The nested calls above then got -1 as parent
    // and made nothing either, and the result is still true.
    if (made != -1)
    {
        CTorvaObject& o = target.GetObject(made);
        o.SetKind(kind);
        o.SetSubKind(subKind);
        o.SetDeclaration(bDeclaration);
        o.SetScope(bScope);
        target.SetSymbolByName(made, name, subname);
        target.SetValueText(made, value);
    }
    return true;
}

// Writes the head, then the sub-objects in parentheses by recursion. The returned text has no line
// end of its own; the calling level adds the comma and line end. With heads a, b+ and c+, indent
// -1 gives "a(b+, c+)", while indent 0 puts b+ and c+ on lines of their own with three blanks in
// front and the closing parenthesis below them.
CStdString CTorvaSpec::FormatObject(const CTorvaModel& model, int object, int indent)
{
    const bool bLines = indent >= 0;
    const CStdString prefix = bLines ? CStdString(' ', 3 * indent) : CStdString();
    const char* const lineEnd = bLines ? "\n" : "";
    // Keeps -1 as it is, because adding 1 would make it 0 and switch the sub-objects to line
    // output.
    const int subIndent = bLines ? indent + 1 : -1;
    const CTorvaObject& o = model.GetObjectConst(object);
    CStdString head;
    head.Format("%s%s%s", o.GetDeclarationMark().GetString(), model.GetSymbolText(object).GetString(),
                o.GetNotation().GetString());
    const int n = o.GetSubObjectCount();
    // The grammar demands a string after "=", so a value gets one even when its text is empty. A
    // reference that has sub-objects is a compound one, whose notation takes no string.
    if ((o.IsReference() && n == 0) || o.IsValue())
        head += "<" + QuoteValue(model.GetValueText(object)) + ">";
    CStdString text = prefix + head;
    if (n > 0)
    {
        text += "(";
        text += lineEnd;
        for (int i = 0; i < n; ++i)
        {
            text += FormatObject(model, o.GetSubObject(i), subIndent);
            if (i + 1 < n)
                text += ", ";
            text += lineEnd;
        }
        text += prefix + ")";
    }
    return text;
}
