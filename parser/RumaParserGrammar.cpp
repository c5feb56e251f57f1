// Grammars: BNF files with their include lines, the grammar reader with its
// error messages, the compiler of action blocks and the texts of the BNF and
// action languages held in the program.
#include "parser/RumaParser.h"

#include "base/StdTextFile.h"
#include "parser/RumaGrammarTree.h"

#include <climits>
#include <functional>
#include <vector>

namespace {

// ---- texts held in the program --------------------------------------------------------

// Token definitions of a BNF grammar. The token ids follow the order:
// 1 Comment, 2 t_symbol, 3 t_symbol_start, 4 T_BEGINRULE, 5 T_ENDRULE,
// 6 T_OR, 7 t_action, 8 t_whitespace, 9 t_punctuator.
const char* const kBnfTokens = R"(<?xml version="1.0" encoding="utf-8"?>
<tokens name="bnf" language="bnf" casesensitivity="%s">
   <token name="Comment" type="comment">
      <pattern regex='"/*"&amp;&amp;"*/"'/>
      <pattern regex='"//".*'/>
      <pattern regex='^#(end)?region&amp;$'/>
   </token>
   <token name="t_symbol"><pattern regex='[A-Za-z0-9_-]+'/></token>
   <token name="t_symbol_start"><pattern regex='^^#'/></token>
   <token name="T_BEGINRULE"><pattern regex='\:'/></token>
   <token name="T_ENDRULE"><pattern regex=';'/></token>
   <token name="T_OR"><pattern regex='\|'/></token>
   <token name="t_action"><pattern regex='\{&amp;&amp;\}'/></token>
   <token name="t_whitespace"><pattern regex='[ \t]+'/></token>
   <token name="t_punctuator"><pattern regex='.'/></token>
</tokens>
)";

// Token definitions that find the first identifier of a grammar, the
// symbol its start rule derives. Action blocks and "#region" lines are
// passed over like comments and strings, so that an action written before
// the first rule or a region line at the top does not become the start
// symbol.
const char* const kStartSymbolTokens = R"(<?xml version="1.0" encoding="utf-8"?>
<tokens name="bnf" language="bnf" casesensitivity="false">
   <token name="Comment" type="comment">
      <pattern regex='"//"&amp;$'/>
      <pattern regex='"/*"&amp;&amp;"*/"'/>
      <pattern regex='^#(end)?region&amp;$'/>
   </token>
   <token name="String" type="literal"><pattern regex='"\""&amp;&amp;"\""'/></token>
   <token name="Action" type="literal"><pattern regex='\{&amp;&amp;\}'/></token>
   <token name="Identifier" type="identifier"><pattern regex='[A-Za-z0-9_-]+'/></token>
</tokens>
)";

// Token definitions of the action language. T_META_RHS and T_LINK share
// the pattern ">"; the earlier T_META_RHS always wins, so the grammar
// below writes link directives with T_META_RHS.
const char* const kActionTokens = R"(<?xml version="1.0" encoding="utf-8"?>
<tokens name="Action" language="Action" casesensitivity="%s">
   <token name="Comment" type="comment"><pattern regex='"/*"&amp;&amp;"*/"'/></token>
   <token name="t_number"><pattern regex='[0-9]+'/></token>
   <token name="StringContainer">
      <pattern regex='\"&amp;\"'>
         <token name="t_string"><pattern regex='[!\"]+'/></token>
      </pattern>
   </token>
   <token name="t_ident"><pattern regex='[A-Za-z_][A-Za-z0-9_-]*'/></token>
   <token name="Operators">
      <token name="T_CON"><pattern regex='\+'/></token>
      <token name="T_DECL"><pattern regex='\#'/></token>
      <token name="T_DEFAULT"><pattern regex='\?'/></token>
      <token name="T_META_LHS"><pattern regex='\&lt;'/></token>
      <token name="T_META_RHS"><pattern regex='\&gt;'/></token>
      <token name="T_REF"><pattern regex='\&amp;'/></token>
      <token name="T_REF_ARRAY"><pattern regex='\&amp;\[\]'/></token>
      <token name="T_REF_INDIRECT"><pattern regex='\&amp;\^'/></token>
      <token name="T_REF_LR"><pattern regex='\&amp;\&gt;'/></token>
      <token name="T_REF_MUL"><pattern regex='"&amp;..."'/></token>
      <token name="T_REF_OPT"><pattern regex='\&amp;\?'/></token>
      <token name="T_REF_RL"><pattern regex='\&amp;\&lt;'/></token>
      <token name="T_REF_VAL"><pattern regex='\&amp;\='/></token>
      <token name="T_SCOPE"><pattern regex='\:'/></token>
      <token name="T_SUBNAME"><pattern regex='\:\:'/></token>
      <token name="T_TYPE_REF"><pattern regex='\$\&amp;'/></token>
      <token name="T_VALUE"><pattern regex='\='/></token>
      <token name="T_VALUE_DEF"><pattern regex='\=\?'/></token>
      <token name="T_VALUE_ID"><pattern regex='\=\!'/></token>
      <token name="T_CHILD"><pattern regex='\.'/></token>
      <token name="T_FIND"><pattern regex='\@'/></token>
      <token name="T_LINK"><pattern regex='\&gt;'/></token>
   </token>
   <token name="Delimiters">
      <token name="T_OPENGROUP"><pattern regex='\('/></token>
      <token name="T_CLOSEGROUP"><pattern regex='\)'/></token>
      <token name="T_OPENLOOP"><pattern regex='\['/></token>
      <token name="T_CLOSELOOP"><pattern regex='\]'/></token>
      <token name="T_COMMA"><pattern regex='\,'/></token>
      <token name="T_SEMICOLON"><pattern regex=';'/></token>
   </token>
   <token name="Others">
      <token name="T_WILDCARD"><pattern regex='\*'/></token>
      <token name="T_PARAMETER"><pattern regex='\$'/></token>
   </token>
   <token name="t_whitespace"><pattern regex='[ \t]+'/></token>
   <token name="t_punctuator"><pattern regex='.'/></token>
</tokens>
)";

