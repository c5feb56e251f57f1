// The produce job with the Java language: each model's packages are written
// into the output folder; a model with broken output or one whose files
// would lie outside the output folder is counted as failed and fails the
// job.
#include "JavaToolTestUtil.h"
#include "jobs/JobProduce.h"
#include "tests/jobs/JobProjectTestUtil.h"

#include "languages/java/JavaLanguage.h"
#include "languages/java/JavaModel.h"
#include "model/lang/LangHyperModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

using jobtest::CJobTestProject;
using jobtest::Has;

namespace {

// A Java model registered in the workspace folder whose first file is
// folder/name.cbl, with one package and a class (named as the model unless
// given) whose method calls a method (work unless named), or holds a call
// without one; or, not bMembers, a class without a member.
void AddJavaModel(CLangHyperModel& hm, const CStdPath& dump, const CStdPath& folder, const char* name, bool bBroken,
                  const char* className = nullptr, bool bMembers = true, const char* called = "work")
{
    CJavaModel model;
    CStdPath path(folder);
    path.SetFileName(CStdString(name) + ".cbl");
    model.Init(path.GetPath());
    model.GetIncludeTree().InitRoot(folder, path);
    model.SetLanguageIndex(0);
    const int root = model.CreateDefinition(-1, OO_SYM_SOURCE);
    const int package = model.AddPackageById(root, model.ValueOf("p"), -1);
    const int cls = model.FindOrAddClass(package, className != nullptr ? className : name, OO_VAL_PUBLIC, -1, -1);
    if (!bMembers)
    {
        model.CreateDefinition(cls, OO_SYM_CODE_BLOCK);
        CStdPath registered(dump);
        registered.SetFileName(CStdString(name) + ".cbl");
        ASSERT_NE(hm.AddModel(model, registered), -1) << hm.GetLastError().Str();
        return;
    }
    const int method = model.AddMethod(model.CreateDefinition(cls, OO_SYM_CODE_BLOCK), "run", "", "public", "", -1);
    const int statement = model.CreateDefinition(model.CreateDefinition(method, OO_SYM_CODE_BLOCK), OO_SYM_STAT_EXPR);
    if (bBroken)
        model.CreateDefinition(statement, OO_SYM_OP_CALL);
    else
        model.AddCall(statement, called, -1);
    CStdPath registered(dump);
    registered.SetFileName(CStdString(name) + ".cbl");
    ASSERT_NE(hm.AddModel(model, registered), -1) << hm.GetLastError().Str();
}

// A project with a workspace of Java models in Dump/ and the folder Output/
// for what is produced.
struct SProduceProject
{
    CJobTestProject project;
    CTorvaLanguageMgr languages;
    CLangHyperModel hm;

    SProduceProject()
    {
        languages.Add(CJavaLanguage());
        std::filesystem::create_directories(project.temp / "Dump");
        std::filesystem::create_directories(project.temp / "Output");
        hm.InitWorkspace(project.Dir("Dump"));
        hm.SetLanguageMgr(languages);
    }
};

} // namespace

TEST(JavaProduceJob, BrokenOrOutsideModelsAreCountedAndFailTheJob)
{
    SProduceProject produce;
    CJobTestProject& project = produce.project;
    CTorvaLanguageMgr& languages = produce.languages;
    CLangHyperModel& hm = produce.hm;
    AddJavaModel(hm, project.Dir("Dump"), project.Dir("Output"), "Good", false);
    AddJavaModel(hm, project.Dir("Dump"), project.Dir("Output"), "Broken", true);
    AddJavaModel(hm, project.Dir("Dump"), project.Dir("Sources"), "Far", false);
    project.SetGroupPath("\\Workspace\\", CStdString("Dump\\"));

    CJobProduce job;
    ASSERT_TRUE(job.Init(&project, CJobTestProject::Switch(), -1));
    job.SetDumpPath(project.Dir("Logging"));
    job.SetUp(&languages, &hm, TORVA_LANGUAGE_JAVA);
    job.AddInput("\\Workspace\\");
    job.AddOutput(CJobTestProject::Output());
    EXPECT_EQ(job.Run(), KIVJOB_ERROR);
    const std::string messages = jobtest::Messages();
    EXPECT_TRUE(Has(messages, "2 of 3 models could not be produced!")) << messages;
    EXPECT_TRUE(Has(messages, "Broken.java' holds 1 construct(s) that are not Java")) << messages;
    EXPECT_TRUE(Has(messages, "lies outside the output folder")) << messages;
    EXPECT_NE(project.Read("Output/p/Good.java").find("work();"), std::string::npos);
    EXPECT_FALSE(project.Exists("Sources/p/Far.java"));
    EXPECT_EQ(javatest::ParseErrors({(project.temp / "Output/p/Good.java").string()}, project.temp.Path()), "");
}

