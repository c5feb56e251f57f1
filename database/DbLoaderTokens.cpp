// CDbLoader: the lexical rows of a model (Tokens, Comment) and the comment
// strings of the portfolio (CommentStrings).
#include "database/DbLoader.h"

#include "model/lang/LangModel.h"
#include "parser/RumaTokenDefTree.h"

#include <algorithm>
#include <cstring>

namespace {

// The definition kind of every token id of the stream; -1 for an id the
// definitions do not hold.
CStdArray<int> TokenKinds(const CRumaTokenStream& tokens)
{
    const CRumaTokenDefTree& defs = tokens.tokenDefs;
    CStdArray<int> kinds;
    kinds.SetSize(defs.GetTokenCount());
    for (int id = 0; id < kinds.GetSize(); ++id)
        kinds[id] = defs.GetTokenKind(id);
    return kinds;
}

// The range test covers negative ids and ids past the definitions, so callers may pass a token's
// id unchecked.
int KindOf(const CStdArray<int>& kinds, int idToken)
{
    return idToken >= 0 && idToken < kinds.GetSize() ? kinds[idToken] : -1;
}

// One line of a comment token.
struct SCommentLine
{
    int iStart = 0;
    int nLength = 0;
    // Index into the model's own text table, not yet a portfolio id; Merge supplies the
    // translation.
    int idLocal = -1;
    CDbOrgSource org;
};

} // namespace

// Rewrites positions in place: iSource comes in as a resource index of the map and leaves as an
// OrgSrcId. WriteComments and the metrics engine take iSource as an OrgSrcId, so they need the
// array after this call.
void CDbLoader::WriteTokens(CLangModel& model, CQuarnIndexMap& map, CStdArray<CDbOrgSource>& positions)
{
    const int idModel = model.GetModelId();
    const CRumaTokenStream& tokens = model.GetTokenStream();
    const CStdArray<int> kinds = TokenKinds(tokens);
    const int idMain = GetOrgSrcId(model, map, 0);
    if (idModel >= 0 && idModel < m_anModelOrgSource.GetSize())
        m_anModelOrgSource[idModel] = idMain;
    // The OrgSrcId of each resource, looked up in the registry once.
    CStdArray<int> resourceIds;
    resourceIds.SetSize(map.GetResourceCount());
    // -2 marks a resource not looked up yet. It differs from -1 so that a failed lookup giving -1
    // is remembered too and not repeated for each token.
    for (int& id : resourceIds)
        id = -2;
    // One position for each token, so the loop can index both by i.
    positions.SetSize(tokens.GetCount());
    for (int i = 0; i < tokens.GetCount(); ++i)
    {
        CDbOrgSource& p = positions[i];
        if (p.iSource == 0)
            p.iSource = idMain;
        else if (p.iSource > 0)
        {
            const bool bKnown = p.iSource < resourceIds.GetSize();
            // For a resource outside the cache, id refers to the position's own iSource, so the
            // lookup result lands there directly and the assignment below changes nothing.
            int& id = bKnown ? resourceIds[p.iSource] : p.iSource;
            if (!bKnown || id == -2)
                id = GetOrgSrcId(model, map, p.iSource);
            p.iSource = id;
        }
        const CRumaTokElm& token = tokens.GetAt(i);
        Row(DBT_TOKENS, CDbField(idModel), CDbField(token.iOffset), CDbField(token.nLength), CDbField(p.iSource),
            CDbField(p.iIndex), CDbField(p.nLength), CDbField(KindOf(kinds, token.idToken)));
    }
}