// The action grammar; its first rule's left side is the start symbol.
// Link directives use T_META_RHS (see above), and "name=?" written without
// a blank (one T_VALUE_DEF token) means the same as "name= ?".
const char* const kActionGrammar = R"(
action-block : | tree-list | directive-seq | tree-list T_SEMICOLON directive-seq ;
arg-list : tree-list | tree-list T_SEMICOLON arg-list ;
tree-list : tree | join-tree ;
join-tree : tree T_COMMA tree-list ;
tree : single-tree | loop-tree ;
loop-tree : T_OPENLOOP tree-list T_CLOSELOOP | T_OPENLOOP tree-list T_SEMICOLON arg-list T_CLOSELOOP ;
single-tree : compound-tree | node-tree ;
node-tree : compound-tree group ;
compound-tree : elementary-tree | child-tree | find-tree ;
child-tree : tree T_CHILD child-arg ;
find-tree : tree T_FIND find-arg | tree T_FIND T_OPENGROUP find-arg-list T_CLOSEGROUP ;
elementary-tree : leaf-symbol-index | leaf-node-name | leaf-parm | group ;
group : T_OPENGROUP tree-list T_CLOSEGROUP ;
child-arg : leaf-node-index | leaf-wildcard ;
find-arg-list : find-arg | find-arg T_SEMICOLON find-arg-list ;
find-arg : leaf-node-name ;
directive-seq : directive | directive T_SEMICOLON directive-seq ;
directive : link-directive ;
link-directive : compound-tree T_META_RHS link-arg ;
link-arg : leaf-token-name ;
leaf-symbol-index : t_number ;
leaf-node-index : t_number ;
leaf-node-name : identifier | t_string ;
leaf-token-name : t_ident | t_string ;
leaf-wildcard : T_WILDCARD ;
leaf-parm : T_PARAMETER t_number ;
identifier : ident_meta ;
ident_meta : ident_basic | T_META_LHS ident_basic T_META_RHS ;
ident_basic : ident_definition | ident_connection | ident_reference | ident_value ;
ident_definition : symbol | symbol T_DEFAULT | symbol T_SCOPE | T_DECL symbol | T_DECL symbol T_DEFAULT
                 | T_DECL symbol T_SCOPE ;
ident_connection : symbol T_CON ;
ident_reference : symbol T_REF | symbol T_REF_ARRAY | symbol T_REF_INDIRECT | symbol T_REF_LR | symbol T_REF_MUL
                | symbol T_REF_OPT | symbol T_REF_RL | symbol T_REF_VAL | symbol T_TYPE_REF ;
ident_value : symbol T_VALUE | symbol T_VALUE_ID | symbol T_VALUE T_DEFAULT | symbol T_VALUE_ID T_DEFAULT
            | T_PARAMETER symbol T_VALUE | symbol T_VALUE_DEF ;
symbol : t_ident | t_ident T_SUBNAME | t_ident T_SUBNAME t_ident | T_SUBNAME t_ident ;
)";

// Ids of the BNF tokens, looked up by name in the definitions.
struct SBnfIds
{
    // An id whose name does not occur in the definitions stays at -1.
    int comment = -1;
    int symbol = -1;
    int start = -1;
    int begin = -1;
    int end = -1;
    int orBar = -1;
    int action = -1;
    int whitespace = -1;
    int punctuator = -1;

    // Ids are matched by name, so inserting a token into kBnfTokens cannot shift the reader's
    // comparisons. Renaming one there without the same change here leaves its field at -1, and the
    // reader no longer recognises that token.
    explicit SBnfIds(const CRumaTokenizer& tokens)
    {
        const CRumaTokenDefTree& defs = tokens.GetDefinitions();
        for (int id = 0; id < defs.GetTokenCount(); ++id)
        {
            const CStdString name = defs.GetTokenName(id);
            if (name == "Comment")
                comment = id;
            else if (name == "t_symbol")
                symbol = id;
            else if (name == "t_symbol_start")
                start = id;
            else if (name == "T_BEGINRULE")
                begin = id;
            else if (name == "T_ENDRULE")
                end = id;
            else if (name == "T_OR")
                orBar = id;
            else if (name == "t_action")
                action = id;
            else if (name == "t_whitespace")
                whitespace = id;
            else if (name == "t_punctuator")
                punctuator = id;
        }
    }

    // The start token counts as a symbol because AddStartRule writes "#" as the left side of the
    // rule it puts in front of the grammar.
    bool IsSymbol(int id) const { return id == symbol || id == start; }
    bool IsSignificant(int id) const
    {
        // Comments and whitespace are left out, so the rule reader steps over them. The punctuator
        // is kept in on purpose: a stray character must reach the reader and be refused there
        // instead of vanishing silently.
        return id == symbol || id == start || id == begin || id == end || id == orBar || id == action ||
               id == punctuator;
    }
};

// Every position of names that holds the text (through the sorted index).
void FindAll(const CStdStringArrayEx& names, const CStdString& text, CStdArray<int>& out)
{
    // FindSorted may land on any one of several equal entries, so the run is widened to both sides
    // from there. With the sorted names a, b, b, c and a hit at 2, lo becomes 1 and hi stays 2,
    // and out receives two positions. These are translated back to positions in the unsorted
    // array, which callers use as token ids. A text that is not found leaves out empty.
    out.RemoveAll();
    const int r = names.FindSorted(text);
    if (r < 0)
        return;
    int lo = r;
    while (lo > 0 && names.GetSortedAt(lo - 1) == text)
        --lo;
    int hi = r;
    while (hi + 1 < names.GetSize() && names.GetSortedAt(hi + 1) == text)
        ++hi;
    for (int i = lo; i <= hi; ++i)
        out.Add(names.GetSortedPosition(i));
}

// The number at the start of a text (decimal), clamped to int.
int LeadingNumber(const CStdString& text)
{
    // The early return keeps value at or below INT_MAX before each multiplication, so the step
    // cannot overflow a long long however many digits follow. "12ab" gives 12, and a text that
    // does not start with a digit gives 0.
    long long value = 0;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        const char c = text[i];
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        if (value > INT_MAX)
            return INT_MAX;
    }
    return static_cast<int>(value);
}

// All leaf texts of a node's subtree, joined without separators.
CStdString LeafTexts(const CRumaParseTree& tree, int node)
{
    // A node that is not in the tree gives an empty text, and a leaf gives its own name. For an
    // inner node the pre-order walk meets the leaves from left to right, so the subtree for "<",
    // "stmt", ">" gives "<stmt>", and blanks written between the tokens in the action do not
    // appear.
    if (!tree.IsNode(node))
        return CStdString();
    if (tree.FirstChild(node) == -1)
        return tree.GetNodeName(node);
    CStdString text;
    CStdArray<int> nodes;
    tree.CollectNodes(nodes, TREE_PRE_ORDER, node);
    for (const int n : nodes)
        if (tree.FirstChild(n) == -1)
            text += tree.GetNodeName(n);
    return text;
}

bool IsTokenLeaf(const CRumaParseTree& tree, int node)
{
    // An item without a name index (-1) is taken as a token, not as a derived symbol. A node that
    // GetItem cannot deliver gives false, so a caller that walks the tree has to check separately
    // that the node exists.
    CRumaParseTreeNode item;
    return tree.GetItem(item, node) && item.iName == -1;
}

} // namespace

// ---- texts ----------------------------------------------------------------------------------

CStdString CRumaParser::GetBnfTokenText(bool bCase)
{
    // The text is a printf format whose single "%s" takes the case setting. A literal percent sign
    // added to the token definitions would have to be doubled.
    return CStdString::StdFormat(kBnfTokens, bCase ? "true" : "false");
}

