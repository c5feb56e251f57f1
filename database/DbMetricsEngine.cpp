// CDbMetricsEngine: the collection passes over one model (sources, lines,
// main units, units, line kinds, statement lines) and the rows.
#include "database/DbMetricsEngine.h"

#include "base/StdTextFile.h"
#include "database/DbField.h"
#include "model/hyper/TorvaHyperModel.h"
#include "model/hyper/TorvaLanguage.h"
#include "model/lang/LangLanguage.h"
#include "model/lang/LangModel.h"
#include "parser/RumaTokenDefTree.h"

#include <algorithm>
#include <cstring>

namespace {

// The characters a comment rule is made of; the token streams also carry
// the white space between tokens as comment tokens, which say nothing.
constexpr const char* RULE_CHARACTERS = " */-'\t\r\n\f\v";

// Index of the line holding the offset; -1 outside every line.
int LineOf(const std::vector<CDbMetricsEngine::SLine>& lines, int iOffset)
{
    // upper_bound gives the first line starting after the offset, so the line before it is the
    // candidate. This needs the lines sorted by iStart, as CutLines delivers them.
    auto it = std::upper_bound(lines.begin(), lines.end(), iOffset,
                               [](int offset, const CDbMetricsEngine::SLine& line) { return offset < line.iStart; });
    if (it == lines.begin())
        return -1;
    const int i = static_cast<int>(it - lines.begin()) - 1;
    return iOffset <= lines[i].iEnd ? i : -1;
}

} // namespace

// ---- the run -----------------------------------------------------------------------------------

void CDbMetricsEngine::Reset()
{
    // The measured sources and the unit counter span all models of a run, so they are cleared only
    // here and not in ProcessModel. The loader pointer is kept.
    m_languages.clear();
    m_measured.clear();
    m_nUnitCounter = 0;
    m_nProjectNumber = -1;
    m_strIndustry = CStdString();
    m_strProjectName = CStdString();
    m_pHyper = nullptr;
}

// Starts a new run. Since Reset drops the project data and the hyper model, SetProject and Init
// must be called after this.
void CDbMetricsEngine::SetLoader(CDbLoader* pLoader)
{
    Reset();
    m_pLoader = pLoader;
}

void CDbMetricsEngine::SetProject(int nNumber, const CStdString& name, const CStdString& industry)
{
    m_nProjectNumber = nNumber;
    m_strProjectName = name;
    m_strIndustry = industry;
}

// Builds one entry per language in use, in the order in which the models first use them. Calling
// it again sets the source counts back, as they live in these entries, but leaves the measured
// sources and unit numbers.
void CDbMetricsEngine::Init(CTorvaHyperModel* pHyperModel)
{
    m_pHyper = pHyperModel;
    m_languages.clear();
    if (m_pHyper == nullptr)
        return;
    const CTorvaLanguageMgr& mgr = m_pHyper->GetLanguageMgr();
    std::vector<int> seen;
    for (int id = 0; id < m_pHyper->GetModelCount(); ++id)
    {
        const int index = m_pHyper->GetModelLanguageIndex(id);
        // Models with the language indexes 2, 0, 2 give two entries, for 2 and then 0. A model
        // without a language is passed over.
        if (index < 0 || std::find(seen.begin(), seen.end(), index) != seen.end())
            continue;
        seen.push_back(index);
        const CTorvaLanguage* pLanguage = mgr.GetLanguage(index);
        if (pLanguage == nullptr)
            continue;
        SLanguage language;
        language.idLanguage = pLanguage->GetLanguageId();
        language.iIndex = index;
        language.strName = pLanguage->GetName();
        language.strDescription = pLanguage->GetDisplayName();
        // Only a CLangLanguage has these figures; for other languages the entry keeps its
        // defaults.
        if (const auto* pLang = dynamic_cast<const CLangLanguage*>(pLanguage))
        {
            language.nCodeArchitecture = pLang->GetCodeArchitecture();
            language.nDataArchitecture = pLang->GetDataArchitecture();
            language.nCategory = pLang->GetCategory();
            language.nLocPerFp = pLang->GetLocPerFunctionPoint();
            language.dHoursPerFp = pLang->GetHoursPerFunctionPoint();
        }
        m_languages.push_back(language);
    }
}

