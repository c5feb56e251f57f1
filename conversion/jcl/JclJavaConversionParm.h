// CJclJavaConversionParm: the parameter of the JCL-to-Java conversion.
//
// The naming rules of CJavaTargetParm with the JCL case rule: JCL names
// are written in capitals, so they are put in lower case before the words
// are joined (PAY-ROLL gives payRoll, PayRoll as a class name).
//
// The generated classes lie in the package "<base package>.job"; a
// parameter without a base package (this one) puts them in "job".
//
// The class of a program a step runs is the COBOL conversion's class of
// that program: one naming rule for program classes (the COBOL parameter's,
// CCblJavaConversionParm::GetClassName: a name that begins with a digit
// gets "c" in front, 1PGM gives C1pgm). When the step's program is linked
// to the model of a program of the workspace, the class is named from that
// model's PROGRAM-ID and its package is the one the COBOL conversion gives
// that model, so that the job's import finds the class where it is written.
#pragma once

#include "conversion/java_target/JavaTargetParm.h"

class CLegacyOoConversionParm;

class CJclJavaConversionParm : public CJavaTargetParm
{
public:
    // The last segment of the package of the job classes.
    static constexpr const char* JOB_PACKAGE_SEGMENT = "job";

    // A step's program class: its name, and its package when the program
    // is a COBOL program of the workspace (else empty).
    struct SProgramClass
    {
        CStdString name;
        CStdString package;
    };

    CJclJavaConversionParm() = default;
    // The naming parameter of the programs is not copied: each copy makes
    // its own when it needs one.
    CJclJavaConversionParm(const CJclJavaConversionParm& other);
    CJclJavaConversionParm& operator=(const CJclJavaConversionParm& other);
    ~CJclJavaConversionParm() override;

    CUvoConversionParm* Clone() const override;
    // The JCL rule: lower case first.
    CStdString MakeIdentifier(const CStdString& name, bool bCapitalise) const override;

    // "<base>.job", or "job" when the base package is empty.
    CStdString GetJobPackage() const;

    // The configuration tables folder, which holds the shipped settings of
    // the conversion (JclParms.h); empty for none.
    void SetConfigFolder(const CStdPath& folder) { m_configFolder = folder; }
    const CStdPath& GetConfigFolder() const noexcept { return m_configFolder; }

    // The folder of the procedure library, empty for none: a member below
    // it without JOB and PROC statements whose first statement is a step is
    // a catalogued procedure (its PROC statement may be left out).
    void SetProcedureLibrary(const CStdPath& folder) { m_procedureLibrary = folder; }
    const CStdPath& GetProcedureLibrary() const noexcept { return m_procedureLibrary; }
    // The file lies in the procedure library or a folder below it.
    bool LiesInProcedureLibrary(const CStdPath& file) const;

    // The class of the program (a step's PGM=), named as the COBOL
    // conversion names it; idModel and idDeclaration: the model and the
    // declaration the step's program is linked to (-1 for none).
    SProgramClass GetProgramClass(const CStdString& program, int idModel, int idDeclaration);

protected:
    // A new COBOL parameter that names the program classes: the COBOL
    // conversion's (a client parameter gives its own).
    virtual CLegacyOoConversionParm* CreateProgramParm() const;

private:
    CStdPath m_configFolder;
    CStdPath m_procedureLibrary;
    CLegacyOoConversionParm* m_pProgramParm = nullptr; // owned, made on first use
};