// Unlike the other two token texts, this one has no "%s" and is handed out as it stands. Its case
// setting is fixed, and the identifier pattern lists both letter ranges itself.
CStdString CRumaParser::GetStartSymbolTokenText()
{
    return CStdString(kStartSymbolTokens);
}

// Filled in like the BNF tokens, so the same care with percent signs applies. CreateActionParser
// passes the case setting of the parser whose actions are compiled.
CStdString CRumaParser::GetActionTokenText(bool bCase)
{
    return CStdString::StdFormat(kActionTokens, bCase ? "true" : "false");
}

// CreateActionParser appends one more rule to this text before compiling it, so the text has to
// end with a finished rule.
CStdString CRumaParser::GetActionGrammarText()
{
    return CStdString(kActionGrammar);
}

// ---- grammar files ------------------------------------------------------------------------

bool CRumaParser::ReadBnfFile(const CStdString& path, CStdString& text)
{
    // When reading fails, text is not emptied again and may hold a partly expanded grammar, so a
    // caller must go by the return value.
    text.Empty();
    return ReadBnfNested(CStdPath(path), text, 0);
}

// Reads one file and replaces its include lines, from top to bottom, by the fully expanded text of
// the files they name. The recursion does the expanding, so inserted text is not scanned a second
// time. The innermost failure sets strMessage, and the outer levels pass false on without changing
// it.
bool CRumaParser::ReadBnfNested(const CStdPath& path, CStdString& text, int depth)
{
    // The limit is what ends the recursion when a file includes itself, directly or through
    // others. The top file has depth 0, so included files are accepted at depths 1 to
    // MAX_BNF_INCLUDE_DEPTH.
    if (depth > MAX_BNF_INCLUDE_DEPTH)
    {
        strMessage.Format("Could not read BNF '%s'!\nInclude lines nest deeper than %d levels.",
                          path.GetHostText().GetString(), MAX_BNF_INCLUDE_DEPTH);
        return false;
    }
    CStdTextFile file;
    if (!file.Read(path, false, true))
    {
        strMessage.Format("Could not read BNF '%s'!", path.GetHostText().GetString());
        return false;
    }
    text = file.GetText();

    // An include line is "#include name" at the start of a line. The first
    // line of the top file is not one (it stays grammar text); the first
    // line of an included file is, since that text follows a line feed of
    // the including file, and it is resolved against its own file's folder.
    int lineStart = depth > 0 ? 0 : -1;
    // The value -1 means that no line is left to look at. A top file without a line feed therefore
    // skips the loop and is returned unchanged.
    if (lineStart < 0)
    {
        const int lf = text.FindChar('\n', 0);
        lineStart = lf < 0 ? -1 : lf + 1;
    }
    // The strict comparison guarantees eight characters for the test below and at least one after
    // them for a name. With a text of 20 characters and a line starting at 12, 12 + 8 is not less
    // than 20 and the scan ends.
    while (lineStart >= 0 && lineStart + 8 < text.GetLength())
    {
        if (text.View().substr(static_cast<std::size_t>(lineStart), 8) != "#include")
        {
            const int lf = text.FindChar('\n', lineStart);
            lineStart = lf < 0 ? -1 : lf + 1;
            continue;
        }
        // Eight is the length of "#include". The position end stays on the line feed and does not
        // include it, and a last line without a line feed ends with the text.
        int end = text.FindChar('\n', lineStart + 8);
        if (end < 0)
            end = text.GetLength();
        CStdString name = text.Mid(lineStart + 8, end - (lineStart + 8));
        name.Trim();
        // The quotes are optional, and the leading and the trailing one are taken off
        // independently of each other.
        if (name.StartsWith("\""))
            name.DeleteLeft(1);
        if (name.EndsWith("\""))
            name.DeleteRight(1);
        CStdPath included(path);
        included.SetFileName(CStdString());
        included.AppendText(name);
        CStdString inserted;
        // Returning at once keeps the message of the file that failed, which names that file and
        // not the one including it.
        if (!ReadBnfNested(included, inserted, depth + 1))
            return false;
        // The line feed at end is kept, so the text after the include line still starts on a new
        // line. In "a\n#include b\nc" the include line runs from 2 to 12. If b holds "xy", the
        // result is "a\nxy\nc", the search for the line feed starts at 2 + 2 = 4, finds it there,
        // and the next line starts at 5.
        text = text.Left(lineStart) + inserted + text.MidToEnd(end);
        // The inserted text is complete: go on with the line feed that ended
        // the include line.
        const int lf = text.FindChar('\n', lineStart + inserted.GetLength());
        lineStart = lf < 0 ? -1 : lf + 1;
    }
    return true;
}

// Puts a rule for "#" in front of the grammar that derives the first identifier found in it. For a
// grammar starting with "expr : ..." the new text begins with "#:", then "expr", then ";". It has
// to run before ReadGrammar, which numbers left sides in the order written, so that "#" becomes
// the first nonterminal.
void CRumaParser::AddStartRule(CStdString& text) const
{
    CStdString identifier;
    CRumaTokenizer tokens;
    tokens.SetPumpMessages(bPumpMessages);
    if (tokens.CreateDefinitions(GetStartSymbolTokenText(), false) && tokens.Tokenize(text))
    {
        for (int t = 0; t < tokens.GetTokenCount(); ++t)
        {
            const int id = tokens.GetTokenId(t);
            if (tokens.GetTokenIdKind(id) == TD_IDENTIFIER)
            {
                identifier = tokens.GetTokenText(t);
                break;
            }
        }
    }
    // The rule is added even when no identifier was found or the text could not be split into
    // tokens. Its right side is then empty, and what else is wrong with the grammar is left for
    // ReadGrammar to report.
    CStdString rule;
    rule.Format("%s:\n  %s\n ;\n", "#", identifier.GetString());
    text = rule + text;
}

// ---- grammar reader ----------------------------------------------------------------------

bool CRumaParser::Compile(const CStdString& grammarText, int actionMode, bool bNoStart)
{
    // The tokenizer must already have its definitions, since their names decide which symbols of
    // the grammar are terminals. The order is fixed: ReadGrammar fills symbols, rules and action
    // trees, BuildTables works from the rules, and InstallActions comes last, only when both have
    // succeeded.
    bNoStartRule = bNoStart;
    // The position of a name in this array is used as the token id: ReadTerminals writes
    // aTranslate at the same positions.
    CStdStringArrayEx names;
    tokenizer.GetDefinitions().GetTokenNames(names);
    CStdString text = grammarText;
    if (!bNoStartRule)
        AddStartRule(text);
    if (!ReadGrammar(names, text))
        return false;
    CStdString message;
    if (!BuildTables(message))
    {
        strMessage = message;
        return false;
    }
    InstallActions(actionMode);
    return true;
}