// Per model: the files written and those that declare nothing. A model
// that would make a file an earlier model of the run wrote is an error
// naming both, and the earlier file stands.
TEST(JavaProduceJob, CountsEachModelsFilesTheEmptyOnesAndThoseWrittenOver)
{
    SProduceProject produce;
    CJobTestProject& project = produce.project;
    CTorvaLanguageMgr& languages = produce.languages;
    CLangHyperModel& hm = produce.hm;
    AddJavaModel(hm, project.Dir("Dump"), project.Dir("Output"), "Full", false);
    AddJavaModel(hm, project.Dir("Dump"), project.Dir("Output"), "Hollow", false, nullptr, false);
    AddJavaModel(hm, project.Dir("Dump"), project.Dir("Output"), "Twin", false, "Full");
    project.SetGroupPath("\\Workspace\\", CStdString("Dump\\"));

    CJobProduce job;
    ASSERT_TRUE(job.Init(&project, CJobTestProject::Switch(), -1));
    job.SetUp(&languages, &hm, TORVA_LANGUAGE_JAVA);
    job.AddInput("\\Workspace\\");
    job.AddOutput(CJobTestProject::Output());
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        EXPECT_EQ(job.Run(), KIVJOB_ERROR);
        // A second run counts afresh.
        const CStdArray<CJobProduce::SProducedModel>& produced = job.GetProducedModels();
        ASSERT_EQ(produced.GetSize(), 3);
        const struct
        {
            const char* model;
            int nFiles, nEmpty, nWrittenOver;
        } expected[] = {{"Full.cbl", 1, 0, 0}, {"Hollow.cbl", 1, 1, 0}, {"Twin.cbl", 0, 0, 0}};
        for (int i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(expected[i].model);
            EXPECT_NE(produced[i].model.GetPath().Str().find(expected[i].model), std::string::npos);
            EXPECT_EQ(produced[i].nFiles, expected[i].nFiles);
            EXPECT_EQ(produced[i].nEmpty, expected[i].nEmpty);
            EXPECT_EQ(produced[i].nWrittenOver, expected[i].nWrittenOver);
        }
        const std::string messages = jobtest::Messages();
        EXPECT_TRUE(std::regex_search(messages, std::regex("both become the class [^\n]*Full\\.java' is not "
                                                           "written again!")))
            << messages;
    }
    EXPECT_NE(project.Read("Output/p/Hollow.java").find("class Hollow"), std::string::npos);
}

// Produced on several threads, the files, their counts and the errors of
// classes two programs make are those of one producer going through the
// list: the first program of a shared class keeps its file.
TEST(JavaProduceJob, ModelsProducedSideBySideWriteWhatOneThreadWrites)
{
    struct SRun
    {
        std::map<std::string, std::string> files;
        std::string counts;
        std::string clashes;
    };
    std::map<int, SRun> runs;
    for (int nThreads : {1, 4})
    {
        SCOPED_TRACE(nThreads);
        SProduceProject produce;
        CJobTestProject& project = produce.project;
        CTorvaLanguageMgr& languages = produce.languages;
        CLangHyperModel& hm = produce.hm;
        // Every third program makes the shared class; one is broken.
        for (int i = 10; i < 34; ++i)
        {
            const std::string name = "M" + std::to_string(i);
            const std::string called = "work" + std::to_string(i);
            AddJavaModel(hm, project.Dir("Dump"), project.Dir("Output"), name.c_str(), i == 17,
                         i % 3 == 1 ? "Shared" : nullptr, true, called.c_str());
        }
        ASSERT_TRUE(hm.SaveLoadedModels());
        hm.UnloadAll();
        project.SetGroupPath("\\Workspace\\", CStdString("Dump\\"));

        CJobProduce job;
        ASSERT_TRUE(job.Init(&project, CJobTestProject::Switch(), nThreads));
        job.SetDumpPath(project.Dir("Logging"));
        job.SetUp(&languages, &hm, TORVA_LANGUAGE_JAVA);
        job.AddInput("\\Workspace\\");
        job.AddOutput(CJobTestProject::Output());
        const std::string before = jobtest::Messages();
        EXPECT_EQ(job.Run(), KIVJOB_ERROR);
        std::string messages = jobtest::Messages();
        if (messages.rfind(before, 0) == 0)
            messages = messages.substr(before.size());
        EXPECT_TRUE(Has(messages, "8 of 24 models could not be produced!")) << messages;
        // The first program of the shared class keeps it.
        EXPECT_NE(project.Read("Output/p/Shared.java").find("work10();"), std::string::npos);
        SRun& run = runs[nThreads];
        for (const auto& entry : std::filesystem::recursive_directory_iterator(project.temp / "Output"))
        {
            const std::string relative = std::filesystem::relative(entry.path(), project.temp.Path()).string();
            // The lock of the run the test project started is no output.
            if (entry.is_regular_file() && entry.path().filename() != CKivRunLocks::GetFileName())
                run.files[relative] = project.Read(relative);
        }
        for (const CJobProduce::SProducedModel& model : job.GetProducedModels())
            run.counts += CStdString::StdFormat("%s %d %d %d\n", model.model.GetPath().GetString(), model.nFiles,
                                                model.nEmpty, model.nWrittenOver)
                              .Str();
        std::smatch match;
        for (std::string rest = messages; std::regex_search(rest, match, std::regex("[^\n]*both become[^\n]*"));
             rest = match.suffix())
            run.clashes += std::regex_replace(match.str(), std::regex("migrix-jobs-\\w+"), "temp") + "\n";
        // Each thread timed its own models.
        EXPECT_EQ(project.Exists("Logging/producer-3.csv"), nThreads == 4);
    }
    EXPECT_EQ(runs[1].files.size(), 17u);
    EXPECT_EQ(runs[1].files, runs[4].files);
    EXPECT_EQ(runs[1].counts, runs[4].counts);
    EXPECT_EQ(std::count(runs[1].clashes.begin(), runs[1].clashes.end(), '\n'), 7);
    EXPECT_EQ(runs[1].clashes, runs[4].clashes);
}

