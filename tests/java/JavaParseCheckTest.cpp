// Every Java file the tests and the benchmark produce passes javac's parse
// stage, and the models meet the model definition of Java models. The
// fixtures are all the tests write to files (but for files the
// producer reports as errors), and the benchmark writes its two models.
#include "JavaFixtureTestUtil.h"
#include "JavaToolTestUtil.h"

#include "bench/JavaBenchModel.h"
#include "languages/java/JavaAccessors.h"
#include "model/hyper/TorvaMdlInterpreter.h"

using namespace javatest;

TEST(JavaParseCheck, EveryProducedFileParses)
{
    ASSERT_TRUE(HaveJdk()) << "javac and java are needed (scripts/setup.sh installs openjdk-17-jdk-headless)";
    CTestStore store;
    TempDir dir;
    CJavaProducer producer;
    for (const SJavaFixture& fixture : JavaFixtures())
        EXPECT_EQ(ProduceFixture(fixture.pszName, dir, producer), fixture.bProduced) << fixture.pszName;
    std::vector<std::string> files = JavaFilesBelow(dir.Path());
    EXPECT_GE(files.size(), JavaFixtures().size());
    // The benchmark's models, each in a folder of its own (their packages
    // have the same names); javac's parse stage does not look at that.
    TempDir benchDirs[2];
    const int sizes[2] = {JAVA_BENCH_SMALL, JAVA_BENCH_LARGE};
    for (int i = 0; i < 2; ++i)
    {
        CJavaModel model;
        SetSourceFile(model, benchDirs[i], "Bench.cbl");
        BuildJavaBenchModel(model, sizes[i]);
        EXPECT_TRUE(producer.ProduceAll(model)) << sizes[i];
        const std::vector<std::string> benchFiles = JavaFilesBelow(benchDirs[i].Path());
        EXPECT_EQ(benchFiles.size(), static_cast<size_t>(sizes[i]));
        files.insert(files.end(), benchFiles.begin(), benchFiles.end());
    }
    EXPECT_EQ(ParseErrors(files, dir.Path()), "");
    // The package that cannot be written is the only failure.
    EXPECT_EQ(producer.GetFailedFileCount(), 1);
}

// The model definition of Java models accepts every fixture's model, before
// and after its accessors are made.
TEST(JavaModelDefinition, AcceptsTheModelsTheBuildersMake)
{
    CTorvaMdlInterpreter definition;
    ASSERT_TRUE(definition.CreateParser()) << definition.GetMessage().Str();
    ASSERT_TRUE(definition.LoadFile(CStdPath(MIGRIX_GRAMMAR_DIR "/Java.mdl"))) << definition.GetMessage().Str();
    TempDir dir;
    for (const SJavaFixture& fixture : JavaFixtures())
    {
        CJavaModel model;
        SetSourceFile(model, dir, "X.cbl");
        fixture.pfnBuild(model);
        EXPECT_TRUE(definition.Validate(&model)) << fixture.pszName << "\n" << definition.GetMessage().Str();
        CJavaOoToJavaConverter().Run(model);
        EXPECT_TRUE(definition.Validate(&model)) << fixture.pszName << "\n" << definition.GetMessage().Str();
    }
    // A statement where a member belongs is not a Java model.
    CJavaModel model;
    SetSourceFile(model, dir, "X.cbl");
    const int block = AddClass(model, "p", "C");
    model.CreateDefinition(block, OO_SYM_STAT_RETURN);
    EXPECT_FALSE(definition.Validate(&model));
}