// Turns another object of this same class into the parser for action blocks, using the texts held
// in the program. The action grammar contains no action blocks itself, so compiling it does not
// ask for a further action parser and the recursion ends after one step. Whatever actionParser
// held before is dropped by the reset.
bool CRumaParser::CreateActionParser(CRumaParser& actionParser) const
{
    actionParser.Reset();
    actionParser.bCaseSensitive = bCaseSensitive;
    actionParser.SetPumpMessages(bPumpMessages);
    if (!actionParser.tokenizer.CreateDefinitions(GetActionTokenText(bCaseSensitive), false))
        return false;
    // No other rule derives "forbidden"; the rule is there to name t_punctuator. ReadTerminals
    // gives a terminal number only to definitions that the grammar mentions, so without it a stray
    // character in an action would have no number of its own. The last argument leaves out the "#"
    // rule, because the left side of the first rule already serves as the start symbol.
    return actionParser.Compile(GetActionGrammarText() + "forbidden:   t_punctuator ;", ACTION_MODE_DEFAULT, true);
}

// Gives a rule as text for error messages, such as "expr -> expr PLUS term". A symbol number
// outside the table is shown as "?", and so is an empty right side. An index that is no rule gives
// an empty text.
CStdString CRumaParser::GetRuleText(int iRule) const
{
    if (iRule < 0 || iRule >= aRuleLhs.GetSize())
        return CStdString();
    const int lhs = aRuleLhs[iRule];
    CStdString text = lhs >= 0 && lhs < astrSymbols.GetSize() ? astrSymbols[lhs] : CStdString("?");
    text += " ->";
    bool bAny = false;
    // Items above 0 are symbols, and a rule ends at its negative marker. The size test is needed
    // as well, because error messages ask for the rule that is still being read, whose marker has
    // not been written yet.
    for (int item = aRuleItem[iRule]; item < aItems.GetSize() && aItems[item] > 0; ++item)
    {
        text += " ";
        const int s = aItems[item];
        text += s < astrSymbols.GetSize() ? astrSymbols[s] : CStdString("?");
        bAny = true;
    }
    if (!bAny)
        text += " ?";
    return text;
}

// Tells whether the symbol numbers used in a rule's action fit its right side. The action must
// already be in aRuleAction, since an index beyond that array counts as correct and the rule would
// pass unchecked. A rule without an action tree passes too.
bool CRumaParser::CheckActionReferences(int iRule) const
{
    if (iRule < 0 || iRule >= aRuleAction.GetSize())
        return true;
    const int first = lstActions->GetTreeRoot(aRuleAction[iRule]);
    if (first == -1)
        return true;
    // The length is counted here because the check runs while the rule is being read, before its
    // end marker is in aItems. The loop then stops at the end of the array.
    int length = 0;
    for (int item = aRuleItem[iRule]; item < aItems.GetSize() && aItems[item] > 0; ++item)
        ++length;
    CStdArray<int> nodes;
    // Link directives are stored as further roots beside the main tree, and their symbol numbers
    // have to be checked as well, so the walk goes on over the sibling roots.
    for (int root = first; lstActions->IsNode(root); root = lstActions->NextSibling(root))
        lstActions->CollectNodes(nodes, TREE_PRE_ORDER, root);
    for (const int n : nodes)
    {
        const CRumaActionTreeNode& item = lstActions->ItemAt(n);
        // Numbers count from 0, so a right side of three symbols accepts 0, 1 and 2. A number too
        // large for an int was clamped to INT_MAX by LeadingNumber and fails here as well.
        if (item.iKind == ACT_SYMBOL && (item.iValue < 0 || item.iValue >= length))
            return false;
    }
    return true;
}

// Gives a useful text only during ReadGrammar, which sets the pointer to the tokens and clears it
// on return. At other times the pointer is null and the message is the one for an unexpected end.
CStdString CRumaParser::FormatGrammarError(int iToken, int iRule, int iKind) const
{
    // The reader keeps the grammar's tokens while it runs.
    return FormatGrammarErrorIn(m_pGrammarTokens, iToken, iRule, iKind);
}

CStdString CRumaParser::FormatGrammarErrorIn(const CRumaTokenizer* pTokens, int iToken, int iRule, int iKind) const
{
    // A position behind the last token is also the way to report that the grammar stopped too
    // early: ReadRules passes the token count for this, and the kind is then ignored.
    if (pTokens == nullptr || iToken < 0 || iToken >= pTokens->GetTokenCount())
        return "Unexpected end of grammar definition!\n";
    const CStdString token = pTokens->GetTokenText(iToken);
    CStdString message;
    switch (iKind)
    {
    case GRAMMAR_ERR_NO_GRAMMAR:
        message = "No tokens or no grammar!";
        break;
    case GRAMMAR_ERR_MULTIPLE_TOKEN:
        message.Format("Token '%s' has multiple definitions!", token.GetString());
        break;
    case GRAMMAR_ERR_ACTION_SYNTAX:
        message = "Action statement syntax error!";
        break;
    case GRAMMAR_ERR_UNKNOWN_SYMBOL:
        message.Format("Unknown symbol '%s'!", token.GetString());
        break;
    case GRAMMAR_ERR_TERMINAL_LHS:
        message.Format("Terminal '%s' cannot be derived!", token.GetString());
        break;
    case GRAMMAR_ERR_EXPECTED_COLON:
        message.Format("Expected ':' before variable '%s'!", token.GetString());
        break;
    case GRAMMAR_ERR_RULE_EXPECTED:
        message.Format("New rule expected before symbol '%s'!", token.GetString());
        break;
    case GRAMMAR_ERR_RHS_EXPECTED:
        message = "Rule right hand side expected!";
        break;
    case GRAMMAR_ERR_SYMBOL_INDEX:
        message = "Symbol index out of range!";
        break;
    default:
        message = "Internal error!";
        break;
    }
    // Lines are counted from 0 in the token and shown from 1.
    message.AppendFormat(" (Line: %d)\n", pTokens->GetToken(iToken).iLine + 1);
    // The rule index is -1 while no rule has been begun, and the message then has no rule part.
    if (iRule != -1)
        message.AppendFormat("(Rule: '%s')\n", GetRuleText(iRule).GetString());
    // For this kind the token at iToken is the whole action block, braces included, so it can be
    // quoted as it was written.
    if (iKind == GRAMMAR_ERR_ACTION_SYNTAX)
        message.AppendFormat("(Action: '%s')\n", token.GetString());
    return message;
}

// Builds the tree used for a rule in default mode: a node named after the left side in angle
// brackets, with everything the rule matched below it. For "expr" the name is "<expr>".
// CompileAction compares labels of this same form, so changing the brackets here would stop it
// from recognising the constructs of an action.
int CRumaParser::AddDefaultAction(const CStdString& lhsName)
{
    const int entry = lstDefaultActions.Edit().AddTreeNode(CRumaActionTreeNode(ACT_NODE, -1));
    const int root = lstDefaultActions->GetTreeRoot(entry);
    lstDefaultActions.Edit().AddNode(CRumaActionTreeNode(ACT_NODE_NAME, -1, "<" + lhsName + ">"), root,
                                     TREE_LAST_CHILD);
    lstDefaultActions.Edit().AddNode(CRumaActionTreeNode(ACT_ALL, -1), root, TREE_LAST_CHILD);
    return entry;
}

