// CCobolPreprocessor: the first step of every COBOL program. It turns one
// program file into the expanded text that the COBOL grammar parses, and
// records every change in the index map of the preprocessor base, so that
// each character of the expanded text leads back to its file, line and
// column.
//
// One file is expanded in this order (ExpandFile):
//  1. read it whole (LF or CRLF); a file that is no text (NUL or other
//     control characters) is refused;
//  2. create its index map; tabs become blanks up to the next tab stop;
//  3. reduce every line to the columns that carry program text: the sequence
//     area (columns 1-6) and everything from the right margin on (column 73)
//     go, so each line starts with its indicator column; continuation lines
//     ('-' indicator) are joined to the line they continue, comment lines
//     between them disappear. An indicator that no COBOL dialect gives a
//     meaning is an error at its line, which is read as a comment;
//  3a. the program only: add a line COPY DFHEIBLC after the line of its
//     WORKING-STORAGE SECTION. when a CICS program uses EIB fields without
//     it, through the index map, so that every position after it still leads
//     to its own line and column;
//  4. apply the REPLACING pairs the file was copied with (its own COPY's pairs
//     first, then the inherited ones);
//  5. a copybook only: frame its text with the comment lines
//     "* COPYBOOK name[ OF lib]." and "* (COPYBOOK name[ OF lib].)";
//  6. parse it with the "CobolPre" grammar and replace every COPY statement
//     (and every EXEC SQL INCLUDE) by the expansion of the copybook it names,
//     together with the blanks around it.
// After the program is expanded, the REPLACE statements of the whole text are
// applied, each from its end to the next REPLACE statement, and removed.
//
// The copybook is looked for in the include directories in order; within a
// directory the name as written (upper-cased) wins over the extensions
// ".cpy", ".txt", the name's own extension and ".cbl", in that order. Names
// of DCLGEN members (DD-, DDR-, DDSR-) map to DDS-, names ending in -FORMAT
// get an S. A name that would lead outside an include directory is refused.
//
// Failures are collected in the base's message text and never stop the
// program's expansion: a copybook that cannot be found stays a COPY
// statement, a circular COPY is replaced by nothing, a text that cannot be
// parsed is used with its COPY statements unexpanded. Only the limits of the
// base stop it (COPY statements nested too deep, an expansion or a
// replacement that would grow the text or its map beyond the size limits),
// and a program file that is no text: the program is given up with an
// error naming it and the chain of copybooks, and nothing is written.
//
// Every replacement (REPLACING and REPLACE alike) is recorded in the map on
// its own, so the text around it keeps its file positions.
//
// Speed: every pass over a text builds its result in one sweep (the map's
// edits in one order, the text copied once), so the work grows with the
// length of the text, not with the number of edits times that length. The
// parses read only the lines that can hold a statement, and take the parse
// tree instead of a copy. A run looks up every copybook name and reads every
// copybook once (the base's run-wide include cache, shared with the
// workers' clones; a copybook added during a run is seen by the next run),
// and a copybook copied again in a program under the same pairs takes its
// earlier expansion when that one reported nothing (kept from the second
// expansion on, while small: see the base's limits). The program's map gets
// room for its nodes before its edits, and a worker keeps its freed large
// blocks for the next program (host_memory::KeepFreedBlocks).
//
// A preprocessor is used by one thread at a time; the preprocess job gives
// every worker a clone.
#pragma once

#include "base/StdArray.h"
#include "base/StdPath.h"
#include "base/StdString.h"
#include "languages/cobol/CobolReplacement.h"
#include "preprocessor/QuarnPreprocessor.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Kinds of the recorded lines of NormalizeColumns.
enum ECobolLineKind : int
{
    COBOL_LINE_NORMAL = 0,        // indicator blank
    COBOL_LINE_CONTINUATION = 1,  // indicator '-'
    COBOL_LINE_OTHER = 2          // comment, debugging line, other indicator, emptied line
};

