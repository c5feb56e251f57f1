// CTorvaMdlInterpreter: the MDL texts, loading a definition, and matching
// target models against it.
#include "model/hyper/TorvaMdlInterpreter.h"

#include "base/StdTextFile.h"
#include "parser/RumaParseTree.h"

#include <algorithm>
#include <atomic>

namespace {

// The token definitions of MDL. Comments, blanks and region lines are no
// terminals of the grammar and are skipped; the end-of-text and garbage
// tokens are terminals, and the grammar takes garbage only after the end of
// the text, so a stray character makes the text fail to parse. The region
// line pattern is written with balanced groups: a line that begins, after
// blanks, with "#region" or "#endregion", to its end.
const char* const MDL_TOKENS = R"XML(<?xml version="1.0" encoding="utf-8"?>
<tokens name="MDL" language="MDL" casesensitivity="false">
  <token name="Comment" type="comment">
    <token name="c_comment" type="comment">
      <pattern regex="&quot;//&quot;&amp;$"/>
      <pattern regex="&quot;/*&quot;&amp;&amp;&quot;*/&quot;"/>
    </token>
  </token>
  <token name="Delimiter">
    <token name="T_BRACE_CLOSE"><pattern regex="\)"/></token>
    <token name="T_BRACE_OPEN"><pattern regex="\("/></token>
    <token name="T_COLON"><pattern regex="\:"/></token>
    <token name="T_COMMA"><pattern regex="\,"/></token>
    <token name="T_GT"><pattern regex="\&gt;"/></token>
    <token name="T_LT"><pattern regex="\&lt;"/></token>
    <token name="T_NOT"><pattern regex="\!"/></token>
    <token name="T_OPTIONAL"><pattern regex="\?"/></token>
    <token name="T_PLUS"><pattern regex="\+"/></token>
    <token name="T_SEMI_COLON"><pattern regex="\;"/></token>
    <token name="T_SQUARE_CLOSE"><pattern regex="\]"/></token>
    <token name="T_SQUARE_OPEN"><pattern regex="\["/></token>
    <token name="T_STAR"><pattern regex="\*"/></token>
    <token name="T_UNDERSCORE"><pattern regex="\_"/></token>
    <token name="T_VBAR"><pattern regex="\|"/></token>
  </token>
  <token name="Keyword" type="keyword">
    <token name="T_ROOT" type="keyword"><pattern regex="&quot;[root]&quot;"/></token>
  </token>
  <token name="Identifiers" type="identifier">
    <token name="t_ident" type="identifier"><pattern regex="[a-z][a-z0-9_]*"/></token>
  </token>
  <token name="Literals" type="literal">
    <token name="t_integer" type="literal"><pattern regex="[0-9]+"/></token>
    <token name="t_string" type="literal">
      <pattern regex="\&quot;([!&quot;]|(\\\&quot;)|(\\\\))*\&quot;"/>
      <pattern regex="&apos;&amp;&apos;"/>
    </token>
  </token>
  <token name="Ignore">
    <token name="t_eof"><pattern regex="$$"/></token>
    <token name="t_region_line"><pattern regex="^[ ]*(&quot;#region&quot;|&quot;#endregion&quot;)&amp;$"/></token>
    <token name="t_whitespace"><pattern regex="[ \t\r\n]"/></token>
    <token name="t_garbage"><pattern regex="."/></token>
  </token>
</tokens>
)XML";

// The grammar. A rule's right side and a sub-object list are the same
// element list; "|" binds weaker than the postfix marks.
const char* const MDL_GRAMMAR = R"BNF(
source : rules source_end {rules(0)} ;
source_end
    :
    | t_eof
    | t_eof t_garbage
    ;
rules
    : rule
    | rule rules
    ;
rule : rule_lhs T_COLON rule_rhs T_SEMI_COLON {rule(0, pattern(2))} ;
rule_lhs
    : name_id {#rule(0)}
    | object_spec
    ;
name_id
    : t_ident {name=!(0)}
    | T_ROOT {name=!(0)}
    ;
object_spec : object_symbol object_value_list object_id sub_objects {object(0, 1, 2, 3)} ;
object_symbol
    : t_string {symbol=(0)}
    | T_UNDERSCORE {symbol=("*")}
    ;
object_id
    :
    | T_SQUARE_OPEN t_integer T_SQUARE_CLOSE {id=(1)}
    ;
object_value_list
    :
    | T_LT object_value T_GT {values(1)}
    ;
object_value : object_value_or ;
object_value_or
    : object_value_not
    | object_value_or T_VBAR object_value_not {op::or(0, 2)}
    ;
object_value_not
    : object_value_basic
    | T_NOT object_value_basic {op::not(1)}
    ;
object_value_basic
    : t_string {value=(0)}
    | T_BRACE_OPEN object_value T_BRACE_CLOSE {1}
    ;
sub_objects
    :
    | T_BRACE_OPEN T_BRACE_CLOSE {sub-objects}
    | T_BRACE_OPEN rule_elems T_BRACE_CLOSE {sub-objects(1)}
    ;
rule_rhs : rule_elems ;
rule_elems
    : rule_elem
    | rule_elems T_COMMA rule_elem {0, 2}
    ;
rule_elem : rule_elem_or ;
rule_elem_or
    : rule_elem_postfix
    | rule_elem_or T_VBAR rule_elem_postfix {op::or(0, 2)}
    ;
rule_elem_postfix
    : rule_elem_basic
    | rule_elem_basic T_OPTIONAL {op::optional(0)}
    | rule_elem_basic T_PLUS {op::plus(0)}
    | rule_elem_basic T_STAR {op::star(0)}
    ;
rule_elem_basic
    : object_spec
    | rule_ref
    | T_BRACE_OPEN rule_elem T_BRACE_CLOSE {1}
    ;
rule_ref : t_ident {rule&(0)} ;
)BNF";

} // namespace

