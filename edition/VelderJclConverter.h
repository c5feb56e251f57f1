// The client edition's JCL and BMS converters and its JCL parameter.
//
// CVelderJclConversionParm: the JCL parameter whose classes lie below the
// base package "com.velder" (com.velder.job, unless "JclParms.txt" names
// the package), and whose program classes are those of the client's COBOL
// conversion.
//
// CVelderJclConverter: the JCL-to-Java converter with the client's
// parameter and the client's job writer (CVelderJclJavaCrJob) in place of
// the standard one; refactoring rules and comment clean-up are the JCL
// converter's.
//
// CBmsConverter: the BMS-to-Java converter of the client chain.
//
// Both know the project's configuration tables folder (set for every run,
// copied to every clone); the JCL converter hands it to its parameters,
// whose job writer reads the shipped "JclParms.txt" there, with the
// project's procedure library, whose members are procedures even without
// a PROC statement.
#pragma once

#include "base/StdPath.h"
#include "conversion/bms/BmsJavaConverter.h"
#include "conversion/jcl/JclJavaConversionParm.h"
#include "conversion/jcl/JclJavaConverter.h"

class CVelderJclConversionParm : public CJclJavaConversionParm
{
public:
    static constexpr const char* BASE_PACKAGE = "com.velder";

    CVelderJclConversionParm() { Reset(); }
    CVelderJclConversionParm(const CVelderJclConversionParm& other) = default;
    CVelderJclConversionParm& operator=(const CVelderJclConversionParm& other) = default;
    ~CVelderJclConversionParm() override;

    CUvoConversionParm* Clone() const override;
    CStdString GetBasePackage() const override;

protected:
    // The client's COBOL parameter, with the configuration tables folder:
    // program classes are named and placed as the client's COBOL
    // conversion names and places them.
    CLegacyOoConversionParm* CreateProgramParm() const override;
};

class CVelderJclConverter : public CJclJavaConverter
{
public:
    CVelderJclConverter() = default;
    CVelderJclConverter(const CVelderJclConverter& other) = default;
    CVelderJclConverter& operator=(const CVelderJclConverter& other) = default;
    ~CVelderJclConverter() override;

    CStdThread* Clone() const override;
    CUvoConversionParm* CreateParm() override;
    // The client's job writer.
    void RegisterConversionRules() override;

    void SetConfigTablesPath(const CStdPath& path) { m_configTablesPath = path; }
    const CStdPath& GetConfigTablesPath() const noexcept { return m_configTablesPath; }
    // The project's procedure library, handed to every parameter.
    void SetProcedureLibrary(const CStdPath& path) { m_procedureLibrary = path; }
    const CStdPath& GetProcedureLibrary() const noexcept { return m_procedureLibrary; }

private:
    CStdPath m_configTablesPath;
    CStdPath m_procedureLibrary;
};

class CBmsConverter : public CBmsJavaConverter
{
public:
    CBmsConverter() = default;
    CBmsConverter(const CBmsConverter& other) = default;
    CBmsConverter& operator=(const CBmsConverter& other) = default;
    ~CBmsConverter() override;

    CStdThread* Clone() const override;

    void SetConfigTablesPath(const CStdPath& path) { m_configTablesPath = path; }
    const CStdPath& GetConfigTablesPath() const noexcept { return m_configTablesPath; }

private:
    CStdPath m_configTablesPath;
};