// Parses one action block and compiles it into lstActions, returning the index of the new entry.
// The value -1 means that the text is not a valid action or gave no tree, and the reader reports
// both as a syntax error in the action.
int CRumaParser::CompileActionText(CRumaParser& actionParser, const CStdString& actionText)
{
    // Cuts off the braces, which belong to the block's token but not to the action language:
    // "{0,2}" becomes "0,2".
    const CStdString inner = actionText.GetLength() >= 2 ? actionText.Mid(1, actionText.GetLength() - 2) : CStdString();
    if (!actionParser.Parse(inner))
        return -1;
    CRumaParseTree tree;
    actionParser.GetParseTree(tree);
    // An empty block is valid and gets an entry of its own. Returning -1 here would report a
    // syntax error, and in aRuleAction -1 stands for a rule written without a block.
    if (tree.GetRoot() == -1)
        return lstActions.Edit().AddTreeNode(CRumaActionTreeNode(ACT_EMPTY, -1));
    return CompileAction(tree, tree.GetRoot(), false);
}

namespace {

// Reads the tokens of a grammar text into the parser's tables in three
// passes: the token definitions the grammar names (they become the
// terminals), the left-hand sides in the order they are first written (the
// nonterminals), then the rules with their actions. Every pass returns false
// with the parser's message set.
class CGrammarReader
{
public:
    // The reader keeps references to the parser, the tokens and the names, so all three must
    // outlive it. ReadGrammar ensures this by using the reader as a local object.
    CGrammarReader(CRumaParser& parser, const CRumaTokenizer& bnf, const CStdStringArrayEx& tokenNames)
        : m_parser(parser), m_bnf(bnf), m_ids(bnf), m_tokenNames(tokenNames), m_n(bnf.GetTokenCount())
    {
    }

    // Pass 1: which token definitions the grammar names; they are numbered
    // after "$", "error" and "$undefined." in the order of the definitions.
    bool ReadTerminals()
    {
        CStdArray<int> found;
        for (int t = 0; t < m_n; ++t)
        {
            const int id = IdOf(t);
            if (m_ids.IsSymbol(id))
            {
                // A name that fits no definition is not an error in this pass. It may be a
                // nonterminal, which is settled once the left sides are known.
                FindAll(m_tokenNames, m_bnf.GetTokenText(t), found);
                if (found.GetSize() >= 2)
                    return FailAtLine(
                        t, CStdString::StdFormat("Token '%s' has multiple definitions!", TextOf(t).GetString()));
                // The 0 is only a mark for "named by the grammar". The numbering loop below
                // replaces it with the real symbol number, and unnamed definitions keep the -1 set
                // by ReadGrammar.
                if (found.GetSize() == 1)
                    m_parser.aTranslate[found[0]] = 0;
            }
            else if (id == m_ids.action)
            {
                // Remembered so that PrepareActions builds the action parser, a complete grammar
                // compilation, only for grammars that need it.
                m_bActions = true;
            }
        }
        // These three must come first, so that in the freshly reset symbol table they get the
        // numbers 0, 1 and 2. With the definitions NUM, PLUS and WS, of which the grammar names
        // the first two, aTranslate ends up as 3, 4, -1 and nTokens as 5.
        m_parser.astrSymbols.FindOrAdd("$");
        m_parser.astrSymbols.FindOrAdd("error");
        m_parser.astrSymbols.FindOrAdd("$undefined.");
        for (int id = 0; id < m_parser.aTranslate.GetSize(); ++id)
            if (m_parser.aTranslate[id] == 0)
                m_parser.aTranslate[id] = m_parser.astrSymbols.FindOrAdd(m_tokenNames[id]);
        // From here on a symbol number below nTokens is a terminal and any other a nonterminal.
        // BeginRuleAt relies on this split, so no terminal may be added after this point.
        m_parser.nTokens = m_parser.astrSymbols.GetSize();
        return true;
    }

    // Pass 2: the left-hand sides, in the order they are first written.
    bool ReadNonterminals()
    {
        // There is no step in the loop head because the body moves t itself, either by one token
        // or past the end of a whole rule.
        for (int t = 0; t < m_n;)
        {
            const int id = IdOf(t);
            // Between rules, whitespace, comments, action blocks and separators are passed over
            // here. Misplaced separators are refused later by ReadRules, which knows where in a
            // rule it is.
            if (!m_ids.IsSymbol(id) && id != m_ids.punctuator)
            {
                ++t;
                continue;
            }
            const CStdString name = m_bnf.GetTokenText(t);
            // Catches stray characters between rules only. One inside a rule is jumped over below
            // and reported by ReadRules.
            if (id == m_ids.punctuator)
                return Fail(CStdString::StdFormat("'%s' is not a valid character!", name.GetString()));
            // At this point the token is known to be a symbol, so the second message is left for
            // the start token "#".
            if (m_tokenNames.Find(name) >= 0 && id == m_ids.symbol)
                return Fail(CStdString::StdFormat("'%s' is used as token and non-terminal!", name.GetString()));
            if (m_tokenNames.Find(name) >= 0)
                return Fail(CStdString::StdFormat("'%s' is not a valid token!", name.GetString()));
            // A left side written again in a later rule keeps the number it got the first time.
            m_parser.astrSymbols.FindOrAdd(name);
            // The right side is skipped without a look at its symbols, since they may be defined
            // further down; ReadRules refuses those that remain unknown. An action block is a
            // single token, so a ";" inside it does not end the rule.
            while (t < m_n && IdOf(t) != m_ids.end)
                ++t;
            if (t < m_n)
                ++t;
        }
        // With 5 terminals and 2 different left sides, nSymbols is 7 and nNonterminals is 2.
        m_parser.nSymbols = m_parser.astrSymbols.GetSize();
        m_parser.nNonterminals = m_parser.nSymbols - m_parser.nTokens;
        return true;
    }

    // Prepares the parser of the action blocks when the grammar has any.
    bool PrepareActions()
    {
        // The action grammar is part of the program and not of the user's text, so a failure here
        // is reported as internal and the action parser's own message is not passed on.
        if (m_bActions && !m_parser.CreateActionParser(m_actionParser))
        {
            m_parser.strMessage = "Internal error!";
            return false;
        }
        return true;
    }

