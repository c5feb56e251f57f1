// CSqlLanguage: the language object of SQL (language id 54).
//
// The descriptor the language manager holds for SQL and the factory of the
// SQL model (CSqlModel) and linker (CSqlLinker). Its name list holds the SQL
// data types; a type's position there is the data type code that the
// embedded-SQL helper stores in a data carrier.
#pragma once

#include "model/lang/LangLanguage.h"

// The SQL data type codes: positions in CSqlLanguage's name list.
enum : int
{
#define SQL_DATA_TYPE(id, text) SQL_TYPE_##id,
#include "languages/sql/SqlDataTypes.def"
#undef SQL_DATA_TYPE
    SQL_TYPE_COUNT
};

class CSqlLanguage : public CLangLanguage
{
public:
    // The system calls it with (54, "Sql"); the display name is always "SQL".
    CSqlLanguage(int idLanguage = TORVA_LANGUAGE_SQL, const CStdString& name = "Sql");
    CSqlLanguage(const CSqlLanguage& other) = default;
    CSqlLanguage& operator=(const CSqlLanguage& other) = default;
    ~CSqlLanguage() override;

    CTorvaLanguage* Clone() const override;
    // The base Reset, then the 16 data type names (the list starts empty).
    void Reset() override;
    CTorvaLinker* CreateLinker() const override;
    // A new CSqlModel; the language's case options are not copied into it.
    CTorvaModel* CreateModel() const override;

    // A statement the grammar does not know is reported and skipped, and
    // the rest of the file is still modelled (CSqlGrammar's recovery); each
    // error names the file, line and column of the text as it stands (DDL
    // is read without a preprocessor, so there is no index map to consult).
    bool HasParseRecovery() const override { return true; }
    bool ParseRecovering(CRumaParser& parser, const CStdString& text, const CStdString& name, CQuarnIndexMap* pMap,
                         CRumaParseTree& tree, CStdArray<CStdString>& errors) const override;

    // The data type names in code order ("exeption" is spelled so).
    static const char* const* GetDataTypeNames();
};