// ============================================================================
// Trace, match, match list
// ============================================================================

void CTorvaMdlTrace::Clear()
{
    // bEnabled and strText are left as they are: a cleared trace goes on recording if it did
    // before, and DescribeTrace writes the text anew.
    aChildren.RemoveAll();
    nCode = MDL_FAIL_NONE;
    idObject = -1;
    idNode = -1;
}

// A later failure replaces an earlier one in the same trace; what went wrong further down is kept
// apart, in the children. With the trace off nothing is recorded, so matching code can call this
// without a test of its own.
void CTorvaMdlTrace::SetFailure(int node, int object, int code)
{
    if (!bEnabled)
        return;
    idNode = node;
    idObject = object;
    nCode = code;
}

// Copies the child with its whole subtree, so each level of a failing traced walk copies what lies
// below it again.
void CTorvaMdlTrace::AddChild(const CTorvaMdlTrace& child)
{
    if (bEnabled)
        aChildren.Add(child);
}

// One line per trace, children below their parent and two columns further in. Example: depth 1
// gives "01>", two blanks and the text, depth 2 gives "02>" and four blanks. The texts come from
// DescribeTrace, which has to run first.
CStdString CTorvaMdlTrace::Format(int depth) const
{
    CStdString text;
    text.Format("%02d>%*s%s\n", depth, 2 * depth, " ", strText.GetString());
    for (const CTorvaMdlTrace& child : aChildren)
        text += child.Format(depth + 1);
    return text;
}

// Adds to the list without emptying it, the trace's own object before those of its children. An id
// already in the list, even one the caller put there, is not added again.
void CTorvaMdlTrace::CollectObjects(CStdArray<int>& objects) const
{
    if (idObject != -1)
    {
        bool bSeen = false;
        for (int o : objects)
            bSeen = bSeen || o == idObject;
        if (!bSeen)
            objects.Add(idObject);
    }
    for (const CTorvaMdlTrace& child : aChildren)
        child.CollectObjects(objects);
}

// The trace keeps its bEnabled flag through this, so callers that reuse one match set the flag
// themselves afterwards.
void CTorvaMdlMatch::Clear()
{
    bMatched = false;
    idObject = -1;
    aCaptures.RemoveAll();
    trace.Clear();
}

// The first object to claim an index keeps it, and a later one is refused with false. The list
// grows on demand with -1 for empty: index 2 on an empty list gives -1, -1, object.
bool CTorvaMdlMatch::SetId(int index, int object)
{
    if (object == -1 || index < 0)
        return false;
    while (aCaptures.GetSize() <= index)
        aCaptures.Add(-1);
    if (aCaptures[index] != -1)
        return false;
    aCaptures[index] = object;
    return true;
}

// Fills only the indices still empty here, because SetId refuses a taken index; empty entries of
// the other match are refused too, being -1. In a conflict the match merged first wins.
void CTorvaMdlMatch::MergeIds(const CTorvaMdlMatch& other)
{
    for (int i = 0; i < other.aCaptures.GetSize(); ++i)
        SetId(i, other.aCaptures.GetData()[i]);
}

// Makes a match without captures, for an object that was chosen without being tested against a
// spec.
void CTorvaMdlMatchArray::AddMatch(int object)
{
    CTorvaMdlMatch match;
    match.bMatched = true;
    match.idObject = object;
    Add(match);
}

// ============================================================================
// The interpreter: object, loading
// ============================================================================

CTorvaMdlInterpreter::CTorvaMdlInterpreter()
{
    Reset();
}

CTorvaMdlInterpreter::CTorvaMdlInterpreter(const CTorvaMdlInterpreter& other)
    : m_strMessage(other.m_strMessage), m_parser(other.m_parser), m_mdl(other.m_mdl), m_trace(other.m_trace)
{
}

CTorvaMdlInterpreter& CTorvaMdlInterpreter::operator=(const CTorvaMdlInterpreter& other)
{
    if (this != &other)
    {
        m_strMessage = other.m_strMessage;
        m_mdl = other.m_mdl;
        m_parser = other.m_parser;
        m_trace = other.m_trace;
    }
    return *this;
}

CTorvaMdlInterpreter::~CTorvaMdlInterpreter() = default;

// Also drops the parser and the bound model, so CreateParser has to follow before the next
// ParseMdl. The trace is replaced rather than cleared, because its Clear would keep the enabled
// flag and the text.
void CTorvaMdlInterpreter::Reset()
{
    m_strMessage.Empty();
    m_mdl.Clear();
    m_pTarget = nullptr;
    m_parser.Reset();
    m_trace = CTorvaMdlTrace();
}

CStdString CTorvaMdlInterpreter::GetMdlTokenText()
{
    return CStdString(MDL_TOKENS);
}

CStdString CTorvaMdlInterpreter::GetMdlGrammarText()
{
    return CStdString(MDL_GRAMMAR);
}

namespace {

// Atomic because GetGrammarBuildCount reads it without passing through the guard of the static in
// MdlGrammar, possibly while another thread is building.
std::atomic<int> g_nGrammarBuilds{0};

// The definition language's parser, built from the texts held in the
// program once per process: every interpreter (one per model job of a run)
// copies it instead of building the tables again.
struct SMdlGrammar
{
    CRumaParser parser;
    // False when the texts gave no parser; the parser member then holds the message that
    // CreateParser passes on.
    bool bBuilt = false;
};

// C++ runs the initializer of a local static once, and threads that arrive meanwhile wait for it,
// so no lock is needed here. The result is const and is only copied from afterwards. A failed
// build is kept as well: later calls see the same bBuilt and do not try again.
const SMdlGrammar& MdlGrammar()
{
    static const SMdlGrammar grammar = [] {
        SMdlGrammar built;
        built.bBuilt = built.parser.Create(CTorvaMdlInterpreter::GetMdlTokenText(),
                                           CTorvaMdlInterpreter::GetMdlGrammarText(), ACTION_MODE_EXPLICIT, false);
        // Counts attempts, so a failed build is counted too.
        ++g_nGrammarBuilds;
        return built;
    }();
    return grammar;
}

} // namespace

