#include "edition/PrjVelderMigrix.h"

#include "edition/VelderLanguages.h"

CPrjVelderMigrix::CPrjVelderMigrix()
{
    RegisterLanguages();
}

CPrjVelderMigrix::~CPrjVelderMigrix() = default;

void CPrjVelderMigrix::RegisterLanguages()
{
    m_languageMgr.RemoveAll();
    for (int i = 0; i < VELDER_LANG_COUNT; ++i)
        m_languageMgr.Add(MakeVelderLanguage(i));
    // The hyper model, the database connection and the loader join the
    // project with the jobs that use them.
    SetContext(nullptr, nullptr, nullptr);
}

bool CPrjVelderMigrix::Load(const CStdPath& path, CStdString& report)
{
    if (!CAppLoader::Load(path, report))
        return false;
    const int node = m_tree.FindNode(m_productionOption);
    const CStdString text = m_tree.GetValueText(node, KIVTEXT_PLAIN);
    CStdPath production(text, true);
    // ".\" is an empty path: the text tells a relative folder from none.
    if (node >= 0 && !text.IsEmpty() && !production.IsRooted())
    {
        if (production.MakeAbsolute(CStdPath(m_file.GetDirectory(), true)))
            m_tree.SetValueText(node, production.GetFullPath(), KIVTEXT_PLAIN);
    }
    SetModified(false);
    return true;
}

void CPrjVelderMigrix::CreateJobs()
{
    LoadSettings();
    // The preprocess, model, link, convert, produce and command jobs join
    // here in chain order once they are part of the build.
    CreateDatabaseJobs();
}
