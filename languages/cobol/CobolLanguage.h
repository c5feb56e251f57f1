// CCobolLanguage: the language object of COBOL (language id 12).
//
// The descriptor the language manager holds for COBOL and the factory of
// the COBOL model, linker, preprocessor and producer. Its name list holds the 18
// storage types of COBOL data items, rebuilt on every Reset. Every model it
// creates takes over the language's int value and the size mode of COMP
// items (0 sizes by digits, 1 halfword, fullword or doubleword).
#pragma once

#include "model/lang/LangLanguage.h"

class CCobolLanguage : public CLangLanguage
{
public:
    static constexpr int STORAGE_TYPE_COUNT = 18;

    // (12, "Cobol", 1, 0) is the system's call; the display name is
    // "COBOL" whatever the name.
    CCobolLanguage(int idLanguage = 12, const CStdString& name = CStdString("Cobol"), int value = 1,
                   int compSizeMode = 0);
    CCobolLanguage(const CCobolLanguage& other);
    CCobolLanguage& operator=(const CCobolLanguage& other);
    ~CCobolLanguage() override;

    CTorvaLanguage* Clone() const override;
    // The language layer's Reset, then the 18 storage types.
    void Reset() override;
    CTorvaLinker* CreateLinker() const override;
    // A CCobolModel with the language value and COMP size mode; both case
    // options off whatever the language's.
    CTorvaModel* CreateModel() const override;
    CQuarnPreprocessor* CreatePreprocessor() const override;
    // A CCobolProducer; the base's DeleteProducer releases it.
    CTorvaProducer* CreateProducer() const override;

    // The parse goes on at the next sentence after a syntax error
    // (CCobolParser::ParseWithRecovery); a file named relative to the
    // map's base directory is named by its full path.
    bool HasParseRecovery() const override { return true; }
    bool ParseRecovering(CRumaParser& parser, const CStdString& text, const CStdString& name, CQuarnIndexMap* pMap,
                         CRumaParseTree& tree, CStdArray<CStdString>& errors) const override;

    int GetCompSizeMode() const noexcept { return m_iCompSizeMode; }

private:
    int m_iCompSizeMode = 0;
};