// Begins with a full Reset, so an earlier definition and the bound model are gone afterwards. The
// order of use is CreateParser, then ParseMdl or LoadFile, then SetModel or Validate.
bool CTorvaMdlInterpreter::CreateParser()
{
    Reset();
    const SMdlGrammar& grammar = MdlGrammar();
    if (!grammar.bBuilt)
    {
        m_strMessage = grammar.parser.GetMessage();
        return false;
    }
    m_parser = grammar.parser;
    return true;
}

// Stays at 0 until the first CreateParser and is 1 from then on, however many interpreters are
// made.
int CTorvaMdlInterpreter::GetGrammarBuildCount()
{
    return g_nGrammarBuilds;
}

// A file that cannot be read ends like a text that does not parse: the old definition is cleared
// and the reason is in the message. The bound model is left alone in both cases.
bool CTorvaMdlInterpreter::LoadFile(const CStdPath& path)
{
    CStdTextFile file;
    if (!file.Read(path, false, true))
    {
        m_mdl.Clear();
        m_strMessage = file.GetError();
        return false;
    }
    // The text keeps a byte-order mark that the file may begin with.
    CStdString text = file.GetText();
    // The mark's three bytes would otherwise reach the tokenizer in front of the first rule, where
    // the grammar has no place for them.
    if (text.StartsWith("\xEF\xBB\xBF", true))
        text.DeleteLeft(3);
    return ParseMdl(text);
}

// Goes from text to parse tree to MDL model, and each stage passes its own message on. The parser
// has to be there already: a call before CreateParser fails.
bool CTorvaMdlInterpreter::ParseMdl(const CStdString& text)
{
    m_strMessage.Empty();
    // Whatever fails below, no earlier or partly built definition may stay
    // behind looking ready.
    const auto fail = [this](const CStdString& message) {
        m_mdl.Clear();
        m_strMessage = message;
        return false;
    };
    if (m_parser.IsEmpty())
        return fail("There's no valid MLD parser!");
    if (text.IsEmpty())
        return fail("MDL spec is empty!");
    if (!m_parser.Parse(text))
        return fail("MDL: " + m_parser.GetMessage());
    CRumaParseTree tree;
    m_parser.GetParseTree(tree);
    // The message is put together before fail clears m_mdl, so the reason for a failed build is
    // not lost with the model.
    if (!m_mdl.Build(tree))
        return fail("MDL: " + m_mdl.GetMessage());
    // A bound model stays bound: the new definition is resolved against it.
    if (m_pTarget != nullptr)
        m_mdl.Bind(*m_pTarget);
    return true;
}

// Shared first step of SetModel and Validate: it empties the message and lets the call go on only
// with a loaded definition.
bool CTorvaMdlInterpreter::CheckDefinition()
{
    m_strMessage.Empty();
    if (!m_mdl.IsEmpty())
        return true;
    m_strMessage = "Interpreter was not created with a valid spec!";
    return false;
}

// Binding resolves the definition against this model, which lets the matching compare ids instead
// of texts. Null is accepted and takes the target away, after which FindMatches returns 0. A
// refused call leaves the earlier target in place.
bool CTorvaMdlInterpreter::SetModel(CTorvaModel* pModel)
{
    if (!CheckDefinition())
        return false;
    m_pTarget = pModel;
    if (pModel != nullptr)
        m_mdl.Bind(*pModel);
    return true;
}

// Applies the root rules in order, each to the objects its left side selects, and stops at the
// first failure, whose message stays for the caller. The model remains bound afterwards. A
// definition with an empty list of root rules gives true.
bool CTorvaMdlInterpreter::Validate(CTorvaModel* pModel)
{
    if (!CheckDefinition())
        return false;
    if (pModel == nullptr)
    {
        m_strMessage = "No model to validate!";
        return false;
    }
    m_pTarget = pModel;
    m_mdl.Bind(*pModel);
    m_nSteps = 0;
    const CStdArray<int> rules = m_mdl.GetRootRules();
    bool ok = true;
    for (int r = 0; ok && r < rules.GetSize(); ++r)
        ok = ValidateRule(rules[r]);
    // The position table describes the model as it was during this run. A later call must not read
    // it, since sub-objects may have moved by then.
    m_bPositions = false;
    m_aPositions.clear();
    return ok;
}

// FindRuleMatches and ApplyRule on each match, in the same order, with the
// same result; but each object is tested against the left side and checked
// against the right side at once, while its records are at hand, and no
// list of match records is made.
bool CTorvaMdlInterpreter::ValidateRule(int rule)
{
    const int left = m_mdl.GetObjectConst(rule).GetSubObject(0);
    // The base class's GetValueId is needed here: it gives the value's id within the definition,
    // where VALUE_ROOT belongs, whereas the MDL model's own GetValueId is the one MatchValues
    // compares with ids of the target.
    if (m_mdl.CTorvaModel::GetValueId(left) == CTorvaMdlModel::VALUE_ROOT)
        return ApplyRule(rule, m_pTarget->GetRoot());
    if (m_mdl.GetSymbolId(left) != CTorvaMdlModel::SYM_OBJECT)
    {
        m_strMessage.Format("Rule '%s' is not a valid root", m_mdl.GetValueText(left).GetString());
        return false;
    }
    CStdArray<int> candidates;
    // Sub-object 0 of an object spec is its symbol, which is enough to narrow down the whole
    // target; MatchObject then tests the values and sub-objects as well.
    GetCandidates(m_mdl.GetObjectSpecConst(m_mdl.GetObjectConst(left).GetSubObject(0)), -1, true, candidates);
    // Filling the table takes a pass over the whole target, and the remaining rules of the run use
    // it too. For a single candidate ApplyRule asks GetParentAndIndex instead.
    if (!m_bPositions && candidates.GetSize() > 1)
        FillPositions();
    CTorvaMdlMatch match;
    for (int candidate : candidates)
    {
        match.Clear();
        match.trace.bEnabled = false;
        if (MatchObject(left, candidate, match) && !ApplyRule(rule, candidate))
            return false;
    }
    return true;
}

