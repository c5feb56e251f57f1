// A workspace of language models for the hyper model and handler tests.
#pragma once

#include "LangTestUtil.h"

#include "model/lang/LangHyperModel.h"
#include "model/lang/LangLanguage.h"

#include <string>

namespace langtest {

// A language whose models are test language models.
class CTestLangLanguage : public CLangLanguage
{
public:
    CTestLangLanguage(int id, const char* name) : CLangLanguage(id, CStdString(name), -1) {}
    CTorvaLanguage* Clone() const override { return new CTestLangLanguage(*this); }
    CTorvaModel* CreateModel() const override
    {
        CTestLangModel* p = new CTestLangModel();
        p->SetCaseSensitive(IsCaseSensitive());
        p->SetLowerCase(IsLowerCase());
        return p;
    }
};

inline CTorvaLanguageMgr TestLanguages()
{
    CTorvaLanguageMgr mgr;
    mgr.Add(CTestLangLanguage(TORVA_LANGUAGE_COBOL, "Cobol"));
    mgr.Add(CTestLangLanguage(TORVA_LANGUAGE_SQL, "Sql"));
    return mgr;
}

// A language workspace in a temporary folder.
struct SLangWorkspace
{
    TempDir dir;
    CLangHyperModel hm;

    SLangWorkspace()
    {
        hm.InitWorkspace(CStdPath(CStdString(dir.Path()), true));
        hm.SetLanguageMgr(TestLanguages());
    }
    CStdPath Source(const std::string& relative) const { return CStdPath(dir.File(relative)); }
};

} // namespace langtest