// Returns a position in m_languages, not a language id, or -1 when the model has no language or
// Init did not list it.
int CDbMetricsEngine::FindLanguage(int idModel) const
{
    const CTorvaLanguage* pLanguage = m_pHyper == nullptr ? nullptr : m_pHyper->GetModelLanguage(idModel);
    if (pLanguage == nullptr)
        return -1;
    for (int i = 0; i < static_cast<int>(m_languages.size()); ++i)
        if (m_languages[i].idLanguage == pLanguage->GetLanguageId())
            return i;
    return -1;
}

// ---- one model ---------------------------------------------------------------------------------

bool CDbMetricsEngine::ProcessModel(CLangModel& model, CQuarnIndexMap& map, const CStdArray<CDbOrgSource>& positions)
{
    if (model.IsSelected())
        return true;
    // The members from here on describe one model only and are emptied before the passes. The
    // passes build on each other: sources and token lines first, main units before units, and line
    // kinds before the include points that amend them.
    m_iLanguage = FindLanguage(model.GetModelId());
    m_tokens.clear();
    m_sources.clear();
    m_abMeasuredBefore.clear();
    m_sourceIndex.clear();
    m_mainUnitOf.clear();
    m_unitOf.clear();
    RegisterSources(model, !map.IsEmpty(), positions);
    CollectMainUnits(model);
    CollectUnits(model);
    ClassifyLines(model);
    MarkIncludePoints(model, map);
    MarkStatementLines(model);
    MeasureTokenColumns();
    for (std::size_t i = 0; i < m_sources.size(); ++i)
    {
        // A source shared by several models is counted once, for the language of the model that
        // measured it first.
        if (m_abMeasuredBefore[i] || m_iLanguage < 0)
            continue;
        SLanguage& language = m_languages[m_iLanguage];
        (m_sources[i].nKind == DB_ORG_INCLUDE ? language.nCopybooks : language.nOrgSources) += 1;
    }
    WriteSourceRows(model);
    // Assigning an empty vector gives the memory back, which clear() would not do, so a large
    // token list is not held until the next model.
    m_tokens = std::vector<SToken>();
    return true;
}

// An index outside the list gives a fresh scratch token instead of an error. The next such call
// overwrites it, so a result that must last has to be copied, as the callers here do.
CDbMetricsEngine::SToken& CDbMetricsEngine::Token(int i)
{
    if (i < 0 || i >= static_cast<int>(m_tokens.size()))
    {
        m_scratchToken = SToken();
        return m_scratchToken;
    }
    return m_tokens[i];
}

// Writes to a line that does not exist end in the scratch line and are lost. The passes use this
// on purpose and may pass -1 without a test of their own.
CDbMetricsEngine::SLine& CDbMetricsEngine::Line(int iSource, int iLine)
{
    if (iSource < 0 || iSource >= static_cast<int>(m_sources.size()) || iLine < 0 ||
        iLine >= static_cast<int>(m_sources[iSource].lines.size()))
    {
        m_scratchLine = SLine();
        return m_scratchLine;
    }
    return m_sources[iSource].lines[iLine];
}

// The object's last token in the source of its first: a paragraph that ends
// with the text of a copybook ends, in its own source, at the COPY.
CDbMetricsEngine::SToken CDbMetricsEngine::LastTokenIn(const CTorvaObject& object, int iSource)
{
    const int iFirst = std::max(0, object.GetTokenBegin());
    // Searching backwards finds the last match at once. If tokens 5 and 6 lie in the source and 7
    // to 9 in a copybook, the result is token 6.
    for (int i = object.GetTokenEnd(); i >= iFirst; --i)
        if (Token(i).iSource == iSource)
            return Token(i);
    // Reached when no token of the object lies in the source; the result may then belong to
    // another source.
    return Token(object.GetTokenEnd());
}

