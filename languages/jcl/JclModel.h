// CJclModel: the language model of one normalised JCL member.
//
// Built from the parse tree of the "IbmJcl" grammar, never linked while it is
// built (the link job links it with the rest of the workspace). The class
// fixes the JCL vocabulary: the 41 symbol names below are the symbol ids of
// every JCL model in this order, and value id 0 is "DFSRRC00". An IMS step
// (EXEC PGM=DFSRRC00) also refers to the program and PSB its PARM names.
//
// Object structure the lookups expect: a DD statement ("stat::dd") whose
// first sub-object is what linking connects to another model, with an
// optional "phys-file" sub-object (the data set) and "parm" sub-objects,
// each with a "name" sub-object holding the keyword; the job is "job".
//
// Procedures are "job" declarations too, so that the "job" reference of an
// EXEC statement that calls one links to it: a procedure member is its own
// model, named by its file; an in-stream procedure (PROC ... PEND inside a
// job) declares its name at its PROC statement.
#pragma once

#include "base/StdArray.h"
#include "model/kernel/TorvaHyperLink.h"
#include "model/lang/LangModel.h"

// Symbol numbers of the JCL vocabulary that code addresses.
enum : int
{
    JCL_SYM_JOB = 0,
    JCL_SYM_LABEL = 14,
    JCL_SYM_LOG_FILE = 15,
    JCL_SYM_NAME = 16,
    JCL_SYM_OPERAND = 17,
    JCL_SYM_PARM = 18,
    JCL_SYM_PARMS = 19,
    JCL_SYM_PHYS_FILE = 20,
    JCL_SYM_PROGRAM = 25,
    JCL_SYM_PSB = 26,
    JCL_SYM_STAT_DD = 27,
    JCL_SYM_STAT_EXEC = 30,
    JCL_SYM_STAT_JOB = 32,
    JCL_SYM_STEP = 34,
    JCL_SYM_STAT_PROC = 38,
    JCL_SYMBOL_COUNT = 41
};

// Value 0 of every JCL model: the IMS region controller.
enum : int
{
    JCL_VAL_DFSRRC00 = 0
};

class CJclModel : public CLangModel
{
public:
    static const char* const SYMBOL_NAMES[JCL_SYMBOL_COUNT];
    static constexpr int PHYS_FILE_LENGTH = 640;

    CJclModel();
    CJclModel(const CJclModel& other);
    CJclModel& operator=(const CJclModel& other);
    ~CJclModel() override;

    CTorvaModel* CreateModel() const override;
    CTorvaModel* Clone() const override;
    // The model cleared, case-sensitive and lower-case off (values fold to
    // upper case).
    void Clear() override;
    void GetSymbolNames(CStringArray& names) const override;
    void GetValueNames(CStringArray& names) const override;
    // Always built with the link flag off.
    void CreateFromParser(const CRumaParseTree& tree, int languageIndex, const CStdString& sourcePath,
                          bool bLink) override;
    // Declarations: "job" and "phys-file" declarations; otherwise
    // references without a declaration.
    bool IsNodeRelevant(CTorvaLinkerView& view, int node, bool bFilter) override;

    // 0 for "job", 0 for "program" when the flag is clear, else -1.
    int GetUnitKind(int object, bool bFlag) override;
    // {-1} for a "job" node, nothing otherwise.
    void GetUnitNodes(CTorvaLinkerView& view, int node, CStdArray<int>& out) const;
    // GetUnitNodes for the database loader.
    void GetOwnerNodes(CTorvaLinkerView* pLinkerView, int node, CStdArray<int>& owners) override;
    virtual void GetPhysFiles(CStdArray<int>& out) const;
    virtual void GetDataDefinitions(CStdArray<int>& dataSets, CStdArray<CTorvaHyperLink>& links,
                                    CStdArray<int>& dds) const;

    bool HasPhysFileDeclaration() const;
    void BuildPhysFileDataView(CLangDataView& view) const;
    static void AssignCarrierOffsets(CLangDataView& view);
    // Both case options off: the state of a new or cleared JCL or BMS model.
    static void SetCaseOptionsOff(CLangModel& model);
    // Each of the count symbol names not yet in names added, in order.
    static void AddMissingNames(const char* const* symbols, int count, CStringArray& names);

protected:
    // EXEC PGM=DFSRRC00,PARM='DLI,program,psb': a "program" reference and a
    // "psb" value after the DFSRRC00 reference, at the PARM operand.
    void AddImsPrograms();
    // In a member with a JOB statement: every named PROC statement gets a
    // "job" declaration with the procedure's name as its first sub-object.
    void AddInStreamProcedures();
    // The users of a symbol, in the symbol's user list order.
    CStdArray<int> UsersOf(int symbol) const;
};
