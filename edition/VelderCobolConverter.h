// The client edition's COBOL conversion: its converter, its conversion
// parameters with their runtime library descriptor, and its COBOL language.
//
// CVelderCobolConverter is the COBOL-to-Java converter with the project's
// configuration tables folder ("Configuration Tables"), which it hands to
// every parameter object it creates (and which every clone keeps).
//
// CVelderCobolConversionParm takes the base package of a source from the
// key "package" of the JCL conversion's settings (JclParms.h: "JclParms.txt"
// in the base directory its include tree records, over the one shipped in
// the configuration tables folder): "package = a.b.c" gives the folder
// a\b\c\. Without the key a test module or a caller of the runtime's
// assembler routines lies below "nl\hollowbrook\", any other source below
// "com\velder\". The includes and interfaces packages are
// built from the source's whole package folder, so every source folder has
// its own.
//
// CVelderCobolLibrary documents generated methods and prototype interfaces
// with javadoc links into the package of the converted source.
//
// CVelderCobolLanguage is the COBOL language of the edition: its models are
// the conversion's COBOL models, and the linking pass keeps the values of
// its models' linker-view nodes (no re-mapping into the workspace's value
// table).
#pragma once

#include "conversion/cobol/CblOoConversionParm.h"
#include "conversion/cobol/CblOoConverter.h"

class CVelderCobolConversionParm;

class CVelderCobolLibrary : public CCblJavaLibrary
{
public:
    using CCblJavaLibrary::CCblJavaLibrary;

    // "/** Implemented by {@link <package>.<name>}. */" on the object.
    void AddImplementationComment(int object, const CStdString& name) override;
    // "/** Prototype for {@link <package>.<class name>} */".
    CStdString GetInterfaceComment(const CStdString& className) override;
};

class CVelderCobolConversionParm : public CCblJavaConversionParm
{
public:
    // The setting of the base package.
    static constexpr const char* PACKAGE_KEY = "package";

    CVelderCobolConversionParm();
    CVelderCobolConversionParm(const CVelderCobolConversionParm& other);
    CVelderCobolConversionParm& operator=(const CVelderCobolConversionParm& other);
    ~CVelderCobolConversionParm() override;

    CUvoConversionParm* Clone() const override;
    CLegacyOoLibrary& GetLibrary() override;
    CStdString GetIncludesPackage() override;
    CStdString GetInterfacesPackage() override;
    CStdPath GetBasePackageFolder() override;

    // The folder of a dotted package (a.b gives a\b\); empty for none.
    static CStdPath PackageFolder(const CStdString& package);

private:
    CVelderCobolLibrary m_velderLibrary;
};

class CVelderCobolConverter : public CCblJavaConverter
{
public:
    CVelderCobolConverter() = default;
    CVelderCobolConverter(const CVelderCobolConverter& other) = default;
    CVelderCobolConverter& operator=(const CVelderCobolConverter& other) = default;

    CStdThread* Clone() const override { return new CVelderCobolConverter(*this); }
    CUvoConversionParm* CreateParm() override;

    void SetConfigTablesPath(const CStdPath& dir) { m_configTables = dir; }
    const CStdPath& GetConfigTablesPath() const noexcept { return m_configTables; }

private:
    CStdPath m_configTables;
};

class CVelderCobolLanguage : public CCblOoCobolLanguage
{
public:
    CVelderCobolLanguage();
    CTorvaLanguage* Clone() const override;
};