    // Pass 3: the rules. A rule is "lhs : items {action} | items ... ;";
    // each alternative becomes a rule of its own, ended in aItems by
    // -(rule + 1).
    bool ReadRules()
    {
        // The step stores t in m_previous before moving on, and it also runs after "continue", so
        // action blocks count as previous tokens too. When a rule begins, t is first moved to the
        // colon, so the colon is what gets remembered and the loop goes on behind it.
        for (int t = NextSignificant(0); t < m_n; m_previous = t, t = NextSignificant(t + 1))
        {
            const int id = IdOf(t);
            if (id == m_ids.action)
            {
                if (!ReadAction(t))
                    return false;
                continue;
            }
            // Any other significant token clears the flag, so two blocks with a symbol between
            // them are accepted.
            m_bPreviousAction = false;
            if (!m_bInRule)
            {
                t = BeginRuleAt(t);
                if (t < 0)
                    return false;
            }
            else if (m_ids.IsSymbol(id))
            {
                // Both earlier passes are complete, so a nonterminal can be used before the rule
                // that defines it. A name not found here is neither a named token nor a left side.
                const int symbol = m_parser.astrSymbols.Find(m_bnf.GetTokenText(t));
                if (symbol < 0)
                    return FailAt(t, GRAMMAR_ERR_UNKNOWN_SYMBOL);
                m_parser.aItems.Add(symbol);
            }
            else if (id == m_ids.end || id == m_ids.orBar)
            {
                if (!EndAlternative(t, id == m_ids.end))
                    return false;
            }
            else
            {
                // ":" or any other character inside a right-hand side.
                return FailAt(t, GRAMMAR_ERR_RHS_EXPECTED);
            }
        }
        // The last rule has no ";". The position m_n lies behind the last token, so the message
        // becomes the one for an unexpected end, whatever kind is passed.
        if (m_bInRule)
            return FailAt(m_n, GRAMMAR_ERR_RHS_EXPECTED);
        return true;
    }

private:
    int IdOf(int t) const { return m_bnf.GetTokenId(t); }
    int LineOf(int t) const { return m_bnf.GetToken(t).iLine + 1; }

    int NextSignificant(int t) const
    {
        while (t < m_n && !m_ids.IsSignificant(IdOf(t)))
            ++t;
        return t;
    }

    bool Fail(const CStdString& message)
    {
        m_parser.strMessage = message;
        return false;
    }

    // The message followed by the token's line.
    bool FailAtLine(int t, const CStdString& message)
    {
        m_parser.strMessage = message;
        m_parser.strMessage.AppendFormat(" (Line: %d)\n", LineOf(t));
        return false;
    }

    CStdString TextOf(int t) const { return m_bnf.GetTokenText(t); }

    // A grammar error of the kind at token t, in the rule read last.
    bool FailAt(int t, int kind)
    {
        m_parser.strMessage = m_parser.FormatGrammarError(t, m_parser.aRuleLhs.GetSize() - 1, kind);
        return false;
    }

    // Opens a rule by noting its left side and where its items will start in aItems. Until
    // EndAlternative adds the action entries, aRuleLhs and aRuleItem are one longer than
    // aRuleAction and aRuleDefaultAction; after that the four arrays match by index again.
    void BeginRule(int lhs)
    {
        m_parser.aRuleLhs.Add(lhs);
        m_parser.aRuleItem.Add(m_parser.aItems.GetSize());
    }

    // An action block: it belongs to the alternative it ends; two in a row
    // inside a rule are refused.
    bool ReadAction(int t)
    {
        if (m_bInRule && m_bPreviousAction)
            return FailAt(t, GRAMMAR_ERR_RHS_EXPECTED);
        const int entry = m_parser.CompileActionText(m_actionParser, m_bnf.GetTokenText(t));
        if (entry == -1)
            return FailAt(t, GRAMMAR_ERR_ACTION_SYNTAX);
        // A later block in the same alternative replaces the earlier one. The earlier tree stays
        // in lstActions, but no rule refers to it.
        m_pending = entry;
        m_bPreviousAction = true;
        return true;
    }

    // "lhs :" at t; returns the position of the colon, -1 on an error.
    int BeginRuleAt(int t)
    {
        // Reached with any significant token found outside a rule, so a second ";" or a "|" after
        // a finished rule is reported here.
        if (!m_ids.IsSymbol(IdOf(t)))
        {
            FailAtLine(t, CStdString::StdFormat("New rule expected before symbol '%s'!", TextOf(t).GetString()));
            return -1;
        }
        const int lhs = m_parser.astrSymbols.Find(m_bnf.GetTokenText(t));
        // The rule is begun before its left side is checked, so that an error message can quote
        // it: FailAt always refers to the last rule in the table. Both failures end the reading,
        // so the unfinished entry is not built upon.
        BeginRule(lhs);
        if (lhs < 0 || lhs < m_parser.nTokens)
        {
            FailAt(t, lhs < 0 ? GRAMMAR_ERR_UNKNOWN_SYMBOL : GRAMMAR_ERR_TERMINAL_LHS);
            return -1;
        }
        int colon = t + 1;
        // An action block is significant, so one written between the left side and the colon stops
        // the search and gives the error for a missing colon.
        while (colon < m_n &&
               (IdOf(colon) == m_ids.comment || IdOf(colon) == m_ids.whitespace || !m_ids.IsSignificant(IdOf(colon))))
            ++colon;
        if (colon >= m_n)
        {
            m_parser.strMessage = "Unexpected end of grammar definition!\n";
            return -1;
        }
        if (IdOf(colon) != m_ids.begin)
        {
            FailAt(colon, GRAMMAR_ERR_EXPECTED_COLON);
            return -1;
        }
        m_bInRule = true;
        return colon;
    }

    // "|" or ";" at t: the alternative read so far becomes a rule with its
    // action and default action; "|" begins the next one of the same rule.
    bool EndAlternative(int t, bool bEndOfRule)
    {
        // Whatever BeginRule opened last is the alternative that ends here.
        const int rule = m_parser.aRuleLhs.GetSize() - 1;
        // Must come before the check below, which reads the action from this array. Without a
        // block the entry is -1.
        m_parser.aRuleAction.Add(m_pending);
        // The error points at the token before the separator, which is the action block when the
        // alternative ends with one, and not at the "|" or ";" itself.
        if (!m_parser.CheckActionReferences(rule))
            return FailAt(m_previous >= 0 ? m_previous : t, GRAMMAR_ERR_SYMBOL_INDEX);
        m_parser.aRuleDefaultAction.Add(m_parser.AddDefaultAction(m_parser.astrSymbols[m_parser.aRuleLhs[rule]]));
        // The 1 added keeps the marker of rule 0 negative. If "e : e P T | T ;" gives the first
        // two rules, aItems holds e, P, T, -1, T, -2 and the rules start at 0 and 4. The marker
        // has to be written before BeginRule takes the array size as the start of the next
        // alternative.
        m_parser.aItems.Add(-(rule + 1));
        // Without this an alternative that has no block would inherit the action of the one before
        // it.
        m_pending = -1;
        if (bEndOfRule)
            m_bInRule = false;
        else
            BeginRule(m_parser.aRuleLhs[rule]);
        return true;
    }

