// CQuarnPreprocessor: expands one source file before its language parses it.
//
// The file is parsed with the language's preprocessor grammar; the tokens the
// grammar marks for removal ("x_" kinds) are deleted, REPLACE statements and
// the REPLACING phrases of COPY statements are applied, and every COPY
// statement is replaced by the expansion of the member it names, read from
// the include directories. Every edit goes through an index map
// (CQuarnIndexMap), so that later stages can point from the expanded text
// back to the file and line a character came from; the expanded text and the
// map file are written side by side.
//
// The grammar names what this class looks for by node labels: "copy",
// "file", "library", "replace", "replacing" (first child: operand to replace,
// second: replacement, optional third labelled "type" with the leaf
// "leading" or "trailing"), "literal-text" (pseudo-text between "==") and
// "delimited-text" (one word, literal or parenthesised text). Only named
// nodes count: a token leaf whose text happens to be "copy" is not one.
//
// Scope of replacements (as COBOL has it): the REPLACING pairs of a COPY
// statement apply to that member and what it copies, never to later COPY
// statements of the including text. A REPLACE statement applies from its end
// up to the next REPLACE statement of the same text (or its end), and to the
// members copied in that stretch; a member inherits the REPLACE in effect at
// its COPY statement until its own first REPLACE statement. The REPLACING
// pairs of a member's text are applied before the REPLACE pairs, and a text
// changed once is not matched again.
//
// Limits: a source's expansion is given up, with an error naming the source
// and the chain of members that led there, when members are nested deeper
// than the nesting limit or the expanded text or its index map would grow
// beyond the size limits; nothing is written for that source, and the job
// goes on with the next one. A member's expansion is kept for reuse within
// the source only from its second use on and only while it is small, so
// that a long chain of members never keeps every level's whole expansion.
//
// Language preprocessors (COBOL, JCL, BMS) derive from this class and replace
// some of its virtual operations. A preprocessor is used by one thread at a
// time; the preprocess job clones a prototype for every worker.
#pragma once

