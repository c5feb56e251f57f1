// CJclPreprocessor: the preprocessor of JCL members.
//
// A JCL member is normalised into one statement per line (Normalize, in
// JclNormalize.cpp: columns 73 and beyond, comment fields and continuation
// lines go; every edit is recorded in the index map; an in-stream data
// record stays whole as written, whatever its length, its column 72 and its
// first characters, up to the record that ends its DD's data,
// JclInStreamData.h; a string left open at the end of a statement that no
// line continues is an error at its line and column, and the statement
// stays as written), written with its index map, and the data sets that
// its DD statements name are gathered. Nothing is expanded: INCLUDE
// statements, procedure calls, symbolic parameters and referbacks stay as
// written. After the workers of a preprocess job have been merged into the
// job's preprocessor, Finish writes one generated job that names every data
// set of every member ("HOLLOWBROOK" beside the first member's top folder).
//
// Data sets are read from the parse tree of the "IbmJclPre" grammar: nodes
// "dd" with "parm" children, each with "name" and "value" (or "value-group"),
// optionally "version"; a value "<empty>" stands for the empty text.
#pragma once

#include "base/StdArrayEx.h"
#include "base/StdPath.h"
#include "base/StdPropValueTable.h"
#include "base/StdString.h"
#include "preprocessor/QuarnPreprocessor.h"

#include <string>

// The card layout JCL statements and BMS macros share (0-based columns): a
// statement stands in the first 72 columns (what follows is a sequence number
// and is cut off), the 72nd marks a continuation, and a continued literal
// goes on in the 16th.
constexpr int JCL_STATEMENT_COLUMNS = 72;
constexpr int JCL_MARK_COLUMN = JCL_STATEMENT_COLUMNS - 1;
constexpr int JCL_CONTINUE_COLUMN = 15;

// Line kinds of a normalised or raw JCL text.
enum : int
{
    JCL_LINE_EMPTY = 0,
    JCL_LINE_COMMENT = 1,
    JCL_LINE_DELIMITER = 2,
    JCL_LINE_STATEMENT = 3,
    JCL_LINE_DATA = 4
};

// Continuation kinds of an operand field.
enum : int
{
    JCL_CONT_NONE = -1,
    JCL_CONT_COMMA = 0,
    JCL_CONT_STRING = 1,
    JCL_CONT_IF = 2
};

// Statement kinds: positions of the keywords in JclStatements.def.
enum : int
{
#define JCL_STATEMENT(id, text) JCL_STMT_##id,
#include "languages/jcl/JclStatements.def"
#undef JCL_STATEMENT
    JCL_STMT_COUNT
};

class CJclPreprocessor : public CQuarnPreprocessor
{
public:
    static constexpr const char* PROTOTYPE_NAME = "HOLLOWBROOK";

    CJclPreprocessor();
    CJclPreprocessor(const CJclPreprocessor& other);
    CJclPreprocessor& operator=(const CJclPreprocessor& other);
    ~CJclPreprocessor() override;

    // Flags to their initial values, prototype path and data sets emptied.
    void Reset();

    CQuarnPreprocessor* Clone() const override;
    // Normalises one member, writes it with its index map and gathers its
    // data sets; true when written and no message was collected.
    bool Preprocess(CStdPath& sourcePath, const CStdPath& outputPath, const CStdPath& indexMapPath) override;
    // Hands a worker's prototype path and data sets to the job's preprocessor
    // (a preprocessor of another class is left alone).
    void MergeInto(CQuarnPreprocessor& main) override;
    void MergeInto(CJclPreprocessor& main);
    // Writes the prototype job. A failed write is reported as an error
    // through the run-time message store and in the message text, and
    // makes FinishSucceeded answer false.
    void Finish() override;
    bool FinishSucceeded() const noexcept { return m_bFinishOk; }

    // Warnings about include-location labels other than "copybooks",
    // "procedures" and "members".
    void CheckIncludeLabels();

    // ---- normalisation ------------------------------------------------------------------
    // The normalised text, or empty on failure (reason in the message).
    // A string left open is an error in the message; the text is made.
    CStdString Normalize(const CStdPath& sourcePath);
    // The step shared with the BMS preprocessor: index map emptied, the source
    // read and the map created over it, a final line end ensured. False
    // when the source is unusable; an empty text is a success with an
    // empty result.
    static bool ReadForNormalize(CQuarnPreprocessor& pre, const CStdPath& sourcePath, std::string& text);

    static int GetLineKind(const std::string& text, int position);
    static int GetStatementKind(const std::string& word);
    // The operand's end (one past its last character) and the continuation kind.
    static int ScanOperand(const std::string& text, int start, int keyword, int& continuation);
    // The same on a text that may go on after its end (bTextEnds false:
    // an operand at the end of the text can still continue).
    static int ScanOperand(const std::string& text, int start, int keyword, int& continuation, bool bTextEnds);

    // ---- data sets ------------------------------------------------------------------------
    // Gathers the data sets that the DD statements of a normalised text name.
    void CollectDataSets(const CStdString& text, const CStdPath& outputPath);
    // The statement lines of a normalised text, in order, each with its "\n".
    static CStdString GetStatementLines(const CStdString& text);
    static void CollectParms(const CRumaParseTree& tree, int node, CStdPropValueTable& table);
    static bool GetParmValue(const CRumaParseTree& tree, int parm, CStdString& name, CStdString& value);

    // ---- INCLUDE members -------------------------------------------------------------------
    // The members that the INCLUDE statements of a normalised text name
    // (MEMBER=name), each found in the include locations as the first file,
    // in their search order, whose name without its extension is the
    // member's; a member found nowhere is listed as missing. Nothing is
    // expanded: the files are only named, for the include reports.
    void CollectIncludes(const CStdString& text);
    const CStdPathArray& GetReferencedIncludes() const override { return m_aIncludes; }

    const CStdStringArrayEx& GetDataSets() const noexcept { return m_astrDataSets; }
    const CStdPath& GetPrototypePath() const noexcept { return m_pathPrototype; }
    bool IsLabelCheckPending() const noexcept { return m_bLabelCheckPending; }

private:
    void CopyOwn(const CJclPreprocessor& other);
    // The file of a member in the include locations; false when none holds it.
    bool FindMember(const CStdString& member, CStdPath& file) const;

    bool m_bHeaderWritten = false;
    bool m_bLabelCheckPending = true;
    CStdPath m_pathPrototype;
    CStdStringArrayEx m_astrDataSets;
    CStdPathArray m_aIncludes; // the members the last source includes
    bool m_bFinishOk = true;
};