// One program of an expanded text (CCobolPreprocessor::FindPrograms): the
// range [iStart, iEnd) of its text, nested programs included, the program
// it is nested in (-1 for one of the source's top level), its name as
// PROGRAM-ID gives it (upper case, quotes off; empty when not found) and
// whether the word GLOBAL stands in its range.
struct SCobolProgramSpan
{
    int iStart = 0;
    int iEnd = -1;
    int iParent = -1;
    std::string strName;
    bool bGlobal = false;
};

class CCobolPreprocessor : public CQuarnPreprocessor
{
public:
    static constexpr int kDefaultRightMargin = 73;  // first column cut off (columns 73-80: identification)
    static constexpr int kSequenceColumns = 6;      // columns 1-6: sequence number area
    static constexpr int kDefaultTabWidth = 8;      // tab stops every 8 columns, as the editors of the sources set them

    bool bFixedFormat = true;                 // remove the sequence area, cut at the right margin
    int iRightMargin = kDefaultRightMargin;   // -1: no margin
    CStdArray<int> aiLineStarts;              // scratch of NormalizeColumns: start of each recorded line
    CStdArray<int> aiLineKinds;               // scratch of NormalizeColumns: ECobolLineKind of each
    CStdArray<CStdPath> aIncludeStack;        // files being expanded, outermost first
    CStdString strSourceName;                 // file name of the program being preprocessed
    int nTabWidth = kDefaultTabWidth;         // 0: tabs stay
    CStdArray<CStdString> astrNotes;          // notes of the current program (not failures)

    CCobolPreprocessor();
    CCobolPreprocessor(const CCobolPreprocessor&) = default;
    CCobolPreprocessor& operator=(const CCobolPreprocessor&) = default;
    ~CCobolPreprocessor() override;

    // Base reset, fixed format, margin 73, tab width 8, lists and name empty.
    void Reset();

    bool GetFixedFormat() const noexcept { return bFixedFormat; }
    void SetFixedFormat(bool bFixed) noexcept { bFixedFormat = bFixed; }
    int GetRightMargin() const noexcept { return iRightMargin; }
    void SetRightMargin(int margin) noexcept { iRightMargin = margin; }
    int GetTabWidth() const noexcept { return nTabWidth; }
    void SetTabWidth(int width) noexcept { nTabWidth = width; }
    const CStdArray<CStdString>& GetNotes() const noexcept { return astrNotes; }

    // ---- virtual operations of the base ---------------------------------------------
    CQuarnPreprocessor* Clone() const override;
    // Expands the program, applies its REPLACE statements, writes the text and
    // the map (each program of a sequence of programs on its own, see
    // WritePrograms); true when written and no message was collected.
    bool Preprocess(CStdPath& sourcePath, const CStdPath& outputPath, const CStdPath& indexMapPath) override;

    // ---- programs of one source (CobolPreprocessorPrograms.cpp) --------------------------
    // The programs of an expanded text in the order they begin. The programs
    // of the top level cover the whole text between them: the first from its
    // start, each up to the next one's start, the last up to the end.
    static std::vector<SCobolProgramSpan> FindPrograms(const CStdString& text, bool bFixedFormat);
    // Whether IDENTIFICATION DIVISION (or ID DIVISION) stands at least twice
    // in the text (comments too): without a second program header a text
    // holds one program. A search of the text's bytes for an anchor, far
    // cheaper than FindPrograms' walk over every word.
    static bool HasSeveralProgramHeaders(const CStdString& text);
    // Where the number-th separate program of a source is written:
    // the path itself for the first, "<title>~<number><extension>" beside it
    // for a later one.
    static CStdPath ProgramPath(const CStdPath& path, int number);
    // The programs written as texts of their own, in their order: every
    // program of the top level, and every program nested in one whose nest
    // (the program and all nested in it) has no word GLOBAL. A nest with
    // GLOBAL stays one text, since its nested programs use the items, files
    // and declaratives of the programs they are in.
    static std::vector<int> SeparatePrograms(const std::vector<SCobolProgramSpan>& programs);
    // Writes each separate program as a text and a map of its own (the
    // whole text's map with everything else cut out: the other programs of
    // the top level and the separate programs nested in it) at ProgramPath,
    // numbered in their order; the preprocessor's map stays the whole
    // text's. False when one could not be written (reported).
    bool WritePrograms(const CStdPath& outputPath, const CStdPath& indexMapPath, const CStdString& text,
                       const std::vector<SCobolProgramSpan>& programs, const std::vector<int>& separate);