#include "base/StdArray.h"
#include "base/StdArrayEx.h"
#include "base/StdPath.h"
#include "base/StdPropValueTable.h"
#include "base/StdString.h"
#include "base/StdTextFile.h"
#include "parser/RumaParser.h"
#include "preprocessor/QuarnIncludeCache.h"
#include "preprocessor/QuarnIndexMap.h"
#include "preprocessor/QuarnReplacement.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class CQuarnPreprocessor
{
public:
    // ---- limits of one source's expansion ---------------------------------------------
    // Real sources nest their members a handful of levels deep. Every level
    // of nesting is a few frames of recursion (each several kB, and larger
    // in the sanitizer build): the limit ends a chain of members long before
    // it could exhaust a worker's stack.
    static constexpr int kMaxIncludeNesting = 100;
    // Real programs expand, members included, to some MB of text (a COBOL
    // line takes about four index-map nodes, so the node bound admits half
    // a million expanded lines). Members that copy their next one several
    // times (a "COPY bomb") double the text with every level: what the
    // expansion holds at once (a member's expansion being put in counts
    // twice, with its copy) stops at the bounds, some hundreds of MB of
    // memory. Both keep positions far below 2^31.
    static constexpr int kMaxExpandedLength = 64 * 1024 * 1024;
    static constexpr int kMaxIndexMapNodes = 2 * 1024 * 1024;
    // The largest member expansion kept for reuse within a source: copying
    // a larger one into the including map costs as much as making it again.
    static constexpr int kMaxKeptExpansionLength = 1024 * 1024;

    // ---- members (in the order of the preprocessor's data model) -------------
    bool bAuxFlag = true;                        // option of the initialisers, read by language preprocessors
    bool bWriteOnError = true;                   // write the results even when messages were collected
    int iEditMode = 1;                           // edit mode of every index map made here
    CStdPath pathBase;                           // base directory of the run (base path of the maps)
    CStdPath pathAuxDir;                         // side files of language preprocessors
    CStdPropValueTable tblSettings;              // settings of the preprocess job
    CStdString strMessage;                       // messages of the current file, each ending with "\n"
    CStdArray<CStdString> astrIncludeDirs;       // search order; each ends with a backslash
    CStdArray<CStdArray<CStdString>> aastrLibraries; // library names per include directory
    CStdStringArrayEx astrMissing;               // include names not found (sorted, no case)
    CRumaParser parser;                          // parser of the preprocessor grammar
    CQuarnIndexMap indexMap;                     // map of the file being preprocessed
    CStdStringArrayEx astrIncludeChain;          // keys of the inclusions being expanded

    // ---- construction and assignment -------------------------------------------
    CQuarnPreprocessor();
    CQuarnPreprocessor(const CQuarnPreprocessor& other);
    // Copies every member but the recursion list.
    CQuarnPreprocessor& operator=(const CQuarnPreprocessor& other);
    virtual ~CQuarnPreprocessor();

    // Back to the state after construction; the aux directory and the
    // recursion list keep their contents.
    void Reset();

    // ---- initialisers (false, members unchanged, when the grammar fails) --------
    bool Init(const CStdString& grammarPath, const CStdArray<CStdString>& includeDirs,
              const CStdPropValueTable& settings, bool bCompiled, bool bAux, bool bWriteOnErrorFlag);
    bool Init(const CStdString& grammarPath, const CStdArray<CStdString>& includeDirs,
              const CStdArray<CStdArray<CStdString>>& libraries, const CStdPropValueTable& settings, bool bCompiled,
              bool bAux, bool bWriteOnErrorFlag);
    bool InitFromText(const CStdString& tokenDefinitionText, const CStdString& grammarText,
                      const CStdArray<CStdString>& includeDirs, const CStdPropValueTable& settings, bool bAux,
                      bool bWriteOnErrorFlag);

    // ---- setters and other operations -------------------------------------------
    void SetBasePath(const CStdPath& path);
    void SetAuxDir(const CStdPath& path) { pathAuxDir = path; }
    // An empty list of library lists gives one empty list per directory.
    void SetIncludeDirs(const CStdArray<CStdString>& includeDirs, const CStdArray<CStdArray<CStdString>>& libraries);
    // Appends "Error: <text>\n".
    void AddError(const CStdString& text);
    // A finding that neither fails the source nor joins its messages (a tab
    // width that cuts text off, ...): the preprocess job reports each as a
    // warning of its own.
    void AddWarning(const CStdString& text) { m_astrWarnings.Add(text); }
    const CStdArray<CStdString>& GetWarnings() const noexcept { return m_astrWarnings; }
    // Writes the expanded text and exports the index map (none for an empty
    // path). A text the caller no longer needs is moved in: written without
    // a copy.
    bool WriteResult(const CStdPath& outputPath, const CStdPath& indexMapPath, CStdString expandedText);
    void ReportReplacingError(const CQuarnReplacementArray& pairs, const CStdString& pathText);
    void ReportReplacingError(const CQuarnReplacement& pair, const CStdString& pathText);

    const CStdString& GetMessage() const noexcept { return strMessage; }
    // Errors among the messages (AddError): what stopped a source or lost a
    // part of it, as opposed to findings such as a missing member.
    int GetErrorCount() const noexcept { return m_nErrors; }
    // The limits in force (the constants above unless set); a value below 1
    // keeps the limit as it is.
    void SetExpansionLimits(int nMaxNesting, int nMaxLength, int nMaxNodes);
    int GetMaxIncludeNesting() const noexcept { return m_nMaxNesting; }
    int GetMaxExpandedLength() const noexcept { return m_nMaxLength; }
    int GetMaxIndexMapNodes() const noexcept { return m_nMaxNodes; }
    // True when the expansion of the current source was given up (a limit
    // was passed, or the source is no text): nothing is written for it.
    bool IsStopped() const noexcept { return m_bStopped; }
    const CStdStringArrayEx& GetMissing() const noexcept { return astrMissing; }
    CQuarnIndexMap& GetIndexMap() noexcept { return indexMap; }
    // The index maps this object exported (WriteResult), and the file of the
    // last one: a caller tells by the count whether a call wrote a map.
    int GetExportedMapCount() const noexcept { return m_nExportedMaps; }
    const CStdPath& GetExportedMapPath() const noexcept { return m_pathExportedMap; }

    // ---- virtual operations --------------------------------------------------------
    // A new preprocessor, owned by the caller, assigned from this one.
    virtual CQuarnPreprocessor* Clone() const;
    virtual bool UsesGrammar() const { return true; }
    // Empties the missing includes and the messages.
    virtual void ClearMessages();
    // Expands one file and writes the result; true when it was written and no
    // message was collected. sourcePath becomes the path under which the
    // index map registered the source.
    virtual bool Preprocess(CStdPath& sourcePath, const CStdPath& outputPath, const CStdPath& indexMapPath);
    virtual void MergeInto(CQuarnPreprocessor& prototype) { (void)prototype; }
    // Files of the include locations that the last source names without
    // their being expanded (the members of JCL INCLUDE statements), for the
    // include reports; none for a preprocessor that expands its includes.
    virtual const CStdPathArray& GetReferencedIncludes() const;
    virtual void Finish() {}
    virtual void Parse(const CStdString& pathText, const CStdString& text, CQuarnIndexMap& map,
                       CQuarnReplacementArray& pairs, int depth);
    virtual void CollectReplacements(const CRumaParseTree& tree, const CStdString& pathText, const CStdString& text,
                                     CQuarnIndexMap& map);
    virtual void DoReplace(const CRumaParseTree& tree, const CStdString& pathText, const CStdString& text,
                           CQuarnIndexMap& map, CQuarnReplacementArray& pairs);
    virtual void DoCopy(const CRumaParseTree& tree, const CStdString& pathText, const CStdString& text,
                        CQuarnIndexMap& map, CQuarnReplacementArray& pairs, int depth);
    virtual void DoInclude(const CRumaParseTree& tree, const CStdString& pathText, const CStdString& text,
                           CQuarnIndexMap& map, int node, CQuarnReplacementArray& pairs, int depth);
    virtual void DoReplacing(CQuarnReplacementArray& out, const CRumaParseTree& tree, int node,
                             const CStdString& pathText, const CStdString& text, int start, int end);
    virtual bool IsGeneratedName(const CRumaParseTree& tree, const CStdString& name) const;
    virtual bool IsGeneratedNode(const CRumaParseTree& tree, int token) const;
    virtual bool FindInIncludeDirs(CStdString& name, const CStdString& library);
    virtual void NormalizeFileName(CStdString& name);
    virtual void NormalizeDirName(CStdString& name);
    virtual void FindInclude(const CStdString& includingPathText, const CStdString& name);

    // True when DoInclude may put in the map of a member expanded before in
    // the same file under the same pairs instead of expanding it again (only
    // expansions that added no message are kept). A derived preprocessor
    // whose expansion of a member has effects beyond the member's map and
    // the messages returns false.
    virtual bool ReusesExpansions() const { return true; }

    // ---- helpers for language preprocessors ---------------------------------------------
    // True when a member or library name stays inside the directory it is
    // joined to: no drive, not rooted, no ".." step, no wildcard.
    static bool IsContainedName(const CStdString& name);
    // Named nodes with the label, in pre-order over start (-1: the root), its
    // subtree and its following siblings.
    static void FindNamedNodes(const CRumaParseTree& tree, const char* label, CStdArray<int>& out, int start = -1);
    // First such node, -1 when none.
    static int FindFirstNamed(const CRumaParseTree& tree, const char* label, int start);

    // Applies pairs to a map in source mode: the number of applications, or
    // -1 when a pair could not be applied (the pairs before it stay applied).
    // A replacement the map refuses counts as a failure, and a text that an
    // earlier pair changed already is not matched again.
    static int ApplySourcePairs(CQuarnIndexMap& map, CQuarnReplacementArray& pairs, const CStdString& pathText);
    static int ApplySourcePair(CQuarnIndexMap& map, CQuarnReplacement& pair, const CStdString& pathText);

    // The position of the first byte of the text that no text file holds,
    // -1 when there is none: NUL and the other control characters, but for
    // tab, line feed, form feed and carriage return. The bytes 0x80-0xFF
    // are Windows-1252 characters, text like any letter.
    static int FindNonTextByte(const CStdString& text);
    // The position of the first byte that makes a file just read no text
    // file: its first NUL byte (which the reader made a blank), else the
    // first byte FindNonTextByte finds; -1 when it is a text file.
    static int FindNonText(const CStdTextFile& file);
    // The error that the file is no text file, naming it and the line and
    // column of the byte at position.
    void RefuseNonText(const CStdString& pathText, const CStdTextFile& file, int position);
    // True when a map of the length and node count stays within the limits.
    bool IsWithinLimits(std::int64_t length, std::int64_t nodes) const noexcept
    {
        return length <= m_nMaxLength && nodes <= m_nMaxNodes;
    }

protected:
    // Gives up the expansion of the current source: the error "The expansion
    // of 'source' stops: reason: chain; nothing is written for it." (the
    // chain: the files that led there, outermost first, joined by " > ").
    void StopExpansion(const CStdString& source, const CStdString& reason, const CStdString& chain);
    // The reason texts of the limits, with their values.
    CStdString NestingReason() const;
    CStdString SizeReason() const;
    // Starts the messages of a new source: message text, error count and
    // the stop flag.
    void BeginMessages();
    // The REPLACE pairs in effect for the text being parsed (inherited from
    // the COPY statement that included it), and for the member that the
    // next DoInclude expands.
    CQuarnReplacementArray m_aReplaceInEffect;
    // Include lookups, member texts and parsed members of the run, shared
    // with the copies of this preprocessor; a fresh one after every change
    // of grammar or include directories.
    std::shared_ptr<CQuarnIncludeCache> m_pIncludeCache = std::make_shared<CQuarnIncludeCache>();

private:
    // A member's expansion kept for reuse within the file being expanded:
    // its map, and the include keys its expansion went through.
    struct SExpansion
    {
        CQuarnIndexMap map;
        std::vector<std::string> keys;
    };
    // Bound of the kept expansions per file (each distinct member and pairs
    // takes one; COPY statements with REPLACING pairs of their own rarely
    // repeat).
    static constexpr std::size_t kMaxExpansions = 512;

    // The key of a member's expansion: path, base path, edit mode, the
    // member's pairs and the REPLACE in effect; false (empty key) when a
    // pair carries a map.
    bool MakeExpansionKey(const CStdString& path, const CQuarnReplacementArray& memberPairs, std::string& key) const;
    // The kept expansion of the key, unless it went through a member on the
    // current include chain; null when none.
    const SExpansion* FindExpansion(const std::string& key) const;
    void StoreExpansion(const std::string& key, const CQuarnIndexMap& memberMap, std::size_t nVisited);
    // The chain of the current inclusion for messages: the source's file
    // name, then the members being expanded and next, joined by " > ".
    CStdString IncludeChainText(const CStdString& next) const;

    std::unordered_map<std::string, SExpansion> m_expansions; // of the file being expanded
    std::unordered_map<std::string, int> m_expansionUses;      // expansions made per key, of that file
    int m_nErrors = 0;                                         // AddError calls of the current source
    CStdArray<CStdString> m_astrWarnings;                      // AddWarning texts of the current source
    bool m_bStopped = false;                                   // the current source was given up
    int m_nMaxNesting = kMaxIncludeNesting;
    int m_nMaxLength = kMaxExpandedLength;
    int m_nMaxNodes = kMaxIndexMapNodes;
    int m_nExportedMaps = 0;                                   // exports of this object (not copied)
    CStdPath m_pathExportedMap;                                // the last one's file
    std::vector<std::string> m_visitedKeys;                    // include keys in the order they were expanded

    void CopyFrom(const CQuarnPreprocessor& other);
    // The directory search of FindInIncludeDirs (the name already checked).
    bool FindInIncludeDirsUncached(CStdString& name, const CStdString& library);
    bool InitRest(const CStdArray<CStdString>& includeDirs, const CStdArray<CStdArray<CStdString>>& libraries,
                  const CStdPropValueTable& settings, bool bAux, bool bWriteOnErrorFlag);
    // A pair that deletes `length` characters at `offset` of the text.
    static CQuarnReplacement MakeDeletePair(const CStdString& text, int offset, int length);
    void ApplyOrReport(CQuarnIndexMap& map, CQuarnReplacement& pair, const CStdString& pathText);
};