// True only for sources this model is the first to use. The passes ask this before they write, so
// a shared copybook is not measured again with every model that includes it.
bool CDbMetricsEngine::IsMeasured(int iSource) const
{
    return iSource >= 0 && iSource < static_cast<int>(m_sources.size()) && !m_abMeasuredBefore[iSource];
}

// The model's original sources: the main source first, then every other
// OrgSrcId its tokens come from, in order of first use.
void CDbMetricsEngine::RegisterSources(CLangModel& model, bool bMapped, const CStdArray<CDbOrgSource>& positions)
{
    const int idMain = m_pLoader->GetModelOrgSource(model.GetModelId());
    std::unordered_map<int, int>& indexOf = m_sourceIndex;
    auto add = [&](int idOrg) {
        // The same id comes with very many tokens, so known ids leave here, as do negative ones,
        // which name no source.
        if (idOrg < 0 || indexOf.count(idOrg) > 0)
            return;
        indexOf[idOrg] = static_cast<int>(m_sources.size());
        SSource source;
        source.nKind = idOrg == idMain ? DB_ORG_MAIN_SOURCE : DB_ORG_INCLUDE;
        source.idOrgSource = idOrg;
        m_sources.push_back(std::move(source));
        // insert reports false for an id already in the set, which means an earlier model measured
        // it. The flag must be added together with the source, as both lists share one index.
        m_abMeasuredBefore.push_back(!m_measured.insert(idOrg).second);
    };
    // Registered before the tokens, so the main source gets index 0 even if the first token comes
    // from a copybook.
    add(idMain);
    m_tokens.resize(static_cast<std::size_t>(model.GetTokenStream().GetCount()));
    // Tokens without a position keep the default SToken, but still have a place in the list, so
    // that its index stays equal to the index in the token stream.
    for (int i = 0; i < static_cast<int>(m_tokens.size()) && i < positions.GetSize(); ++i)
    {
        const CDbOrgSource& p = positions[i];
        add(p.iSource);
        // The source index is known here because add has just run. The two -1 stand for the lines,
        // which can be found only after the sources are read.
        if (p.iSource >= 0)
            m_tokens[i] = SToken{indexOf[p.iSource], p.iIndex, p.nLength, -1, -1};
    }
    ReadSourceLines(model, bMapped);
    MapTokenLines();
}

// The lines of every source that is measured now: from its file, or for a
// model without index map from the token stream's own text.
void CDbMetricsEngine::ReadSourceLines(CLangModel& model, bool bMapped)
{
    for (std::size_t i = 0; i < m_sources.size(); ++i)
    {
        if (m_abMeasuredBefore[i])
            continue;
        SSource& source = m_sources[i];
        CStdString text;
        // Without an index map the offsets of the tokens refer to the stream's text, so the lines
        // have to be cut from that same text.
        if (!bMapped && source.nKind == DB_ORG_MAIN_SOURCE)
            text = model.GetTokenStream().strText;
        else
        {
            CStdTextFile file;
            CStdPath path = m_pLoader->GetBaseDirectory();
            path.Append(m_pLoader->GetOrgSourcePath(source.idOrgSource));
            // An unreadable file leaves the source without lines. Its tokens then find no line and
            // stay at -1, and the line passes skip them. A later model does not try again, since
            // the source already counts as measured.
            if (!file.Read(path, false, true))
                continue;
            text = file.GetText();
        }
        for (const auto& [iStart, iEnd] : CutLines(text))
        {
            SLine line;
            line.iStart = iStart;
            line.iEnd = iEnd;
            source.lines.push_back(line);
        }
    }
}