    // ---- steps -------------------------------------------------------------------------
    // Message empty, source name from the path, include stack and notes empty.
    void BeginSource(const CStdPath& sourcePath);
    // Reads and expands one file into text and map (depth 0: the program).
    bool ExpandFile(const CStdPath& path, CStdString& text, CQuarnIndexMap& map, const CCobolReplacementArray& pairs,
                    int depth);
    // The REPLACE pass over the whole expanded text.
    bool ProcessReplaceStatements(const CStdPath& sourcePath, CStdString& text, CQuarnIndexMap& map);
    // Reads a "copy" or "replace" node: file and library names (quotes
    // trimmed) and one pair per "replacing" child.
    void ParseCopyStatement(const CRumaParseTree& tree, int node, CStdString& file, CStdString& library,
                            CCobolReplacementArray& pairs) const;
    // Copybook lookup; false (path empty) when nothing exists.
    bool FindCopybook(const CStdString& name, const CStdString& library, CStdPath& path) const;
    // Tabs to blanks (fixed format), with a note for a tab in the indicator
    // area and a warning when tabs push text past the right margin.
    void ExpandTabs(CQuarnIndexMap& map, CStdString& text, const CStdPath& path);
    void NormalizeColumns(CQuarnIndexMap& map, CStdString& text);
    // Blanks up to the right margin after a literal a short line leaves open.
    void PadContinuedLiterals(CQuarnIndexMap& map, CStdString& text);
    void AddCopybookComments(CQuarnIndexMap& map, CStdString& text, const CStdPath& copybookPath);
    // The CICS rule, on the program text with its columns reduced: the line
    // "COPY  DFHEIBLC." (blank indicator) after the line of WORKING-STORAGE
    // SECTION., inserted through the map.
    void InsertCicsCopy(CQuarnIndexMap& map, CStdString& text);
    // An error for every line (up to kMaxIndicatorErrors per file) whose
    // indicator area holds a character no COBOL dialect gives a meaning, on
    // the text before its columns are reduced; the line stays a comment line.
    void CheckIndicators(const CStdString& text, const CStdPath& path);
    // A tab of the text as ExpandTabs replaces it: its position, its blanks,
    // and the blanks up to a column where the lines are cut when its blanks
    // reach across one (0 when they do not).
    struct STabExpansion
    {
        int iPosition;
        int nBlanks;
        int nHead;
    };
    // The tabs of a text (and a note for each in the indicator area); the
    // first line whose tabs push text past the margin, 0 for none.
    int FindTabs(const std::string& source, const CStdPath& path, std::vector<STabExpansion>& tabs);
    // The warning of a file whose tabs push text past the margin from the
    // line on (once per file and program).
    void WarnTabsPastMargin(const CStdPath& path, int line);
    // The characters with a meaning in the indicator area: blank, '-'
    // (continuation), '*' and '/' (comment, page eject), 'D' and 'd'
    // (debugging line), '$' (compiler directive), a form feed (page eject),
    // and 'A', 'B' and 'C', which mark the optional lines of the NIST suite
    // in its raw form.
    static bool IsKnownIndicator(char c) noexcept;
    static constexpr int kMaxIndicatorErrors = 10;
    // The total length of the copybook expansions kept for reuse in the
    // current (or last) program.
    std::size_t GetKeptExpansionLength() const;
    // The most text and index-map nodes the expansion of the last program
    // held at once: the files being expanded, and an expansion being put
    // in together with its copy. The limits bound both.
    std::int64_t GetPeakHeldLength() const noexcept { return m_nPeakLength; }
    std::int64_t GetPeakHeldNodes() const noexcept { return m_nPeakNodes; }
    // Applies the pairs to [start, end) of the text; returns the region's new end.
    int ApplyReplacements(CQuarnIndexMap& map, CStdString& text, const CCobolReplacementArray& pairs, int start,
                          int end);

