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
    SQL_TYPE_BINARY_INTEGER = 0,
    SQL_TYPE_BOOLEAN = 1,
    SQL_TYPE_CHAR = 2,
    SQL_TYPE_CLOB = 3,
    SQL_TYPE_DATE = 4,
    SQL_TYPE_DECIMAL = 5,
    SQL_TYPE_EXCEPTION = 6,
    SQL_TYPE_INTEGER = 7,
    SQL_TYPE_LONG = 8,
    SQL_TYPE_LONG_RAW = 9,
    SQL_TYPE_NUMBER = 10,
    SQL_TYPE_RAW = 11,
    SQL_TYPE_SMALLINT = 12,
    SQL_TYPE_VARCHAR = 13,
    SQL_TYPE_TIME = 14,
    SQL_TYPE_TIMESTAMP = 15,
    SQL_TYPE_COUNT = 16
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
    // The SQL loader of the analysis database (CSqlLoader).
    CTorvaLoader* CreateLoader() const override;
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