// Notes for each object its index in its parent's list: with a list of 7, 4, 9, entry 4 becomes 1.
// Objects that stand in no list, such as the root, keep 0. The parent is not stored, so ApplyRule
// still asks the model for it.
void CTorvaMdlInterpreter::FillPositions()
{
    const CTorvaModel& target = *m_pTarget;
    m_aPositions.assign(static_cast<size_t>(target.GetObjectCount()), 0);
    for (int id = 0; id < target.GetObjectCount(); ++id)
    {
        const CTorvaObject& o = target.GetObjectConst(id);
        if (o.IsUnused())
            continue;
        const CStdArray<int>& subs = o.GetSubObjects();
        for (int i = 0; i < subs.GetSize(); ++i)
            if (target.IsValidObjectId(subs[i]))
                m_aPositions[static_cast<size_t>(subs[i])] = i;
    }
    m_bPositions = true;
}

// ============================================================================
// Finding the objects a rule applies to
// ============================================================================

int CTorvaMdlInterpreter::FindRuleMatches(CTorvaMdlMatchArray& matches, int rule)
{
    matches.RemoveAll();
    const CStdArray<int>& rules = m_mdl.GetRootRules();
    // A rule of -1 asks for the first root rule.
    if (rule == -1)
        rule = rules.IsEmpty() ? -1 : rules[0];
    if (rule == -1)
    {
        m_strMessage = "Invalid root object!";
        return -1;
    }
    const int left = m_mdl.GetObjectConst(rule).GetSubObject(0);
    if (m_mdl.CTorvaModel::GetValueId(left) == CTorvaMdlModel::VALUE_ROOT)
    {
        matches.AddMatch(m_pTarget != nullptr ? m_pTarget->GetRoot() : -1);
        return 1;
    }
    if (m_mdl.GetSymbolId(left) == CTorvaMdlModel::SYM_OBJECT)
        return FindMatches(left, -1, true, matches);
    m_strMessage.Format("Rule '%s' is not a valid root", m_mdl.GetValueText(left).GetString());
    return -1;
}

// Tells three cases apart: -1 without a target model, 0 with a message for an empty definition,
// and otherwise what FindRuleMatches gives for the first root rule.
int CTorvaMdlInterpreter::FindFirstRuleMatches(CTorvaMdlMatchArray& matches)
{
    if (m_pTarget == nullptr)
        return -1;
    if (m_mdl.IsEmpty())
    {
        m_strMessage = "MDL model is empty!";
        return 0;
    }
    return FindRuleMatches(matches, -1);
}

// Works in two stages: GetCandidates narrows the target down and MatchObject decides on each
// candidate. The trace is off, so the matches carry captures but no account of what failed.
int CTorvaMdlInterpreter::FindMatches(int objectNode, int scope, bool bRecursive, CTorvaMdlMatchArray& matches)
{
    matches.RemoveAll();
    if (m_pTarget == nullptr)
        return 0;
    const int symbolNode = m_mdl.GetObjectConst(objectNode).GetSubObject(0);
    CStdArray<int> candidates;
    GetCandidates(m_mdl.GetObjectSpecConst(symbolNode), scope, bRecursive, candidates);
    CTorvaMdlMatch match;
    for (int candidate : candidates)
    {
        match.Clear();
        match.trace.bEnabled = false;
        if (MatchObject(objectNode, candidate, match))
            matches.Add(match);
    }
    return matches.GetSize();
}

// The result has to include every object the spec can match, as FindMatches looks at nothing else,
// and it may include more. With a scope the spec plays no part; over the whole model its resolved
// ids pick the users of the fitting symbols.
void CTorvaMdlInterpreter::GetCandidates(const CTorvaMdlObjectSpec& spec, int scope, bool bRecursive,
                                         CStdArray<int>& candidates) const
{
    candidates.RemoveAll();
    if (m_pTarget == nullptr)
        return;
    const CTorvaModel& target = *m_pTarget;
    if (scope != -1)
    {
        if (bRecursive)
            target.GetSubtreeObjects(scope, TORVA_ORDER_PRE, candidates, true);
        else
            candidates = target.GetObjectConst(scope).GetSubObjects();
        return;
    }
    const CTorvaSymbolTable& symbols = target.GetSymbolTable();
    // The shortcuts through the symbol table serve recursive searches only; a non-recursive one
    // without scope falls through to the scan of all used objects at the end.
    if (bRecursive && spec.GetSymbolId() != -1)
    {
        candidates = symbols.GetSymbolConst(spec.GetSymbolId()).aiUsers.ToArray();
        return;
    }
    // A spec known only by name or subname can fit several symbols, so the users of each fitting
    // symbol are collected. The test is a single or, so a symbol that fits both ways adds its
    // users once.
    if (bRecursive && (spec.GetNameId() != -1 || spec.GetSubnameId() != -1))
    {
        for (int s = 0; s < symbols.GetCount(); ++s)
        {
            const CTorvaSymbol& entry = symbols.GetSymbolConst(s);
            if ((spec.GetNameId() != -1 && entry.idName == spec.GetNameId()) ||
                (spec.GetSubnameId() != -1 && entry.idSubname == spec.GetSubnameId()))
            {
                for (int user : entry.aiUsers)
                    candidates.Add(user);
            }
        }
        return;
    }
    // A scan would be wasted here: TestObjectSpec refuses every object when the symbol, name and
    // subname ids are all unset.
    if (bRecursive && !spec.IsAnyObject() && !spec.IsAnySymbol())
        return; // the spec's symbol does not occur in the target
    for (int id = 0; id < target.GetObjectCount(); ++id)
        if (target.GetObjectConst(id).IsUsed())
            candidates.Add(id);
}