    int CountOnIncludeStack(const CStdPath& path) const;
    // The files being expanded, outermost first, then next (when not empty),
    // by file name, joined by " > ".
    CStdString IncludeStackText(const CStdPath& next) const;
    void PushInclude(const CStdPath& path) { aIncludeStack.Add(path); }
    void PopInclude();

    // ---- paired edits: the text and the map change together ---------------------------
    // Each returns false, text unchanged, when the map refuses the edit.
    // InsertExpansion, ReplaceByText (position minus offset in the text, for
    // a working copy of a region) and ReplaceByExpansion are kept for the
    // class's interface; the program itself does not call them.
    bool DeleteText(CQuarnIndexMap& map, CStdString& text, int position, int length);
    bool InsertText(CQuarnIndexMap& map, CStdString& text, int position, const CStdString& insert);
    bool InsertExpansion(CQuarnIndexMap& map, CStdString& text, int position, CQuarnIndexMap& other);
    bool ReplaceByText(CQuarnIndexMap& map, CStdString& text, int position, int length, const CStdString& insert,
                       int offset = 0);
    bool ReplaceByExpansion(CQuarnIndexMap& map, CStdString& text, int position, int length, CQuarnIndexMap& other);

    // ---- text scanning (a position past the end reads as character 0) ----------------------
    static int SkipPseudoText(const CStdString& text, int position);
    static int SkipBlanks(const CStdString& text, int position);
    static int SkipLiteral(const CStdString& text, int position);
    static int SkipWord(const CStdString& text, int position);

    // The text with every line outside a statement window blanked (line
    // breaks and lengths kept); false when no line can hold a statement.
    // keptEnd, when given, receives the end of the last kept line (0 when
    // none): the masked text after it is blank.
    static bool MaskForStatements(const std::string& text, std::string& masked, size_t* keptEnd = nullptr);
    // The lines of the statement windows alone, each run of consecutive
    // lines as it stands in the text, runs apart by a line break; runs holds
    // for every run its start in compact and in the text. False when no line
    // can hold a statement.
    static bool CompactForStatements(const std::string& text, std::string& compact,
                                     std::vector<std::pair<size_t, size_t>>& runs);

private:
    // One COPY statement (or EXEC SQL INCLUDE) of a parsed text.
    struct SCopyStatement
    {
        int iOffset = 0;
        int iLength = 0;
        bool bSqlInclude = false;
        CStdString strFile;
        CStdString strLibrary;
        CCobolReplacementArray aPairs;
    };
    bool LookUpCopybook(const CStdString& name, const CStdString& library, CStdPath& path) const;
    // Expands the file on top of the include stack: its text, prepared
    // and with its COPY statements expanded, into text and map.
    bool ExpandPushed(const CStdPath& path, CStdString& text, CQuarnIndexMap& map, const CCobolReplacementArray& pairs,
                      int depth);
    // The file's text (a copybook's from the run's cache); false, with the
    // message, for a file that cannot be read, is no text, is empty or too
    // large.
    bool ReadExpansionSource(const CStdPath& path, int depth, CStdString& work);
    // The file's index map, and the text with tabs expanded, columns
    // normalised, the CICS copybook inserted (a program) and the
    // replacements applied; false when the map cannot be made or the
    // program is given up.
    bool PrepareExpansion(const CStdPath& path, CStdString& work, CQuarnIndexMap& map,
                          const CCobolReplacementArray& pairs, int depth);
    // The statements named label of a text: the parse reads only the lines
    // that can hold a statement (statement windows), the others left out;
    // when that fails, the whole text, so that a failure reads as the
    // text's own. False, with the parser's message, when the text does not
    // parse; no parse at all for a text without a statement keyword.
    bool FindStatements(const char* label, const CStdString& text, std::vector<SCopyStatement>& out);
    // The statements named label among the top-level nodes of the last parse.
    void CollectStatements(const char* label, std::vector<SCopyStatement>& out);
    // Deletes sorted, disjoint-or-touching ranges (original positions) from
    // text and map in one sweep; false when the map refused one (the text
    // then still matches the map).
    bool DeleteRanges(CQuarnIndexMap& map, CStdString& text, std::vector<std::pair<int, int>>& ranges);
    void AddReplacingError(const CCobolReplacement& pair, int position);