    CRumaParser& m_parser;
    const CRumaTokenizer& m_bnf;
    const SBnfIds m_ids;
    const CStdStringArrayEx& m_tokenNames;
    const int m_n;
    CRumaParser m_actionParser; // the parser of the action blocks, when there are any
    bool m_bActions = false;    // the grammar holds action blocks
    // True from the colon of a rule up to its ";". It decides whether a symbol is a new left side
    // or an item of the right side.
    bool m_bInRule = false;
    int m_pending = -1;  // last action block of the alternative
    int m_previous = -1; // previous significant token
    // The last significant token was an action block.
    bool m_bPreviousAction = false;
};

} // namespace

bool CRumaParser::ReadGrammar(const CStdStringArrayEx& tokenNames, const CStdString& text)
{
    strMessage.Empty();
    if (tokenNames.IsEmpty() || text.IsEmpty())
    {
        strMessage = "No tokens or no grammar!";
        return false;
    }
    // The reader only appends to these tables, so everything from an earlier grammar has to be
    // gone before it starts.
    ResetTables();
    aRuleAction.RemoveAll();
    aRuleDefaultAction.RemoveAll();
    lstActions.Clear();
    lstDefaultActions.Clear();
    // One entry for each token definition. The value -1 means that the grammar does not name this
    // token.
    aTranslate.SetSize(tokenNames.GetSize());
    for (int i = 0; i < aTranslate.GetSize(); ++i)
        aTranslate[i] = -1;

    CRumaTokenizer bnf;
    bnf.SetPumpMessages(bPumpMessages);
    if (!bnf.CreateDefinitions(GetBnfTokenText(bCaseSensitive), false))
    {
        strMessage = "Internal error!";
        return false;
    }
    if (!bnf.Tokenize(text))
    {
        strMessage = bnf.GetMessage();
        return false;
    }
    // Grammar errors name the grammar's tokens while the reader runs.
    m_pGrammarTokens = &bnf;
    // The tokens are a local variable, so the pointer to them must not survive this call. The
    // destructor clears it on every way out, including the early return below, and since clear is
    // declared after bnf it runs while bnf still exists.
    struct SClear
    {
        const CRumaTokenizer*& p;
        ~SClear() { p = nullptr; }
    } clear{m_pGrammarTokens};

    CGrammarReader reader(*this, bnf, tokenNames);
    // The order matters: nonterminals are numbered after the terminals, and the rules need both
    // sets of numbers as well as the action parser. The first pass to fail stops the chain, and
    // its message stays in strMessage.
    if (!reader.ReadTerminals() || !reader.ReadNonterminals() || !reader.PrepareActions() || !reader.ReadRules())
        return false;
    EndRules();
    return true;
}

// ---- action compiler ---------------------------------------------------------------------

void CRumaParser::CollectOperands(const CRumaParseTree& tree, int node, CStdArray<int>& operands) const
{
    // Lists are right-recursive in the action grammar, so a nested list is opened in place and its
    // members join the same array in written order: "[0;1;2]" gives three operands. A join is not
    // opened, so the tail of "0,1,2" stays one operand and compiles to a join inside a join.
    // Brackets and separators are token leaves and are left out.
    for (int c = tree.FirstChild(node); c != -1; c = tree.NextSibling(c))
    {
        if (IsTokenLeaf(tree, c))
            continue;
        const CStdString label = tree.GetNodeName(c);
        if (label == "<arg-list>" || label == "<find-arg-list>")
            CollectOperands(tree, c, operands);
        else
            operands.Add(c);
    }
}

// Makes one node of the given kind and hangs the compiled operands below it in written order.
// "1.2" becomes ACT_CHILD over symbol 1 and child index 2; "expr(0,2)" becomes ACT_NODE over the
// name "expr" and a join of the symbols 0 and 2. The order is part of the result, since readers of
// the tree such as GetGrammarTree tell operands apart by position.
int CRumaParser::CompileConstruct(const CRumaParseTree& tree, int node, int kind)
{
    CStdArray<int> operands;
    CollectOperands(tree, node, operands);
    const int entry = lstActions.Edit().AddTreeNode(CRumaActionTreeNode(kind, -1));
    const int root = lstActions->GetTreeRoot(entry);
    for (const int operand : operands)
    {
        const int compiled = CompileAction(tree, operand, true);
        // An operand that compiles to nothing adds no child, so the operands after it move up by
        // one position.
        if (compiled != -1)
            lstActions.Edit().MergeTree(compiled, root, TREE_LAST_CHILD);
    }
    return entry;
}

