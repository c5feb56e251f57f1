// CSqlGrammar: loading the grammar, the recovering parse and the tree text.
#include "languages/sql/SqlGrammar.h"

#include "base/StdPath.h"
#include "base/StdTextFile.h"

#include <vector>

namespace {

// At most this many terminals are named in an error; a longer list adds
// "...". A statement start alone can be followed by some forty keywords.
constexpr int kMaxExpectedShown = 12;

} // namespace

// Gives one line in the form x.sql:3:7: syntax error at 'FORM', expected FROM. At the end of the
// text there is no offending token, so a fixed phrase takes its place.
CStdString CSqlParseError::Format() const
{
    CStdString text;
    text.Format("%s:%d:%d: syntax error", CStdPath(strFile).GetHostText().GetString(), nLine, nColumn);
    if (bAtEnd)
        text += " at the end of the text";
    else
        text.AppendFormat(" at '%s'", strFound.GetString());
    text.AppendFormat(", expected %s", strExpected.GetString());
    return text;
}

bool CSqlGrammar::Load(const CStdString& folder)
{
    CStdString base(folder);
    // A separator is added only when one is lacking, so "sql" and "sql/" lead to the same files.
    // An empty folder stays empty, which leaves bare file names.
    if (!base.IsEmpty() && !base.EndsWith("/", true) && !base.EndsWith("\\", true))
        base += "/";
    return LoadFiles(base + GRAMMAR_NAME + ".xml", base + GRAMMAR_NAME + ".bnf");
}

bool CSqlGrammar::LoadFiles(const CStdString& tokenPath, const CStdString& bnfPath)
{
    // Emptied first, so after a failure the message belongs to this call. Each failing step
    // returns at once with its own text.
    m_strMessage.Empty();
    CStdTextFile tokens;
    if (!tokens.ReadFile(tokenPath))
    {
        m_strMessage.Format("%s: cannot read the token definitions", tokenPath.GetString());
        return false;
    }
    CStdTextFile bnf;
    if (!bnf.ReadFile(bnfPath))
    {
        m_strMessage.Format("%s: cannot read the grammar", bnfPath.GetString());
        return false;
    }
    if (!m_parser.Create(tokens.GetText(), bnf.GetText(), ACTION_MODE_EXPLICIT, false))
    {
        m_strMessage.Format("%s: %s", bnfPath.GetString(), m_parser.GetMessage().GetString());
        return false;
    }
    m_parser.SetPumpMessages(false);
    return true;
}

// An unreadable file returns before Parse is reached, leaving the tree and the errors as the
// caller passed them.
bool CSqlGrammar::ParseFile(const CStdString& path, CRumaParseTree& tree, CStdArray<CSqlParseError>& errors)
{
    CStdTextFile file;
    if (!file.ReadFile(path))
    {
        m_strMessage.Format("%s: cannot read the file", path.GetString());
        return false;
    }
    return Parse(file.GetText(), path, tree, errors);
}

int CSqlGrammar::FindTokenId(const CRumaParser& parser, const char* name)
{
    const CRumaTokenDefTree& defs = parser.GetTokenizer().GetTokenStream().tokenDefs;
    for (int id = 0; id < defs.GetTokenCount(); ++id)
        if (defs.GetTokenName(id) == name)
            return id;
    return -1;
}

// False has two meanings: errors were found and blanked, in which case the tree holds the
// statements that are left, or the parse could not be done, in which case the tree is empty and
// the message says why. New errors are appended to those already in the list.
bool CSqlGrammar::Parse(const CStdString& text, const CStdString& fileName, CRumaParseTree& tree,
                        CStdArray<CSqlParseError>& errors)
{
    m_strMessage.Empty();
    if (!IsLoaded())
    {
        tree = CRumaParseTree();
        m_strMessage = "The SQL grammar is not loaded";
        return false;
    }
    return ParseWithRecovery(m_parser, text, fileName, tree, errors, m_strMessage);
}