// ============================================================================
// Matching
// ============================================================================

int CTorvaMdlInterpreter::GetCount(int parent) const noexcept
{
    // Parent -1 stands for a list that holds the root alone, so a rule on the root runs through
    // the same code as a rule on siblings.
    if (parent == -1)
        return 1;
    return m_pTarget != nullptr ? m_pTarget->GetChildCount(parent) : 0;
}

int CTorvaMdlInterpreter::GetCurrent(int parent, int position) const noexcept
{
    if (m_pTarget == nullptr)
        return -1;
    if (parent == -1)
        return position == 0 ? m_pTarget->GetRoot() : -1;
    return m_pTarget->GetObjectConst(parent).GetSubObject(position);
}

int CTorvaMdlInterpreter::SetTraceFailure(CTorvaMdlTrace& trace, int node, int parent, int position, int code) const
{
    const int object = GetCurrent(parent, position);
    trace.SetFailure(node, object, code);
    return object;
}

// Checks the right side from the object itself on: the first element is tried at the object's own
// position among its siblings, the next elements at those that follow. Example: for the third
// sub-object of object 12 the walk starts with parent 12 and position 2. Siblings left over behind
// the last element are no failure.
bool CTorvaMdlInterpreter::ApplyRule(int rule, int object)
{
    if (m_pTarget == nullptr)
        return false;
    int parent = -1;
    int position = 0;
    if (m_bPositions && m_pTarget->IsValidObjectId(object))
    {
        parent = m_pTarget->GetParent(object);
        position = m_aPositions[static_cast<size_t>(object)];
    }
    else
    {
        m_pTarget->GetParentAndIndex(object, parent, position);
    }
    // GetCurrent finds the root only at position 0 of parent -1.
    if (parent == -1)
        position = 0;
    m_strMessage.Empty();
    const int pattern = m_mdl.GetObjectConst(rule).GetSubObject(1);
    // Nearly every object matches, and a traced walk copies the trace of
    // every alternative that fails on the way: the walk goes untraced, and
    // only a failure is walked again with the trace that explains it (the
    // walk has no other effect, so both take the same steps).
    CTorvaMdlMatch match;
    CRuleStack stack;
    int start = position;
    int end = position;
    if (MatchElement(pattern, parent, start, end, match, stack))
        return true;
    match.Clear();
    match.trace.bEnabled = true;
    stack.RemoveAll();
    // The first walk may have moved both: MatchElement steps past an object before testing it, so
    // even a failure does not leave them as they were.
    start = end = position;
    if (MatchElement(pattern, parent, start, end, match, stack))
        return true;
    m_trace = match.trace;
    // The texts have to be filled in before Format can put them into the message.
    DescribeTrace(m_trace);
    m_strMessage = m_trace.Format(1);
    return false;
}

// The elements from node through its following siblings, in order, from the
// position on; each next element starts at the lowest position its
// predecessor allows, then the next higher (shortest consumption first).
// Nothing is required after the last element: the range it leaves is the
// run's range.
bool CTorvaMdlInterpreter::MatchRun(int node, int parent, int& position, int& end, CTorvaMdlMatch& match,
                                    CRuleStack& stack)
{
    // A definition without captures has none to keep and restore.
    const bool bCaptures = m_mdl.GetIdCount() > 0;
    CStdArray<int> kept;
    if (bCaptures)
        kept = match.aCaptures;
    const bool bEnabled = match.trace.bEnabled;
    // The walk works on copies, so the caller's position and end change only when the whole run
    // has matched.
    int p = position;
    int e = position;
    if (!MatchElement(node, parent, p, e, match, stack))
        return false;
    const int next = m_mdl.GetNextSibling(node);
    if (next == -1)
    {
        position = p;
        end = e;
        return true;
    }
    CStdArray<int> after;
    if (bCaptures)
        after = match.aCaptures;
    // Example: an optional element that matches at position 3 leaves the range 3 to 4, so the next
    // element is tried at 3, as if the optional one had been skipped, and then at 4.
    for (int i = p; i <= e; ++i)
    {
        // Each try starts from the captures the current element left, without those a failed try
        // has added.
        if (bCaptures)
            match.aCaptures = after;
        match.trace.Clear();
        match.trace.bEnabled = bEnabled;
        int q = i;
        int f = i;
        if (MatchRun(next, parent, q, f, match, stack))
        {
            position = q;
            end = f;
            return true;
        }
    }
    // All tries failed, so the captures go back to their state before this element.
    if (bCaptures)
        match.aCaptures = kept;
    return false;
}

// Repeats the operand from the position on while it matches and consumes
// objects; end becomes the farthest position reached.
bool CTorvaMdlInterpreter::MatchRepetition(int operand, int parent, int& end, int from, CTorvaMdlMatch& match,
                                           CRuleStack& stack)
{
    const int count = GetCount(parent);
    int r = from;
    while (r < count)
    {
        int p = r;
        int e = r;
        if (!MatchElement(operand, parent, p, e, match, stack))
            break;
        end = std::max(end, e);
        // This happens with an operand that can match nothing, as in ("a"?)*: the optional element
        // succeeds with e equal to r.
        if (e <= r)
            break; // nothing consumed: another round would not end
        // The next round starts at the farthest position this one reached; shorter takes of the
        // operand are not tried.
        r = e;
        // Only a round that matched is wiped. What a failing round recorded stays and can show why
        // the repetition ended.
        match.trace.Clear();
    }
    // Zero rounds are enough here: plus has matched its operand once before it calls this, and
    // star needs none.
    return true;
}