// The producer turns each property into a field with accessors on the
// model in memory; the models stay as the conversion wrote them, on one
// thread or several. A model changed in memory before the job (registered,
// never written) reaches its file as it was, without the accessors.
TEST(JavaProduceJob, TheModelsProducedFromKeepTheirFiles)
{
    for (int nThreads : {1, 4})
    {
        SCOPED_TRACE(nThreads);
        SProduceProject produce;
        CJobTestProject& project = produce.project;
        CTorvaLanguageMgr& languages = produce.languages;
        CLangHyperModel& hm = produce.hm;
        const char* const names[] = {"Acct", "Bank", "Card", "Loan"};
        std::vector<int> ids;
        std::vector<int> objects;
        for (const char* name : names)
        {
            CJavaModel model;
            CStdPath source(project.Dir("Output"));
            source.SetFileName(CStdString(name) + ".cbl");
            model.Init(source.GetPath());
            model.GetIncludeTree().InitRoot(project.Dir("Output"), source);
            model.SetLanguageIndex(0);
            const int root = model.CreateDefinition(-1, OO_SYM_SOURCE);
            const int package = model.AddPackageById(root, model.ValueOf("p"), -1);
            const int cls = model.FindOrAddClass(package, name, OO_VAL_PUBLIC, -1, -1);
            model.AddPropertyVariable(model.CreateDefinition(cls, OO_SYM_CODE_BLOCK), "amount", "int", "public", -1,
                                      -1);
            CStdPath registered(project.Dir("Dump"));
            registered.SetFileName(CStdString(name) + ".cbl");
            ids.push_back(hm.AddModel(model, registered));
            ASSERT_NE(ids.back(), -1) << hm.GetLastError().Str();
            objects.push_back(model.GetObjectCount());
        }
        // The last model stays loaded and unwritten.
        for (size_t i = 0; i + 1 < ids.size(); ++i)
        {
            ASSERT_TRUE(hm.SaveModel(ids[i])) << hm.GetLastError().Str();
            hm.UnloadModel(ids[i]);
        }
        ASSERT_TRUE(hm.IsModelChanged(ids.back()));
        const auto fileOf = [&hm](int id) {
            CStdPath path;
            hm.GetModelPath(id, path);
            std::ifstream in(path.GetPath().Str(), std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        };
        std::vector<std::string> files;
        for (size_t i = 0; i + 1 < ids.size(); ++i)
            files.push_back(fileOf(ids[i]));
        project.SetGroupPath("\\Workspace\\", CStdString("Dump\\"));

        CJobProduce job;
        ASSERT_TRUE(job.Init(&project, CJobTestProject::Switch(), nThreads));
        job.SetUp(&languages, &hm, TORVA_LANGUAGE_JAVA);
        job.AddInput("\\Workspace\\");
        job.AddOutput(CJobTestProject::Output());
        ASSERT_EQ(job.Run(), KIVJOB_SUCCESS) << jobtest::Messages();
        for (size_t i = 0; i < ids.size(); ++i)
        {
            SCOPED_TRACE(names[i]);
            const std::string java = project.Read(std::string("Output/p/") + names[i] + ".java");
            EXPECT_NE(java.find("public int getAmount()"), std::string::npos) << java;
            EXPECT_FALSE(hm.IsModelLoaded(ids[i]));
            EXPECT_EQ(hm.GetModel(ids[i], false).GetObjectCount(), objects[i]);
            hm.SetModelChanged(ids[i], false);
            hm.UnloadModel(ids[i]);
            if (i + 1 < ids.size())
            {
                EXPECT_EQ(fileOf(ids[i]), files[i]);
            }
        }
    }
}