// Gives each token its first and last line, both -1 if its start lies on no line. The passes after
// it test iFirstLine only.
void CDbMetricsEngine::MapTokenLines()
{
    for (SToken& token : m_tokens)
    {
        if (!IsMeasured(token.iSource) || token.iOffset < 0)
            continue;
        const std::vector<SLine>& lines = m_sources[token.iSource].lines;
        token.iFirstLine = LineOf(lines, token.iOffset);
        if (token.iFirstLine < 0)
            continue;
        const int iLast = LineOf(lines, token.iOffset + std::max(0, token.nLength - 1));
        // A token running past the text is cut at the last line.
        token.iLastLine = iLast < 0 ? static_cast<int>(lines.size()) - 1 : std::max(iLast, token.iFirstLine);
    }
}

// Pairs of start and end, where the end is the offset of the line feed or, for the last line, the
// text length. "abc\nde" gives (0, 3) and (4, 6).
std::vector<std::pair<int, int>> CDbMetricsEngine::CutLines(const CStdString& text)
{
    std::vector<std::pair<int, int>> lines;
    const char* p = text.GetString();
    const int n = text.GetLength();
    int iStart = 0;
    for (int i = 0; i < n; ++i)
        if (p[i] == '\n')
        {
            lines.emplace_back(iStart, i);
            iStart = i + 1;
        }
    // Added without a condition, so an empty text has one line (0, 0) and a text ending in a line
    // feed has an empty last line.
    lines.emplace_back(iStart, n);
    return lines;
}

// ---- units -------------------------------------------------------------------------------------

void CDbMetricsEngine::CollectMainUnits(CLangModel& model)
{
    for (int id = 0; id < model.GetObjectCount(); ++id)
    {
        if (!model.IsValidObjectId(id) || !model.IsProgramUnit(id))
            continue;
        const CTorvaObject& object = model.GetObjectConst(id);
        const SToken first = Token(object.GetTokenBegin());
        const SToken last = LastTokenIn(object, first.iSource);
        if (!IsMeasured(first.iSource))
            continue;
        SSource& source = m_sources[first.iSource];
        SMainUnit unit;
        unit.iOffset = first.iOffset;
        // Runs from the start of the first token to the end of the last: 7 for the first, 90 with
        // length 5 for the last, gives 88.
        unit.nLength = last.iOffset + last.nLength - first.iOffset;
        unit.idObject = id;
        unit.strName = model.GetValueText(id);
        const int index = static_cast<int>(source.mainUnits.size());
        source.mainUnits.push_back(unit);
        // The index counts within the unit's own source; CollectUnits looks it up by object id.
        m_mainUnitOf[id] = index;
        // Where program units overlap, the one with the higher object id keeps the line, as it is
        // visited later. Without a first line the loop does not run, but the unit is still
        // recorded.
        for (int l = first.iFirstLine; l >= 0 && l <= last.iLastLine; ++l)
            Line(first.iSource, l).iMainUnit = index;
    }
}

// Gives each line at most one unit and each unit a number that runs on over the models. Objects
// are visited by rising id, so a section has to come before its paragraphs for them to be joined
// to it.
void CDbMetricsEngine::CollectUnits(CLangModel& model)
{
    for (int id = 0; id < model.GetObjectCount(); ++id)
    {
        if (!model.IsValidObjectId(id) || !model.GetObjectConst(id).IsDeclaration() || model.GetUnitKind(id, true) != 1)
            continue;
        const CTorvaObject& object = model.GetObjectConst(id);
        const SToken first = Token(object.GetTokenBegin());
        if (!IsMeasured(first.iSource) || first.iFirstLine < 0)
            continue;
        SSource& source = m_sources[first.iSource];
        if (const int iOpen = Line(first.iSource, first.iFirstLine).iUnit; iOpen >= 0)
        {
            // A paragraph that starts inside a section belongs to it.
            m_unitOf[id] = iOpen;
            continue;
        }
        SUnit unit;
        // Climbs from the object itself to the nearest recorded program unit. The step limit ends
        // the climb even if the parent links form a circle.
        for (int p = id, steps = model.GetObjectCount(); p >= 0 && steps-- > 0; p = model.GetParent(p))
            if (auto it = m_mainUnitOf.find(p); it != m_mainUnitOf.end())
            {
                unit.iMainUnit = it->second;
                break;
            }
        const SToken last = LastTokenIn(object, first.iSource);
        unit.iOffset = first.iOffset;
        unit.nLength = last.iOffset + last.nLength - first.iOffset;
        unit.idObject = id;
        unit.nNumber = m_nUnitCounter++;
        unit.strName = model.GetValueText(id);
        const int index = static_cast<int>(source.units.size());
        m_unitOf[id] = index;
        // An object without an end token is recorded as a unit but claims no lines.
        if (object.GetTokenEnd() >= 0)
            for (int l = first.iFirstLine; l <= last.iLastLine && l < static_cast<int>(source.lines.size()); ++l)
            {
                source.lines[l].iUnit = index;
                unit.lines.push_back(l);
            }
        source.units.push_back(std::move(unit));
    }
}