// On entry position is where the element is tried. On success position and end are the lowest and
// highest position at which the next element may start; on failure their values mean nothing.
// Example with objects "a" at 2, 3 and 4 and nothing behind them: "a" gives 3 to 3, "a"? gives 2
// to 3, "a"+ gives 3 to 5 and "a"* gives 2 to 5.
bool CTorvaMdlInterpreter::MatchElement(int node, int parent, int& position, int& end, CTorvaMdlMatch& match,
                                        CRuleStack& stack)
{
    // A measure of the work done since Validate last set it to 0; MatchObject adds to it too.
    ++m_nSteps;
    const bool bTrace = match.trace.bEnabled;
    // Untraced, with a definition that captures nothing, a sub-match has
    // nothing of its own to keep or to merge: it works on the caller's match
    // instead of a fresh one (the walk is the same, only the records go).
    const bool bShared = !bTrace && m_mdl.GetIdCount() == 0;
    const int count = GetCount(parent);
    const CTorvaObject& element = m_mdl.GetObjectConst(node);
    const int operand = element.GetSubObject(0);
    switch (element.GetSymbolId())
    {
    case CTorvaMdlModel::SYM_OBJECT:
    {
        // Has to be read before the next line moves position past the object.
        const int current = GetCurrent(parent, position);
        position = end = position + 1;
        if (bShared)
            return MatchObject(node, current, match);
        // MatchObject empties the captures of the match it is given, so it gets one of its own,
        // and its captures reach the caller's match only after success.
        CTorvaMdlMatch local;
        local.trace.bEnabled = bTrace;
        if (MatchObject(node, current, local))
        {
            match.MergeIds(local);
            return true;
        }
        if (bTrace)
        {
            match.trace.AddChild(local.trace);
            match.trace.SetFailure(node, current, MDL_FAIL_OBJECT);
        }
        return false;
    }
    // Takes one object without testing it and fails only past the end of the list.
    case CTorvaMdlModel::SYM_OP_ANY:
        if (position < count)
        {
            position = end = position + 1;
            return true;
        }
        SetTraceFailure(match.trace, node, parent, position, MDL_FAIL_NO_OBJECT);
        return false;
    case CTorvaMdlModel::SYM_OP_OPTIONAL:
        // Position stays put and only end may move, so the next element can start with the object
        // skipped or taken. A failing operand is no failure here.
        end = position;
        if (position < count)
        {
            int p = position;
            int e = position;
            if (MatchElement(operand, parent, p, e, match, stack))
                end = e;
        }
        return true;
    case CTorvaMdlModel::SYM_OP_OR:
    {
        if (bShared)
        {
            int p1 = position, e1 = position, p2 = position, e2 = position;
            // Both alternatives are walked even if the first one matches, because the next element
            // may need the longer of the two. Example: the ranges 4 to 4 and 5 to 7 combine to 4
            // to 7.
            const bool m1 = MatchElement(operand, parent, p1, e1, match, stack);
            const bool m2 = MatchElement(element.GetSubObject(1), parent, p2, e2, match, stack);
            if (m1 && m2)
            {
                position = std::min(p1, p2);
                end = std::max(e1, e2);
            }
            else if (m1 || m2)
            {
                position = m1 ? p1 : p2;
                end = m1 ? e1 : e2;
            }
            return m1 || m2;
        }
        CTorvaMdlMatch first;
        CTorvaMdlMatch second;
        first.trace.bEnabled = second.trace.bEnabled = bTrace;
        int p1 = position, e1 = position, p2 = position, e2 = position;
        const bool m1 = MatchElement(operand, parent, p1, e1, first, stack);
        const bool m2 = MatchElement(element.GetSubObject(1), parent, p2, e2, second, stack);
        if (!m1 && !m2)
        {
            if (bTrace)
            {
                // Both attempts are put below the failed or, since a match of either would have
                // been enough.
                match.trace.AddChild(first.trace);
                match.trace.AddChild(second.trace);
                SetTraceFailure(match.trace, node, parent, position, MDL_FAIL_OR);
            }
            return false;
        }
        if (m1 && m2)
        {
            position = std::min(p1, p2);
            end = std::max(e1, e2);
            // Where both alternatives set the same index the first one's capture stays, as
            // MergeIds fills only empty entries.
            match.MergeIds(first);
            match.MergeIds(second);
            return true;
        }
        position = m1 ? p1 : p2;
        end = m1 ? e1 : e2;
        match.MergeIds(m1 ? first : second);
        return true;
    }
    case CTorvaMdlModel::SYM_OP_PLUS:
    {
        if (bShared)
        {
            if (!MatchElement(operand, parent, position, end, match, stack))
                return false;
            // end goes in twice: by value as the place where the repetition starts, and by
            // reference as the far end to extend. position stays where the first operand left it,
            // so at least one operand is taken.
            return MatchRepetition(operand, parent, end, end, match, stack);
        }
        CTorvaMdlMatch local;
        local.trace.bEnabled = bTrace;
        if (!MatchElement(operand, parent, position, end, local, stack))
        {
            if (bTrace)
            {
                match.trace.AddChild(local.trace);
                SetTraceFailure(match.trace, node, parent, position, MDL_FAIL_PLUS);
            }
            return false;
        }
        return MatchRepetition(operand, parent, end, end, match, stack);
    }
    case CTorvaMdlModel::SYM_OP_STAR:
        // The range begins at position itself, which covers the case that nothing is taken.
        end = position;
        return MatchRepetition(operand, parent, end, position, match, stack);
    case CTorvaMdlModel::SYM_PATTERN:
        // Every element of a right side takes part, in sequence.
        return MatchRun(operand, parent, position, end, match, stack);
    case CTorvaMdlModel::SYM_RULE:
    {
        // The link leads to the name on the left side of the rule; its next sibling is the rule's
        // right side.
        const int declaration = m_mdl.GetLinkedObject(node);
        const int current = GetCurrent(parent, position);
        // The same rule on the same object while it is still open would call itself without end,
        // as in x : x, "b"; where x begins with itself. The same rule on another object is fine.
        for (const CTorvaMdlRuleData& entry : stack)
        {
            if (entry.idObject == current && entry.idRule == declaration)
            {
                m_strMessage.Format("Recursion for rule %s!", m_mdl.GetValueText(declaration).GetString());
                return false;
            }
        }
        stack.Add(CTorvaMdlRuleData{current, declaration});
        if (bShared)
        {
            const bool ok = MatchElement(m_mdl.GetNextSibling(declaration), parent, position, end, match, stack);
            // The entry goes on success and failure alike. Left behind, it would make a later use
            // of the rule on this object look like recursion.
            stack.RemoveAt(stack.GetSize() - 1);
            return ok;
        }
        CTorvaMdlMatch local;
        local.trace.bEnabled = bTrace;
        const bool ok = MatchElement(m_mdl.GetNextSibling(declaration), parent, position, end, local, stack);
        if (!ok && bTrace)
        {
            match.trace.AddChild(local.trace);
            SetTraceFailure(match.trace, node, parent, position, MDL_FAIL_RULE);
        }
        stack.RemoveAt(stack.GetSize() - 1);
        return ok;
    }
    default:
        return false;
    }
}

