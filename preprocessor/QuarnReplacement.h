// CQuarnReplacement: one edit a preprocessor wants made in an index map.
//
// A pair says what to look for (source pieces matched one after another
// under a match mode), where (explicit positions, or a scan range) and what
// to put there (the concatenated replacement pieces, another index map, or
// nothing, which deletes). The index map decides where a pair matches and
// applies it (CQuarnIndexMap::ApplyReplacement).
#pragma once

#include "base/StdArray.h"
#include "base/StdString.h"

class CQuarnIndexMap;

// Match modes: the extra condition each matched piece must meet.
enum : int
{
    QUARN_MATCH_PLAIN = 0,          // none
    QUARN_MATCH_PSEUDO_TEXT = 1,    // a piece " " matches a run of blanks
    QUARN_MATCH_BLANK_DELIMITED = 2,// blanks on both sides
    QUARN_MATCH_DELIMITED = 3,      // delimiters on both sides
    QUARN_MATCH_LEADING = 4,        // a blank before
    QUARN_MATCH_TRAILING = 5        // a blank after
};

class CQuarnReplacement
{
public:
    bool bMatchCase = false; // compare pieces with letter case
    bool bAuxMark = false;   // carried along, read by nothing here
    int iMatchMode = QUARN_MATCH_PLAIN;
    int iStart = 0;                     // scan start; negative: applies nowhere
    int iEnd = 0;                       // scan end (exclusive); 0: end of the text
    CStdString strOrigin;               // path text of the file the pair came from
    CStdArray<int> aiPositions;         // explicit positions, tried in order
    CStdArray<int> aiToOffsets;         // source offset of each replacement piece
    CStdArray<CStdString> astrFrom;     // pieces to look for
    CStdArray<CStdString> astrTo;       // replacement pieces, concatenated
    CQuarnIndexMap* pMap = nullptr;     // replacement map; not owned

    CQuarnReplacement() = default;
    CQuarnReplacement(const CQuarnReplacement&) = default;
    CQuarnReplacement& operator=(const CQuarnReplacement&) = default;
    // Moving (also when an array of pairs relocates) takes the strings and
    // arrays instead of copying them.
    CQuarnReplacement(CQuarnReplacement&&) noexcept = default;
    CQuarnReplacement& operator=(CQuarnReplacement&&) noexcept = default;
    virtual ~CQuarnReplacement() = default;

    // Every field back to its default.
    void Clear();

    // Each setter starts with Clear and fills the fields its arguments name.
    void SetSourceAt(int position, const CStdString& from);
    void SetSourceAt(const CStdArray<int>& positions, const CStdString& from);
    void SetSourceAt(const CStdArray<int>& positions, const CStdString& from, const CStdString& origin, int toOffset);
    void SetInsertAt(int position, const CStdString& to, const CStdString& origin, int toOffset);
    void SetMapAt(int position, CQuarnIndexMap* map);
    void SetMapAt(const CStdArray<int>& positions, CQuarnIndexMap* map);
    void SetSourceMapAt(int position, const CStdString& from, CQuarnIndexMap* map);
    void SetSourceMapAt(const CStdArray<int>& positions, const CStdString& from, CQuarnIndexMap* map);
    void SetPair(const CStdString& from, const CStdString& to, const CStdString& origin, int toOffset);
    void SetPairs(const CStdArray<CStdString>& from, const CStdArray<CStdString>& to, const CStdString& origin,
                  const CStdArray<int>& toOffsets);

    // These two keep the rest of the record.
    void SetMatchMode(int mode) { iMatchMode = mode; }
    void SetRange(int start, int end)
    {
        iStart = start;
        iEnd = end;
    }

    // Length of the replacement text (all replacement pieces).
    int GetToLength() const;
    // The replacement text: the replacement pieces without separators.
    CStdString GetToText() const;
};

using CQuarnReplacementArray = CStdArray<CQuarnReplacement>;