// Compiles a node of the action's parse tree into a new entry of lstActions and returns its index,
// or -1 when nothing was produced. With bSingle it stops after the first sibling that is not a
// token, as suits an operand. Without it the siblings are worked through as well, which is how the
// directives behind the main tree are reached. CompileConstruct calls back into this method for
// its operands.
int CRumaParser::CompileAction(const CRumaParseTree& tree, int node, bool bSingle)
{
    int result = -1;
    // A link directive after the main tree becomes one more root of it.
    auto addDirective = [&](int entry) {
        if (entry == -1)
            return;
        // An action may consist of directives alone; the first one then becomes the entry itself.
        if (result == -1)
        {
            result = entry;
            return;
        }
        // Directives go behind the last root, so they keep their written order. For "0;0>NUM" the
        // entry has two roots: symbol 0, then ACT_LINK over symbol 0 and the token name NUM.
        const int last = lstActions->GetLastSibling(lstActions->GetTreeRoot(result));
        lstActions.Edit().MergeTree(entry, last, TREE_AFTER);
    };

    int a = node;
    while (tree.IsNode(a))
    {
        if (IsTokenLeaf(tree, a))
        {
            // Punctuation ("(", ",", ";" ...) compiles to nothing.
            a = tree.NextSibling(a);
            continue;
        }
        const CStdString label = tree.GetNodeName(a);
        if (label == "<action-block>" || label == "<directive>")
        {
            // Steps down without recursion, so the children are walked by this same loop and with
            // the same bSingle. For an action block this brings the main tree and the directives
            // after it into one walk.
            a = tree.FirstChild(a);
            continue;
        }
        if (label == "<directive-seq>")
        {
            // The sequence nests to the right, each one holding a directive and perhaps the next
            // sequence. Following next in a loop adds the directives in the order written, and -1
            // ends it.
            for (int seq = a; seq != -1;)
            {
                int next = -1;
                for (int c = tree.FirstChild(seq); c != -1; c = tree.NextSibling(c))
                {
                    const CStdString childLabel = tree.GetNodeName(c);
                    if (childLabel == "<directive>")
                    {
                        const int link = tree.FirstChild(c);
                        if (tree.GetNodeName(link) == "<link-directive>")
                            addDirective(CompileConstruct(tree, link, ACT_LINK));
                    }
                    else if (childLabel == "<directive-seq>")
                    {
                        next = c;
                    }
                }
                seq = next;
            }
        }
        else if (label == "<link-directive>")
        {
            addDirective(CompileConstruct(tree, a, ACT_LINK));
        }
        else if (label == "<arg-list>" || label == "<tree-list>" || label == "<tree>" || label == "<single-tree>" ||
                 label == "<compound-tree>" || label == "<elementary-tree>" || label == "<find-arg-list>" ||
                 label == "<group>" || label == "<child-arg>" || label == "<find-arg>" || label == "<link-arg>")
        {
            // These labels only wrap another construct. The first child may be a token, such as
            // the "(" of a group; the called method steps over it to the first real node.
            result = CompileAction(tree, tree.FirstChild(a), true);
        }
        else if (label == "<loop-tree>")
        {
            result = CompileConstruct(tree, a, ACT_LOOP);
        }
        else if (label == "<join-tree>")
        {
            result = CompileConstruct(tree, a, ACT_JOIN);
        }
        else if (label == "<node-tree>")
        {
            result = CompileConstruct(tree, a, ACT_NODE);
        }
        else if (label == "<child-tree>")
        {
            result = CompileConstruct(tree, a, ACT_CHILD);
        }
        else if (label == "<find-tree>")
        {
            result = CompileConstruct(tree, a, ACT_FIND);
        }
        else if (label == "<leaf-symbol-index>")
        {
            result = lstActions.Edit().AddTreeNode(
                CRumaActionTreeNode(ACT_SYMBOL, LeadingNumber(tree.GetNodeName(tree.FirstChild(a)))));
        }
        else if (label == "<leaf-node-index>")
        {
            result = lstActions.Edit().AddTreeNode(
                CRumaActionTreeNode(ACT_CHILD_INDEX, LeadingNumber(tree.GetNodeName(tree.FirstChild(a)))));
        }
        else if (label == "<leaf-wildcard>")
        {
            // The wildcard is stored where the child number would be, so code that reads an
            // ACT_CHILD_INDEX value must test for ACT_WILDCARD before using it as an index.
            result = lstActions.Edit().AddTreeNode(CRumaActionTreeNode(ACT_CHILD_INDEX, ACT_WILDCARD));
        }
        else if (label == "<leaf-node-name>")
        {
            // A node name can consist of several tokens, for instance "name" and "?", which have
            // to be joined again. A token name is always one token, so the branch below can take
            // it directly.
            result = lstActions.Edit().AddTreeNode(
                CRumaActionTreeNode(ACT_NODE_NAME, -1, LeafTexts(tree, tree.FirstChild(a))));
        }
        else if (label == "<leaf-token-name>")
        {
            result = lstActions.Edit().AddTreeNode(
                CRumaActionTreeNode(ACT_TOKEN_NAME, -1, tree.GetNodeName(tree.FirstChild(a))));
        }
        else if (label == "<leaf-parm>")
        {
            // The first child is the "$"; the number is its sibling. "$3" gives the value 3.
            const int number = tree.NextSibling(tree.FirstChild(a));
            result = lstActions.Edit().AddTreeNode(
                CRumaActionTreeNode(ACT_PARAMETER, LeadingNumber(tree.GetNodeName(number))));
        }
        // For an operand the work ends with the first real node. If its label is none of those
        // above, the result is still -1.
        if (bSingle)
            return result;
        a = tree.NextSibling(a);
    }
    return result;
}

// ---- grammar tree ------------------------------------------------------------------------

void CRumaParser::GetGrammarTree(CRumaGrammarTree& tree) const
{
    // Given to BuildFromGrammar, which calls it to add a rule's action below a node of the grammar
    // tree.
    auto copyAction = [&](int iRule, int actionNode) {
        // Copies one action node under parent; returns the node it made.
        std::function<int(int, int)> copy = [&](int a, int parent) -> int {
            // Also ends the recursion for an operand that does not exist, so the cases below can
            // copy a second child without testing for it.
            if (!lstActions->IsNode(a))
                return -1;
            const CRumaActionTreeNode& item = lstActions->ItemAt(a);
            const int first = lstActions->FirstChild(a);
            const int second = lstActions->NextSibling(first);
            switch (item.iKind)
            {
            case ACT_LOOP:
            case ACT_CHILD:
            case ACT_LINK:
            {
                const char* text = item.iKind == ACT_LOOP ? "{loop}" : item.iKind == ACT_CHILD ? "{child}" : "{link}";
                const int kind = item.iKind == ACT_LOOP    ? GRAMMAR_NODE_LOOP
                                 : item.iKind == ACT_CHILD ? GRAMMAR_NODE_CHILD
                                                           : GRAMMAR_NODE_LINK;
                const int made = tree.AddNode(parent, text, -1, kind);
                copy(first, made);
                copy(second, made);
                return made;
            }
            case ACT_FIND:
            {
                const int made = tree.AddNode(parent, "{find}", -1, GRAMMAR_NODE_FIND);
                copy(first, made);
                return made;
            }
            case ACT_JOIN:
                // A join gets no node of its own; its parts are placed side by side under the
                // parent. A nested join does the same, so "0,1,2" appears as three neighbours. As
                // there is no single node to return, the result is -1.
                copy(first, parent);
                copy(second, parent);
                return -1;
            case ACT_NODE:
            {
                // The first operand names the node and the second goes below it, so "expr(0,2)"
                // shows "expr" with two symbol references as children. If the first operand made
                // no single node, the second is placed under the parent.
                const int made = copy(first, parent);
                copy(second, made != -1 ? made : parent);
                return made;
            }
            case ACT_SYMBOL:
            {
                CStdString name;
                const int item0 = aRuleItem[iRule];
                // The range test keeps the lookup inside this rule's items. In "expr : expr PLUS
                // term" the number 2 is shown as "[term]", and a number outside the rule as "[]".
                if (item.iValue >= 0 && item.iValue < aRuleLength[iRule])
                    name = astrSymbols[aItems[item0 + item.iValue]];
                CStdString text;
                text.Format("[%s]", name.GetString());
                return tree.AddNode(parent, text, -1, GRAMMAR_NODE_SYMBOL_REFERENCE);
            }
            case ACT_CHILD_INDEX:
            {
                CStdString text;
                text.Format("%d", item.iValue);
                return tree.AddNode(parent, text, -1, GRAMMAR_NODE_CHILD_INDEX);
            }
            case ACT_NODE_NAME:
                return tree.AddNode(parent, item.strText, -1, GRAMMAR_NODE_NODE_NAME);
            case ACT_TOKEN_NAME:
                return tree.AddNode(parent, item.strText, -1, GRAMMAR_NODE_TOKEN_NAME);
            // Kinds without a picture in the grammar tree, such as ACT_EMPTY and ACT_PARAMETER,
            // add nothing.
            default:
                return -1;
            }
        };
        const int entry = iRule < aRuleAction.GetSize() ? aRuleAction[iRule] : -1;
        // The roots are the main tree followed by its link directives, and all of them are copied
        // under the same action node.
        for (int root = lstActions->GetTreeRoot(entry); lstActions->IsNode(root); root = lstActions->NextSibling(root))
            copy(root, actionNode);
    };
    tree.BuildFromGrammar(*this, aRuleAction, copyAction);
}