bool CSqlGrammar::ParseWithRecovery(CRumaParser& parser, const CStdString& text, const CStdString& fileName,
                                    CRumaParseTree& tree, CStdArray<CSqlParseError>& errors, CStdString& message)
{
    tree = CRumaParseTree();
    const int idSemi = FindTokenId(parser, "T_SEMI");
    CStdString work(text);
    bool bClean = true;
    // Every round blanks at least one non-blank character, so the rounds
    // are bounded by the length of the text.
    for (;;)
    {
        // Each round parses the whole text again, with the faulty statements found so far
        // overwritten by blanks. The loop ends when the rest parses.
        if (parser.Parse(work))
            break;
        bClean = false;
        const CRumaTokenStream& stream = parser.GetTokenizer().GetTokenStream();
        const int errorToken = parser.GetErrorToken();
        CSqlParseError error;
        error.strFile = fileName;
        error.strExpected = FindExpected(parser, errorToken);
        int start = 0;
        int stop = work.GetLength();
        if (errorToken >= 0 && errorToken < stream.GetCount())
        {
            const CRumaTokElm& token = stream.GetAt(errorToken);
            // Token positions count from 0 and the reported ones from 1.
            error.nLine = token.iLine + 1;
            error.nColumn = token.iColumn + 1;
            error.strFound = stream.GetTokenText(errorToken);
            // The faulty statement runs from just after the previous semicolon, or from the start
            // of the text when there is none.
            for (int t = errorToken - 1; t >= 0; --t)
                if (stream.GetAt(t).idToken == idSemi)
                {
                    start = stream.GetAt(t).iOffset + 1;
                    break;
                }
            // The search begins at the error token itself, so a semicolon that is the error ends
            // the range. The semicolon is blanked along with its statement; without one the range
            // reaches the end of the text.
            for (int t = errorToken; t < stream.GetCount(); ++t)
                if (stream.GetAt(t).idToken == idSemi)
                {
                    stop = stream.GetAt(t).iOffset + 1;
                    break;
                }
        }
        else
        {
            error.strFound = "end of file";
            error.bAtEnd = true;
            int line = 1;
            int column = 1;
            // No token marks the place, so line and column are counted through the whole text to
            // the position after its last character.
            for (int i = 0; i < work.GetLength(); ++i)
            {
                if (work[i] == '\n')
                {
                    ++line;
                    column = 1;
                }
                else
                {
                    ++column;
                }
            }
            error.nLine = line;
            error.nColumn = column;
            for (int t = stream.GetCount() - 1; t >= 0; --t)
                if (stream.GetAt(t).idToken == idSemi)
                {
                    start = stream.GetAt(t).iOffset + 1;
                    break;
                }
        }
        errors.Add(error);
        bool bChanged = false;
        for (int i = start; i < stop && i < work.GetLength(); ++i)
        {
            const char c = work[i];
            // Characters are replaced one for one and line breaks are kept, so offsets, lines and
            // columns in later rounds still match the original text.
            if (c != '\n' && c != '\r' && c != ' ')
            {
                work.SetAt(i, ' ');
                bChanged = true;
            }
        }
        // With nothing left to blank, the next round would fail in the same way without end. The
        // tree is still the empty one set at the start.
        if (!bChanged)
        {
            message = parser.GetMessage();
            return false;
        }
    }
    parser.GetParseTree(tree);
    // The tree's token texts refer to the text parsed; a blanked statement
    // simply has no tokens left.
    return bClean;
}

CStdString CSqlGrammar::ShowTerminal(const CRumaParser& parser, int symbol)
{
    // As the source writes it: the keyword, the symbol in quotes, a word for
    // a class of tokens.
    return symbol == 0 ? CStdString("end of file") : parser.GetSymbolDisplayText(symbol);
}

