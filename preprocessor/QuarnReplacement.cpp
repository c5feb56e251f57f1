/*
 * Fills a replacement record in one of several forms: source text at known positions, an
 * insertion, an index map to put in, or from/to texts without positions. The setters share one
 * pattern, Clear first and then only the fields of the new form, so the lists left empty tell the
 * forms apart. Match options therefore have to be set after a setter call, not before it.
 */
#include "preprocessor/QuarnReplacement.h"

void CQuarnReplacement::Clear()
{
    bMatchCase = false;
    bAuxMark = false;
    iMatchMode = QUARN_MATCH_PLAIN;
    iStart = 0;
    iEnd = 0;
    strOrigin.Empty();
    aiPositions.RemoveAll();
    aiToOffsets.RemoveAll();
    astrFrom.RemoveAll();
    astrTo.RemoveAll();
    // Only the pointer is dropped; the map is not deleted here, so its lifetime stays with whoever
    // supplied it.
    pMap = nullptr;
}

void CQuarnReplacement::SetSourceAt(int position, const CStdString& from)
{
    Clear();
    astrFrom.Add(from);
    aiPositions.Add(position);
}

void CQuarnReplacement::SetSourceAt(const CStdArray<int>& positions, const CStdString& from)
{
    Clear();
    astrFrom.Add(from);
    aiPositions = positions;
}

void CQuarnReplacement::SetSourceAt(const CStdArray<int>& positions, const CStdString& from, const CStdString& origin,
                                    int toOffset)
{
    Clear();
    astrFrom.Add(from);
    strOrigin = origin;
    aiToOffsets.Add(toOffset);
    aiPositions = positions;
}

void CQuarnReplacement::SetInsertAt(int position, const CStdString& to, const CStdString& origin, int toOffset)
{
    // astrFrom stays empty, since an insertion has no source text to match.
    Clear();
    astrTo.Add(to);
    strOrigin = origin;
    aiToOffsets.Add(toOffset);
    aiPositions.Add(position);
}

void CQuarnReplacement::SetMapAt(int position, CQuarnIndexMap* map)
{
    Clear();
    pMap = map;
    aiToOffsets.Add(0);
    aiPositions.Add(position);
}

void CQuarnReplacement::SetMapAt(const CStdArray<int>& positions, CQuarnIndexMap* map)
{
    Clear();
    pMap = map;
    // A map form carries the single offset 0 and leaves astrTo empty, so GetToLength returns 0 for
    // it whatever the map holds.
    aiToOffsets.Add(0);
    aiPositions = positions;
}

void CQuarnReplacement::SetSourceMapAt(int position, const CStdString& from, CQuarnIndexMap* map)
{
    Clear();
    astrFrom.Add(from);
    pMap = map;
    aiToOffsets.Add(0);
    aiPositions.Add(position);
}

void CQuarnReplacement::SetSourceMapAt(const CStdArray<int>& positions, const CStdString& from, CQuarnIndexMap* map)
{
    Clear();
    astrFrom.Add(from);
    pMap = map;
    aiToOffsets.Add(0);
    aiPositions = positions;
}

void CQuarnReplacement::SetPair(const CStdString& from, const CStdString& to, const CStdString& origin, int toOffset)
{
    // Leaves aiPositions empty: the pair names texts, not places.
    Clear();
    astrFrom.Add(from);
    astrTo.Add(to);
    strOrigin = origin;
    aiToOffsets.Add(toOffset);
}

void CQuarnReplacement::SetPairs(const CStdArray<CStdString>& from, const CStdArray<CStdString>& to,
                                 const CStdString& origin, const CStdArray<int>& toOffsets)
{
    // The arguments may be this record's own lists: copy before clearing.
    const CStdArray<CStdString> fromCopy(from);
    const CStdArray<CStdString> toCopy(to);
    const CStdString originCopy(origin);
    const CStdArray<int> offsetsCopy(toOffsets);
    Clear();
    astrFrom = fromCopy;
    astrTo = toCopy;
    strOrigin = originCopy;
    aiToOffsets = offsetsCopy;
}

int CQuarnReplacement::GetToLength() const
{
    // Sums all parts without separators: "AB", "" and "CDE" give 5, and an empty list gives 0.
    int n = 0;
    for (const CStdString& s : astrTo)
        n += s.GetLength();
    return n;
}

CStdString CQuarnReplacement::GetToText() const
{
    CStdString text;
    text.Preallocate(GetToLength());
    for (const CStdString& s : astrTo)
        text += s;
    return text;
}
