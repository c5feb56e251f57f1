// CLegacyOoCrSource: the frame of a converted program ("source").
//
// The language-neutral part of the program-structure rule: the program
// object of the target becomes a public class in the program's package,
// with its base class ("Procedure", "Cobol400Procedure" or "Module", as the
// parameters say), the interface it implements when the parameters give
// one, its annotations (NoSqlca without embedded SQL, WebServiceInvokable
// for a stored procedure, WithHsqldb and the test runner for a test module)
// and its body; the data class (the class name with "Data" appended) stands
// directly under the root; the module imports are added. The structure of
// the program (its procedures) is left to the language's rule
// (ConvertProgramStructure).
//
// The result: target root, the package, the public class (extends its base,
// with its annotations), the class body ("code-block").
#pragma once

#include "conversion/legacy_oo/LegacyOoConversionRule.h"

class CLegacyOoCrSource : public CLegacyOoConversionRule
{
public:
    static constexpr const char* NAME = "source";

    explicit CLegacyOoCrSource(const CStdString& name = NAME) : CLegacyOoConversionRule(name) {}

    // SetUpMainClass, ConvertProgramStructure, CreateDataClass,
    // AddClassImports; true.
    bool Convert() override;
    virtual void ConvertProgramStructure() = 0;

    void SetUpMainClass();
    void CreateDataClass();
    void AddClassImports();
    bool HasEmbeddedSql() const;

    // The import of the database-backed test runner.
    static constexpr const char* HSQLDB_IMPORT = "nl.hollowbrook.junit.WithHsqldb";
};