    // A copybook expanded in the current program under one list of pairs:
    // its text and map, and every file that went into it (the copybook and
    // what it copies). Another COPY of it under the same pairs takes them,
    // unless one of those files is being expanded (that COPY is circular).
    struct SExpansion
    {
        CStdString strText;
        CQuarnIndexMap map;
        std::vector<CStdPath> aFiles;
        bool bOk = false;
    };
    static std::string ExpansionKey(const CStdPath& path, const CCobolReplacementArray& pairs);
    // Drops the files from the position on that are listed before them
    // from there.
    static void KeepFirstOfEach(std::vector<CStdPath>& files, size_t from);
    // Expands the copybook, or takes its earlier expansion in this program.
    // Null when the expansion is not kept (it added a message or a note,
    // is the copybook's first, or is large): then text and map hold it.
    const SExpansion* ExpandCopybook(const CStdPath& path, const CCobolReplacementArray& pairs, const std::string& key,
                                     int depth, CStdString& text, CQuarnIndexMap& map);
    // Replaces the COPY statements of the prepared text by their
    // copybooks' expansions, in text and map.
    bool ExpandCopyStatements(const CStdPath& path, const CStdString& work, std::vector<SCopyStatement>& statements,
                              CQuarnIndexMap& map, const CCobolReplacementArray& pairs, int depth, CStdString& text);
    // ExpandCopybook one level down, with the text and nodes of the file
    // around it (the statement's length left out) counting to the limits.
    const SExpansion* ExpandNested(const CStdPath& copybook, const CCobolReplacementArray& nestedPairs,
                                   const std::string& key, int depth, const CQuarnIndexMap& map, int length,
                                   CStdString& freshText, CQuarnIndexMap& fresh);
    // The warning of a copybook that was not found, naming the file and
    // the line of the COPY statement at the position of the map's text; the
    // name goes to the missing names.
    void ReportMissingCopybook(const CStdString& includingPath, const CQuarnIndexMap& map, int position,
                               const CStdString& name);
    // Gives up the program: the base's error with the include stack and
    // next as the chain.
    void StopProgram(const CStdString& reason, const CStdPath& next);
    // The most nodes one edit of the map adds (a node split in three).
    static constexpr int kNodesPerEdit = 3;
    // True when a text of the length with a map of the node count, together
    // with what the files around it hold, stays within the limits; else the
    // program is given up.
    bool CheckSize(std::int64_t length, std::int64_t nodes, const CStdPath& next);
    // The text length and node count of the maps of the files that enclose
    // the one being expanded (without the COPY statements being replaced).
    std::int64_t m_nOuterLength = 0;
    std::int64_t m_nOuterNodes = 0;
    // Notes what this file holds (text and nodes, an expansion being put in
    // counted too) with the files around it, for the peaks.
    void NoteHeld(std::int64_t length, std::int64_t nodes);
    std::int64_t m_nPeakLength = 0;
    std::int64_t m_nPeakNodes = 0;
    // The earlier expansions of the current program, by path and pairs.
    std::unordered_map<std::string, SExpansion> m_expansions;
    // Every copybook expansion of the current program, by path and pairs:
    // how often it was made, and its text length and node count, so that a
    // COPY whose expansion would not fit is refused before it is made again.
    struct SExpansionSize
    {
        int nMade = 0;
        int nLength = 0;
        int nNodes = 0;
    };
    std::unordered_map<std::string, SExpansionSize> m_expansionSizes;
    // The files read by the expansions of the current program, in order.
    std::vector<CStdPath> m_aFilesRead;
    // The files of the current program warned of for tabs that push text
    // past the margin (WarnTabsPastMargin): once each.
    std::vector<std::string> m_aTabWarned;
};
