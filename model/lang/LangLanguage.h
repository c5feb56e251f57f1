// CLangLanguage: the language object of the language model layer.
//
// A CTorvaLanguage that adds the per-language numbers the analysis database
// reports in its language table (code architecture, category, data
// architecture, lines of code and hours per function point) and a list of
// names the language fills in its own Reset (the COBOL storage types, the
// SQL data types). Its model factory makes a CLangModel, so every model a
// registered language creates is a language model. The languages of the
// system (COBOL, SQL, Java, JCL, BMS) derive from it and replace the
// factories.
//
// Category: 1 marks a program language (COBOL, SQL, Java), 2 a job or map
// language (JCL, BMS).
#pragma once

#include "base/StdArray.h"
#include "base/StdString.h"
#include "model/hyper/TorvaLanguage.h"

class CQuarnIndexMap;
class CRumaParser;
class CRumaParseTree;

// The metrics of one language of the system, a row of the one table of them
// (LangLanguage.cpp).
struct SLangMetrics
{
    int idLanguage; // TORVA_LANGUAGE_*
    int nCodeArchitecture;
    int nCategory; // 1 a program language, 2 a job or map language
    int nDataArchitecture;
    int nLocPerFp;              // lines of code per function point
    double dHoursPerFp;         // hours per function point; < 0: from nLevel
    unsigned int nLevel;        // language level (HoursPerFunctionPoint)
};

class CLangLanguage : public CTorvaLanguage
{
public:
    // Empty base, then Reset and Init with the id, name and value.
    CLangLanguage(int idLanguage, const CStdString& name, int value);
    CLangLanguage(const CLangLanguage& other);
    CLangLanguage& operator=(const CLangLanguage& other);
    ~CLangLanguage() override;

    // A new CLangLanguage holding a copy.
    CTorvaLanguage* Clone() const override;
    // The base Reset, then no names, code architecture 0, category 1, data
    // architecture 0, 0 lines and 0.0 hours per function point.
    void Reset() override;
    // A new empty CLangModel with the language's two case options.
    CTorvaModel* CreateModel() const override;
    void DeleteModel(CTorvaModel* pModel) const override;

    // ---- parsing that goes on after syntax errors -------------------------------
    // Whether the language's parse goes on after a syntax error, so that a
    // program with a bad statement still gives a model of what parsed.
    virtual bool HasParseRecovery() const { return false; }
    // Parses the expanded text with the parser (the language's grammar
    // loaded) and, for a language that has a recovery, goes on after each
    // syntax error. errors receives one message per error naming the source
    // file, line and column through the index map (null: the positions of
    // the text, the file named by name), the failing token and what was
    // expected. True when the text parsed without error; else the tree holds
    // what parsed. Without a recovery: one parse, the parser's message.
    virtual bool ParseRecovering(CRumaParser& parser, const CStdString& text, const CStdString& name,
                                 CQuarnIndexMap* pMap, CRumaParseTree& tree, CStdArray<CStdString>& errors) const;

    // The metrics row of the language id; null for a language without one.
    static const SLangMetrics* FindMetrics(int idLanguage) noexcept;
    // Sets the five metrics from the row of the language id (the language
    // classes pass their own id); nothing for an id without a row.
    void SetMetricsOf(int idLanguage);

    int GetCodeArchitecture() const noexcept { return m_iCodeArchitecture; }
    void SetCodeArchitecture(int v) noexcept { m_iCodeArchitecture = v; }
    int GetCategory() const noexcept { return m_iCategory; }
    void SetCategory(int v) noexcept { m_iCategory = v; }
    int GetDataArchitecture() const noexcept { return m_iDataArchitecture; }
    void SetDataArchitecture(int v) noexcept { m_iDataArchitecture = v; }
    int GetLocPerFunctionPoint() const noexcept { return m_nLocPerFp; }
    void SetLocPerFunctionPoint(int v) noexcept { m_nLocPerFp = v; }
    double GetHoursPerFunctionPoint() const noexcept { return m_dHoursPerFp; }
    void SetHoursPerFunctionPoint(double v) noexcept { m_dHoursPerFp = v; }
    // The language's names (storage types, data types), in list order.
    CStdArray<CStdString>& GetNames() noexcept { return m_aNames; }
    const CStdArray<CStdString>& GetNames() const noexcept { return m_aNames; }

private:
    CStdArray<CStdString> m_aNames;
    int m_iCodeArchitecture = 0;
    int m_iCategory = 1;
    int m_iDataArchitecture = 0;
    int m_nLocPerFp = 0;
    double m_dHoursPerFp = 0.0;
};