// Matches a sub-object list that has to be used up completely, which sets it apart from MatchRun.
// Each call handles one element and calls itself for the next sibling, from the lowest possible
// start upwards. The rule stack is new in each call, so the recursion check covers the walk of one
// element.
bool CTorvaMdlInterpreter::MatchSequence(int node, int parent, int start, CTorvaMdlMatch& match)
{
    const bool bCaptures = m_mdl.GetIdCount() > 0;
    CStdArray<int> kept;
    if (bCaptures)
        kept = match.aCaptures;
    const bool bEnabled = match.trace.bEnabled;
    int position = start;
    int end = start;
    CRuleStack stack;
    if (!MatchElement(node, parent, position, end, match, stack))
        return false;
    const int next = m_mdl.GetNextSibling(node);
    if (next == -1)
    {
        // The last element has to be able to reach the end of the list. Example with three
        // sub-objects: a last element _* tried at 1 gives an end of 3 and the list is used up; a
        // last element "a" tried at 1 gives 2, and one object is left over.
        if (GetCount(parent) <= end)
        {
            match.bMatched = true;
            return true;
        }
        match.bMatched = false;
        SetTraceFailure(match.trace, node, parent, end, MDL_FAIL_LEFT_OVER);
        return false;
    }
    for (int i = position; i <= end; ++i)
    {
        if (bCaptures && i == start)
            match.aCaptures = kept;
        else if (bCaptures && i == start + 1)
            for (int k = 0; k < kept.GetSize(); ++k)
                match.SetId(k, kept[k]);
        // Each try begins with an empty trace, so after a failure the trace tells of the last try
        // only.
        match.trace.Clear();
        match.trace.bEnabled = bEnabled;
        if (MatchSequence(next, parent, i, match))
            return true;
    }
    return false;
}

// Goes from the widest spec to the narrowest: any object at all, then kind, sub-kind and
// declaration flag, then any symbol of that kind. After that the first id that is set decides, in
// the order symbol, name, subname, by comparing numbers only.
bool CTorvaMdlInterpreter::TestObjectSpec(int symbolNode, int object) const
{
    if (m_pTarget == nullptr)
        return false;
    const CTorvaMdlObjectSpec& spec = m_mdl.GetObjectSpecConst(symbolNode);
    if (spec.IsAnyObject())
        return true;
    const CTorvaObject& o = m_pTarget->GetObjectConst(object);
    if (o.GetKind() != spec.GetKind() || o.GetSubKind() != spec.GetSubKind() ||
        o.IsDeclaration() != spec.IsDeclaration())
        return false;
    if (spec.IsAnySymbol())
        return true;
    if (spec.GetSymbolId() != -1)
        return o.GetSymbolId() == spec.GetSymbolId();
    const CTorvaSymbol& symbol = m_pTarget->GetSymbolTable().GetSymbolConst(o.GetSymbolId());
    if (spec.GetNameId() != -1)
        return o.GetSymbolId() != -1 && symbol.idName == spec.GetNameId();
    if (spec.GetSubnameId() != -1)
        return o.GetSymbolId() != -1 && symbol.idSubname == spec.GetSubnameId();
    // None of the ids is set, so the symbol is unknown in the target and no object can have it.
    return false;
}

// Walks the value expression of a spec down to its single values. An object without value fails
// each plain comparison and therefore passes a negated one: a spec that asks for not "x" accepts
// it.
bool CTorvaMdlInterpreter::MatchValues(int node, int object) const
{
    if (m_pTarget == nullptr)
        return false;
    const CTorvaObject& element = m_mdl.GetObjectConst(node);
    switch (element.GetSymbolId())
    {
    case CTorvaMdlModel::SYM_VALUES:
        return MatchValues(element.GetSubObject(0), object);
    case CTorvaMdlModel::SYM_OP_NOT:
        return !MatchValues(element.GetSubObject(0), object);
    case CTorvaMdlModel::SYM_OP_OR:
        return MatchValues(element.GetSubObject(0), object) || MatchValues(element.GetSubObject(1), object);
    case CTorvaMdlModel::SYM_VALUE:
    {
        const int value = m_pTarget->GetValueId(object);
        // The test for -1 keeps an object without value from equalling a definition value whose
        // own id is -1.
        return value != -1 && value == m_mdl.GetValueId(node);
    }
    default:
        return false;
    }
}

// An empty list () demands an object without sub-objects. A spec written without a list has no
// such part, and then MatchObject does not look at the sub-objects at all.
bool CTorvaMdlInterpreter::MatchSubObjects(int node, int object, CTorvaMdlMatch& match)
{
    const int first = m_mdl.GetObjectConst(node).GetSubObject(0);
    if (first == -1)
    {
        if (m_pTarget->GetChildCount(object) > 0)
        {
            match.trace.SetFailure(node, object, MDL_FAIL_SUB_OBJECTS);
            return false;
        }
        match.bMatched = true;
        return true;
    }
    return MatchSequence(first, object, 0, match);
}