// ---- lines -------------------------------------------------------------------------------------

int CDbMetricsEngine::NextLineKind(int nKind, bool bComment) noexcept
{
    // Rows: blank, code, code with comment, comment; columns: code, comment.
    static constexpr int s_next[4][2] = {
        {DB_LINE_CODE, DB_LINE_COMMENT},       // blank
        {DB_LINE_CODE, DB_LINE_CODE_COMMENT},  // code
        {DB_LINE_CODE, DB_LINE_COMMENT},       // code with comment
        {DB_LINE_CODE_COMMENT, DB_LINE_COMMENT} // comment
    };
    // A line passes through here once for each token touching it, so its kind builds up: a blank
    // line with a comment becomes a comment line, and code after that makes it code with comment.
    const int row = nKind == DB_LINE_BLANK ? 0 : nKind == DB_LINE_CODE ? 1 : nKind == DB_LINE_CODE_COMMENT ? 2 : 3;
    return s_next[row][bComment ? 1 : 0];
}

bool CDbMetricsEngine::IsRuleComment(const CStdString& text)
{
    const char* p = text.GetString();
    // strchr also finds the closing zero of the rule characters, so a zero byte in the text needs
    // its own test.
    for (int i = 0; i < text.GetLength(); ++i)
        if (std::strchr(RULE_CHARACTERS, p[i]) == nullptr || p[i] == '\0')
            return false;
    return true;
}

void CDbMetricsEngine::ClassifyLines(CLangModel& model)
{
    const CRumaTokenStream& stream = model.GetTokenStream();
    // The kinds are looked up once per token id and not once per token. An id outside the
    // definitions counts as code.
    std::vector<bool> comment(static_cast<std::size_t>(stream.tokenDefs->GetTokenCount()));
    for (int id = 0; id < static_cast<int>(comment.size()); ++id)
        comment[id] = stream.tokenDefs->GetTokenKind(id) == TD_COMMENT;
    for (int i = 0; i < static_cast<int>(m_tokens.size()); ++i)
    {
        const SToken& token = m_tokens[i];
        if (!IsMeasured(token.iSource) || token.iFirstLine < 0)
            continue;
        const int idToken = stream.GetAt(i).idToken;
        const bool bComment = idToken >= 0 && idToken < static_cast<int>(comment.size()) && comment[idToken];
        // Lines touched only by such tokens stay blank, so the white space between tokens does not
        // turn empty lines into comment lines.
        if (bComment && IsRuleComment(stream.GetTokenText(i)))
            continue;
        // A comment over several lines marks each of them, not just the first.
        for (int l = token.iFirstLine; l <= token.iLastLine; ++l)
        {
            SLine& line = Line(token.iSource, l);
            line.nKind = NextLineKind(line.nKind, bComment);
        }
    }
}