void CDbLoader::WriteComments(CLangModel& model, const CStdArray<CDbOrgSource>& positions)
{
    const int idModel = model.GetModelId();
    const CRumaTokenStream& tokens = model.GetTokenStream();
    const CStdString& text = tokens.strText;
    const CStdArray<int> kinds = TokenKinds(tokens);
    // Texts are first collected for this model alone, so that one Merge brings them into the
    // portfolio table.
    CTorvaValueTable local;
    CStdArray<SCommentLine> lines;
    for (int i = 0; i < tokens.GetCount(); ++i)
    {
        const CRumaTokElm& token = tokens.GetAt(i);
        if (KindOf(kinds, token.idToken) != TD_COMMENT)
            continue;
        const CDbOrgSource p = i < positions.GetSize() ? positions[i] : CDbOrgSource();
        // The end is cut to the text, so a token reaching past it cannot make the scan read
        // outside.
        const int end = std::min(token.iOffset + token.nLength, text.GetLength());
        for (int v = token.iOffset; v >= 0 && v < end;)
        {
            // A line ends before a line feed, or with the token's last
            // character (a line feed there belongs to the line).
            int e = v;
            while (e < end - 1 && text[e] != '\n')
                ++e;
            // For a token "ab\ncd\n" at offset 10, end is 16: the first line is 10 to 11 with
            // length 2, the second starts at 13 and takes "cd\n", length 3.
            const int length = e < end - 1 ? e - v : end - v;
            // An empty line gives no row; only its line feed is stepped over.
            if (length == 0)
            {
                ++v;
                continue;
            }
            SCommentLine line;
            line.iStart = v;
            line.nLength = length;
            line.idLocal = local.FindOrAddValue(text.Mid(v, length));
            // The line keeps its distance from the token's start: token at 100, line at 112 and
            // original index 40 give 52.
            line.org = {p.iSource, p.iIndex + (v - token.iOffset), length};
            lines.Add(line);
            v += length + 1;
        }
    }
    // Merge fills comIds with the portfolio id of each local id. The rows need these ids, so they
    // are written only afterwards.
    CStdArray<int> comIds;
    m_commentTexts.Merge(local, comIds);
    const int nTexts = m_commentTexts.GetCount();
    // The counters run on over all models. The sizes only follow the text table, and the counting
    // relies on new elements starting at 0.
    m_anCommentCounts.SetSize(nTexts);
    m_anCommentSources.SetSize(nTexts);
    CStdArray<bool> seen;
    seen.SetSize(nTexts);
    for (const SCommentLine& line : lines)
    {
        const int idCom = comIds[line.idLocal];
        // A text counts once per model here, however often it occurs; the count below takes each
        // occurrence.
        if (!seen[idCom])
        {
            seen[idCom] = true;
            ++m_anCommentSources[idCom];
        }
        ++m_anCommentCounts[idCom];
    }
    for (const SCommentLine& line : lines)
        Row(DBT_COMMENT, CDbField(comIds[line.idLocal]), CDbField(idModel), CDbField(line.iStart),
            CDbField(line.nLength), CDbField(line.org.iSource), CDbField(line.org.iIndex), CDbField(line.org.nLength));
}

void CDbLoader::WriteCommentStrings()
{
    const int n = m_commentTexts.GetCount();
    CStdArray<int> order;
    order.SetSize(n);
    for (int i = 0; i < n; ++i)
        order[i] = i;
    // Byte order, as the texts' sorted index keeps them.
    std::sort(order.begin(), order.end(), [this](int a, int b) {
        const CStdString& x = m_commentTexts.GetValueTextRef(a);
        const CStdString& y = m_commentTexts.GetValueTextRef(b);
        const int common = std::min(x.GetLength(), y.GetLength());
        const int r = std::memcmp(x.GetString(), y.GetString(), static_cast<size_t>(common));
        // With an equal common part the shorter text goes first: "ab" before "abc".
        return r != 0 ? r < 0 : x.GetLength() < y.GetLength();
    });
    for (int rank = 0; rank < n; ++rank)
    {
        const int idCom = order[rank];
        // A text without a counter is still written, with 0.
        const int nCount = idCom < m_anCommentCounts.GetSize() ? m_anCommentCounts[idCom] : 0;
        const int nSources = idCom < m_anCommentSources.GetSize() ? m_anCommentSources[idCom] : 0;
        Row(DBT_COMMENT_STRINGS, CDbField(idCom), CDbField(rank), CDbField(&m_commentTexts.GetValueTextRef(idCom)),
            CDbField(nCount), CDbField(nSources));
    }
}