// Rebuilds the parser's stack up to the error by replaying the tokens before it, then tries each
// terminal on a copy of that stack. A terminal that can be shifted there is an expected one.
CStdString CSqlGrammar::FindExpected(const CRumaParser& parser, int errorToken)
{
    const CRumaTokenStream& stream = parser.GetTokenizer().GetTokenStream();
    const int nTranslate = parser.aTranslate.GetSize();
    auto symbolOf = [&](int t) {
        const int id = stream.GetAt(t).idToken;
        return id >= 0 && id < nTranslate ? parser.aTranslate.GetAt(id) : -1;
    };
    // Runs the automaton over one symbol; false at an error.
    auto step = [&](std::vector<int>& stack, int symbol) {
        for (int guard = 0; guard < 100000; ++guard)
        {
            // A positive action shifts to that state, 0 is an error, and a negative one reduces by
            // a rule counted from 1: -5 means the rule at index 4. After a reduction the loop asks
            // again for the same symbol, until it is shifted or refused.
            const int action = parser.GetAction(stack.back(), symbol);
            if (action > 0)
            {
                stack.push_back(action);
                return true;
            }
            if (action == 0)
                return false;
            const int r = -action;
            const int k = parser.aRuleLength.GetAt(r - 1);
            // The start state at the bottom must survive the reduction, since the goto is looked
            // up from the state left on top.
            if (k >= static_cast<int>(stack.size()))
                return false;
            stack.resize(stack.size() - k);
            const int next = parser.GetGoto(stack.back(), parser.aRuleLhs.GetAt(r - 1) - parser.nTokens);
            if (next < 0)
                return false;
            stack.push_back(next);
        }
        return false;
    };
    std::vector<int> stack{0};
    const int last = errorToken >= 0 ? errorToken : stream.GetCount();
    for (int t = 0; t < last; ++t)
    {
        const int symbol = symbolOf(t);
        // Tokens without a grammar symbol are skipped, as they don't move the automaton.
        if (symbol >= 0 && !step(stack, symbol))
            break;
    }
    // Classes of tokens and delimiters first, then the keywords.
    CStdString list;
    int shown = 0;
    bool bMore = false;
    for (int pass = 0; pass < 2 && !bMore; ++pass)
    {
        for (int symbol = 0; symbol < parser.nTokens; ++symbol)
        {
            const bool bKeyword = symbol != 0 && parser.astrSymbols.GetAt(symbol).StartsWith("K_", true);
            if (bKeyword != (pass == 1))
                continue;
            // A trial may reduce and shift, so it works on a copy and the next terminal starts
            // again from the state at the error.
            std::vector<int> trial(stack);
            if (!step(trial, symbol))
                continue;
            const CStdString& name = parser.astrSymbols.GetAt(symbol);
            if (name == "t_garbage" || name == "t_labelspace")
                continue;
            const CStdString text = ShowTerminal(parser, symbol);
            // Different terminals can have the same display text, which is listed once. The
            // separators around both strings make whole entries match, so a text A isn't taken as
            // present because of AB.
            if ((", " + list + ",").Find((", " + text + ",").GetString()) != -1)
                continue;
            // Tested after the duplicates are dropped, so the dots appear only when a thirteenth
            // different text exists.
            if (shown == kMaxExpectedShown)
            {
                bMore = true;
                break;
            }
            if (!list.IsEmpty())
                list += ", ";
            list += text;
            ++shown;
        }
    }
    if (bMore)
        list += ", ...";
    return list.IsEmpty() ? CStdString("nothing more") : list;
}

// Writes a node as its name followed by its children in parentheses, by recursion: a node a with
// children b and c gives a(b, c). A leaf is its name alone, -1 stands for the root, and an id that
// is no node gives an empty text.
CStdString CSqlGrammar::FormatTree(const CRumaParseTree& tree, int node)
{
    if (node == -1)
        node = tree.GetRoot();
    if (!tree.IsNode(node))
        return CStdString();
    CStdString text = tree.GetNodeName(node);
    const int child = tree.FirstChild(node);
    if (child != -1)
    {
        text += "(";
        for (int c = child; c != -1; c = tree.NextSibling(c))
        {
            if (c != child)
                text += ", ";
            text += FormatTree(tree, c);
        }
        text += ")";
    }
    return text;
}
