// CDbMetricsEngine: size and complexity of the original sources behind the
// models of a dump, written as the metrics tables (MetricsProjects,
// Languages, MetricsOrgSources, MetricsOrgMainUnitsExt, MetricsOrgUnits).
//
// The loader hands the engine every model after its rows, with the token
// positions it mapped through the model's index map (OrgSrcId, offset and
// length in the original file). The engine reads each original file of the
// model that no earlier model of the run measured, cuts it into lines and
// classifies every line: code (0), code with comment (1), comment (2) or
// blank (3). A comment token made only of " */-'" characters (a "*-----"
// rule) leaves its lines as they are. It finds the main units (programs)
// and units (paragraphs, sections) the language declares, marks the lines
// on which statements begin (nesting, enclosing statements, indentation,
// comments) and writes one row per source, main unit and unit. An included
// file is measured once, with the first model that includes it.
//
// Structural figures come from the language hooks of the model: McCabe (1 +
// decisions), Halstead effort (operators and operands of expressions), the
// knot count (crossing jumps), calls, and unreferenced data carriers. Every
// figure is defined for an empty unit and saturates at the largest int32
// for a very large one.
//
// The engine never changes a model: which main unit or unit an object
// opened is kept in the engine's own maps. It runs on the dump job's
// consumer thread and is not shared.
#pragma once

#include "base/StdString.h"
#include "database/DbLoader.h"

#include "model/kernel/TorvaObject.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class CLangModel;

// Line kinds of the metrics.
enum DbLineKind : int
{
    DB_LINE_CODE = 0,
    DB_LINE_CODE_COMMENT = 1,
    DB_LINE_COMMENT = 2,
    DB_LINE_BLANK = 3
};

class CDbMetricsEngine
{
public:
    // Lines whose first token begins this far from the line start or more
    // count as long lines.
    static constexpr int LONG_LINE_COLUMN = 120;

    struct SLine
    {
        bool bIndented = true;
        bool bStatement = false;
        bool bCompound = false;
        bool bCommented = false;
        int nKind = DB_LINE_BLANK;
        int iStart = -1;
        int iEnd = -1;
        int iMainUnit = -1;
        int iUnit = -1;
        int nTokenColumn = 0;
        int nNesting = 0;
    };
    struct SMainUnit
    {
        int iOffset = -1;
        int idObject = -1;
        int nLength = 0;
        CStdString strName;
    };
    struct SUnit
    {
        std::vector<int> lines;
        int iMainUnit = -1;
        int idObject = -1;
        int nNumber = -1;
        int iOffset = 0;
        int nLength = 0;
        CStdString strName;
    };
    struct SSource
    {
        int nKind = DB_ORG_MAIN_SOURCE;
        int idOrgSource = -1;
        std::vector<SLine> lines;
        std::vector<SMainUnit> mainUnits;
        std::vector<SUnit> units;
    };
    // A token's place: the measured source (index in the model's source
    // list, -1 none) and its first and last line there.
    struct SToken
    {
        int iSource = -1;
        int iOffset = -1;
        int nLength = -1;
        int iFirstLine = -1;
        int iLastLine = -1;
    };
    struct SLanguage
    {
        int idLanguage = -1;
        int iIndex = -1;
        CStdString strName;
        CStdString strDescription;
        int nCodeArchitecture = 0;
        int nDataArchitecture = 0;
        int nCategory = 0;
        int nCopybooks = 0;
        int nOrgSources = 0;
        int nLocPerFp = 1000;
        double dHoursPerFp = 1.0;
    };

    // Forgets the run; then the loader whose tables receive the rows.
    void Reset();
    void SetLoader(CDbLoader* pLoader);
    void SetProject(int nNumber, const CStdString& name, const CStdString& industry);
    // The languages of the workspace's models, in order of first use.
    void Init(CTorvaHyperModel* pHyperModel);
    // Measures the model and writes its source, main-unit and unit rows;
    // positions are the loader's token positions (OrgSrcId, offset, length).
    // A selected model is not measured.
    bool ProcessModel(CLangModel& model, CQuarnIndexMap& map, const CStdArray<CDbOrgSource>& positions);
    // The project row and one row per language, after the last model.
    void WriteProjectRows();

    // ---- the formulas --------------------------------------------------------------------------
    static int GetMcCabe(CLangModel& model, int idObject);
    static int GetHalstead(CLangModel& model, int idObject);
    static int GetKnotcount(CLangModel& model, int idObject);
    static int GetCalls(CLangModel& model, int idObject);
    static int GetUnrefedCarriers(CLangModel& model, int idObject);
    // Halstead effort from the operator and operand totals and distinct
    // counts; 0 without operands.
    static int HalsteadEffort(long long nOperators, long long nDistinctOperators, long long nOperands,
                              long long nDistinctOperands);
    // Ordered pairs of jumps (from, to) that cross.
    static int CountKnots(const std::vector<std::pair<int, int>>& jumps);

    // ---- the line vocabulary -------------------------------------------------------------------
    // The kind a line takes when a code or a comment token covers it.
    static int NextLineKind(int nKind, bool bComment) noexcept;
    // True for a comment whose text is only white space and " */-'" rules.
    static bool IsRuleComment(const CStdString& text);
    // Lines of a text: start and end (offset of the line feed, or the text
    // length for the last line); a text ending in a line feed has a last,
    // empty line.
    static std::vector<std::pair<int, int>> CutLines(const CStdString& text);

    // The records of the model measured last (tests).
    const std::vector<SSource>& GetSources() const noexcept { return m_sources; }
    const std::vector<SLanguage>& GetLanguages() const noexcept { return m_languages; }

private:
    int FindLanguage(int idModel) const;
    void RegisterSources(CLangModel& model, bool bMapped, const CStdArray<CDbOrgSource>& positions);
    void ReadSourceLines(CLangModel& model, bool bMapped);
    void MapTokenLines();
    void CollectMainUnits(CLangModel& model);
    void CollectUnits(CLangModel& model);
    void ClassifyLines(CLangModel& model);
    void MarkIncludePoints(CLangModel& model, CQuarnIndexMap& map);
    void MarkStatementLines(CLangModel& model);
    void MeasureTokenColumns();
    void WriteSourceRows(CLangModel& model);
    void WriteMainUnitRows(CLangModel& model, const SSource& source);
    void WriteUnitRows(CLangModel& model, const SSource& source);
    SToken& Token(int i);
    SToken LastTokenIn(const CTorvaObject& object, int iSource);
    SLine& Line(int iSource, int iLine);
    bool IsMeasured(int iSource) const;

    int m_nProjectNumber = -1;
    CStdString m_strIndustry;
    CStdString m_strProjectName;
    int m_nUnitCounter = 0;
    // OrgSrcIds measured in this run.
    std::unordered_set<int> m_measured;
    CTorvaHyperModel* m_pHyper = nullptr;
    std::vector<SLanguage> m_languages;
    CDbLoader* m_pLoader = nullptr;
    // per model
    int m_iLanguage = -1;
    std::vector<SToken> m_tokens;
    std::vector<SSource> m_sources;
    std::vector<bool> m_abMeasuredBefore;
    std::unordered_map<int, int> m_sourceIndex; // OrgSrcId -> source
    std::unordered_map<int, int> m_mainUnitOf;  // object -> main-unit index
    std::unordered_map<int, int> m_unitOf;      // object -> unit index
    SToken m_scratchToken;
    SLine m_scratchLine;
};