// The line of an include statement holds no token of the expanded text: it
// counts as code (with comment when it was a comment line).
void CDbMetricsEngine::MarkIncludePoints(CLangModel& model, CQuarnIndexMap& map)
{
    if (map.IsEmpty())
        return;
    const CQuarnIndexMapTree& tree = map.GetTree();
    for (int node = 0; node < tree.GetSlotCount(); ++node)
    {
        const int child = tree.FirstChild(node);
        // A node without children includes nothing, and a slot need not hold a node.
        if (!tree.IsNode(node) || child == -1)
            continue;
        const CQuarnIndexMapNode& item = tree.ItemAt(node);
        const int idIncluding = m_pLoader->GetOrgSrcId(model, map, item.iResource);
        const int idIncluded = m_pLoader->GetOrgSrcId(model, map, tree.ItemAt(child).iResource);
        const auto it = m_sourceIndex.find(idIncluding);
        // Parent and child from the same original source mark no include. A source must also be
        // one this model registered and measures itself.
        if (idIncluding < 0 || idIncluding == idIncluded || it == m_sourceIndex.end() || !IsMeasured(it->second))
            continue;
        // If the start lies on no line, LineOf gives -1 and the change goes to the scratch line.
        SLine& line = Line(it->second, LineOf(m_sources[it->second].lines, item.iSrcStart));
        if (line.nKind == DB_LINE_BLANK)
            line.nKind = DB_LINE_CODE;
        else if (line.nKind == DB_LINE_COMMENT)
            line.nKind = DB_LINE_CODE_COMMENT;
    }
}

void CDbMetricsEngine::MarkStatementLines(CLangModel& model)
{
    const CLangCommentView& comments = model.GetCommentView();
    for (int id = 0; id < model.GetObjectCount(); ++id)
    {
        if (!model.IsValidObjectId(id) || !model.IsStatement(id))
            continue;
        const SToken first = Token(model.GetObjectConst(id).GetTokenBegin());
        if (!IsMeasured(first.iSource) || first.iFirstLine < 0)
            continue;
        SLine& line = Line(first.iSource, first.iFirstLine);
        line.bStatement = true;
        const int row = comments.FindCommentRow(id);
        // One comment string with content is enough; rules and empty strings do not make a
        // statement commented.
        line.bCommented = false;
        if (row >= 0)
            for (const CLangCommentString& text : comments.GetCommentConst(row).aStrings)
                line.bCommented = line.bCommented || (!text.strText.IsEmpty() && !IsRuleComment(text.strText));
        // The climb through the parents does three things: it counts the enclosing statements as
        // nesting depth, marks their lines as compound, and keeps the nearest one for the
        // indentation test.
        int enclosing = -1;
        for (int p = model.GetParent(id), steps = model.GetObjectCount(); p > 0 && steps-- > 0; p = model.GetParent(p))
        {
            // Parents that are no statements add no depth: a statement inside two others has
            // nesting 2, whatever objects lie between.
            if (!model.IsStatement(p))
                continue;
            line.nNesting += 1;
            const SToken outer = Token(model.GetObjectConst(p).GetTokenBegin());
            // An enclosing statement that starts in another source has no line here; -1 sends the
            // mark to the scratch line.
            Line(first.iSource, outer.iSource == first.iSource ? outer.iFirstLine : -1).bCompound = true;
            if (enclosing < 0)
                enclosing = p;
        }
        // Indentation is judged only against a nearest enclosing statement; without one the flag
        // keeps its value.
        if (enclosing >= 0)
            line.bIndented = model.IsIndentedUnder(id, enclosing);
    }
}

void CDbMetricsEngine::MeasureTokenColumns()
{
    for (const SToken& token : m_tokens)
    {
        if (!IsMeasured(token.iSource) || token.iFirstLine < 0)
            continue;
        SLine& line = Line(token.iSource, token.iFirstLine);
        // Keeps the rightmost start of a token on the line, counted from 0: for a line starting at
        // 100 with tokens at 107 and 130 it is 30. A token over several lines counts only where it
        // begins.
        line.nTokenColumn = std::max(line.nTokenColumn, token.iOffset - line.iStart);
    }
}