// Tests the parts of one object spec one after the other and ends at the first that fails. The
// match is reset at the start, so captures the caller had in it are lost.
bool CTorvaMdlInterpreter::MatchObject(int node, int object, CTorvaMdlMatch& match)
{
    ++m_nSteps;
    match.bMatched = false;
    // One empty capture per index of the definition.
    const int nIds = m_mdl.GetIdCount();
    if (match.aCaptures.GetSize() != nIds)
        match.aCaptures.SetSize(nIds);
    for (int& capture : match.aCaptures)
        capture = -1;
    // An id that names no object is an ordinary case: GetCurrent can give -1 where nothing stands,
    // and the match then fails without recording anything.
    if (m_pTarget == nullptr || !m_pTarget->IsValidObjectId(object) || m_pTarget->GetObjectConst(object).IsUnused())
        return false;
    for (int part : m_mdl.GetObjectConst(node).GetSubObjects())
    {
        switch (m_mdl.GetSymbolId(part))
        {
        case CTorvaMdlModel::SYM_SYMBOL:
            if (!TestObjectSpec(part, object))
            {
                match.trace.SetFailure(part, object, MDL_FAIL_SYMBOL);
                return false;
            }
            break;
        case CTorvaMdlModel::SYM_VALUES:
            if (!MatchValues(part, object))
            {
                match.trace.SetFailure(part, object, MDL_FAIL_VALUE);
                return false;
            }
            break;
        case CTorvaMdlModel::SYM_SUB_OBJECTS:
            if (!MatchSubObjects(part, object, match))
                return false;
            break;
        case CTorvaMdlModel::SYM_ID:
            // The grammar puts the index before the sub-object list, so the outer object claims it
            // before an inner one with the same index, which SetId then refuses.
            match.SetId(m_mdl.GetObjectConst(part).GetUserId(), object);
            break;
        default:
            break;
        }
    }
    // Both fields are set after the parts, because in the shared mode of MatchElement the
    // sub-objects are matched with this same record and leave the id of an inner object in it.
    match.bMatched = true;
    match.idObject = object;
    return true;
}

// ============================================================================
// Failure texts
// ============================================================================

void CTorvaMdlInterpreter::DescribeTrace(CTorvaMdlTrace& trace) const
{
    const CTorvaModel* target = m_pTarget;
    // The message names the rule around the failing node; where no rule stands above it, the
    // nearest object spec serves instead.
    int owner = m_mdl.FindAncestorBySymbol(trace.idNode, CTorvaMdlModel::SYM_RULE);
    if (owner == -1)
        owner = m_mdl.FindAncestorBySymbol(trace.idNode, CTorvaMdlModel::SYM_OBJECT);
    CStdString ruleTag;
    CStdString inRuleTag;
    const int left = m_mdl.GetObjectConst(owner).GetSubObject(0);
    if (owner != -1 && left != -1)
    {
        const CStdString source = m_mdl.GetSourceText(left);
        // Two wordings of one tag. The first follows the text of a target object, as in:
        // Unexpected object 'x' (5) -- rule expr. The second follows a piece of the definition, as
        // in: Failed plus 'y' in rule expr.
        ruleTag.Format(" -- rule %s", source.GetString());
        inRuleTag.Format(" in rule %s", source.GetString());
    }
    const int object = trace.idObject;
    // Without a target both texts stay empty and only the definition's side of the message is
    // filled.
    const CStdString symbol = target != nullptr ? target->GetSymbolText(object) : CStdString();
    const CStdString value = target != nullptr ? target->GetValueText(object) : CStdString();
    CStdString& text = trace.strText;
    switch (trace.nCode)
    {
    case MDL_FAIL_NO_OBJECT:
        text.Format("Expected object after '%s' (%d)%s.", symbol.GetString(), object, ruleTag.GetString());
        break;
    case MDL_FAIL_SUB_OBJECTS:
        text.Format("Object '%s' (%d) cannot have sub-objects%s.", symbol.GetString(), object, ruleTag.GetString());
        break;
    case MDL_FAIL_SYMBOL:
        text.Format("Symbol '%s' doesn't match '%s' (%d)%s.", m_mdl.GetValueText(trace.idNode).GetString(),
                    symbol.GetString(), object, ruleTag.GetString());
        break;
    case MDL_FAIL_VALUE:
        text.Format("Invalid value '%s' of object '%s' (%d)%s.", value.GetString(), symbol.GetString(), object,
                    ruleTag.GetString());
        break;
    case MDL_FAIL_LEFT_OVER:
        text.Format("Unexpected object '%s' (%d)%s.", symbol.GetString(), object, ruleTag.GetString());
        break;
    case MDL_FAIL_OBJECT:
        text.Format("Unmatched object '%s'%s.", m_mdl.GetSourceText(trace.idNode).GetString(), inRuleTag.GetString());
        break;
    case MDL_FAIL_OR:
        text.Format("Failed or '%s'%s.", m_mdl.GetSourceText(trace.idNode).GetString(), inRuleTag.GetString());
        break;
    case MDL_FAIL_PLUS:
        text.Format("Failed plus '%s'%s.", m_mdl.GetSourceText(trace.idNode).GetString(), inRuleTag.GetString());
        break;
    case MDL_FAIL_RULE:
        text.Format("Failed rule '%s'%s.", m_mdl.GetValueText(trace.idNode).GetString(), inRuleTag.GetString());
        break;
    default:
        // A trace that recorded no failure of its own ends here and gets an empty text in place of
        // any earlier one.
        text.Empty();
        break;
    }
    // Goes down the whole tree, so that Format finds the text of each level filled in.
    for (CTorvaMdlTrace& child : trace.aChildren)
        DescribeTrace(child);
}
