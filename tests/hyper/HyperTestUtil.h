// A small workspace for the hyper model tests: three languages whose models
// share one vocabulary, and helpers that build models of a given size.
#pragma once

#include "model/hyper/TorvaHyperModel.h"
#include "model/hyper/TorvaLanguage.h"

#include "tests/kernel/SampleModelTestUtil.h"

#include <string>

namespace hypertest {

using modeltest::CVocabularyModel;
using modeltest::TempDir;

// A language whose models are vocabulary models.
class CVocabularyLanguage : public CTorvaLanguage
{
public:
    CVocabularyLanguage(int id, const char* name) : CTorvaLanguage(id, CStdString(name), -1) {}
    CTorvaLanguage* Clone() const override { return new CVocabularyLanguage(*this); }
    CTorvaModel* CreateModel() const override
    {
        CTorvaModel* p = new CVocabularyModel();
        p->SetCaseSensitive(IsCaseSensitive());
        p->SetLowerCase(IsLowerCase());
        return p;
    }
};

// COBOL (index 0, not case-sensitive), JCL (1, not case-sensitive) and SQL
// (2, case-sensitive).
inline CTorvaLanguageMgr ThreeLanguages()
{
    CTorvaLanguageMgr mgr;
    CVocabularyLanguage cobol(TORVA_LANGUAGE_COBOL, "Cobol");
    CVocabularyLanguage jcl(TORVA_LANGUAGE_JCL, "Jcl");
    CVocabularyLanguage sql(TORVA_LANGUAGE_SQL, "Sql");
    sql.SetCaseSensitive(true);
    mgr.Add(cobol);
    mgr.Add(jcl);
    mgr.Add(sql);
    return mgr;
}

// A model of `objects` objects: a root scope and plain definitions below it.
inline void FillModel(CTorvaModel& model, const std::string& source, int languageIndex, int objects)
{
    model.Init(CStdString(source));
    model.SetLanguageIndex(languageIndex);
    if (objects <= 0)
        return;
    const int root = model.CreateScope(-1, CVocabularyModel::SYM_PROGRAM);
    for (int i = 1; i < objects; ++i)
        model.CreateDefinition(root, CVocabularyModel::SYM_PARA);
}

// The workspace directory of a temporary folder, as the program's path.
inline CStdPath DirPath(const TempDir& dir)
{
    return CStdPath(CStdString(dir.Path()), true);
}

// A workspace in a temporary folder with the three languages.
struct SWorkspace
{
    TempDir dir;
    CTorvaHyperModel hm;

    SWorkspace()
    {
        hm.InitWorkspace(DirPath(dir));
        hm.SetLanguageMgr(ThreeLanguages());
    }
    // The source path of a file in the workspace folder.
    CStdPath Source(const std::string& relative) const { return CStdPath(dir.File(relative)); }
    // Registers a model of that many objects.
    int Add(const std::string& relative, int objects, int languageIndex = 0)
    {
        CVocabularyModel model;
        FillModel(model, dir.File(relative).Str(), languageIndex, objects);
        return hm.AddModel(model, Source(relative));
    }
};

} // namespace hypertest
