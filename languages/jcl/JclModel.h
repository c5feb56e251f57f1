// CJclModel: the language model of one normalised JCL member.
//
// Built from the parse tree of the "IbmJcl" grammar, never linked while it is
// built (the link job links it with the rest of the workspace). The class
// fixes the JCL vocabulary: the 41 symbol names of JclSymbols.def are the
// symbol ids of every JCL model in this order, and value id 0 is "DFSRRC00". An IMS step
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

// Symbol ids of the JCL vocabulary (JclSymbols.def).
enum : int
{
#define JCL_SYMBOL(id, text) JCL_SYM_##id,
#include "languages/jcl/JclSymbols.def"
#undef JCL_SYMBOL
    JCL_SYMBOL_COUNT
};

// Value ids of every JCL model (JclValues.def): 0 is the IMS region controller.
enum : int
{
#define JCL_VALUE(id, text) JCL_VAL_##id,
#include "languages/jcl/JclValues.def"
#undef JCL_VALUE
    JCL_VALUE_COUNT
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
