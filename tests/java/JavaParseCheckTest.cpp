// Every Java file the tests and the benchmark produce passes javac's parse
// stage.
#include "JavaFixtures.h"
#include "JavaTools.h"

#include "bench/JavaBenchModel.h"

using namespace javatest;

TEST(JavaParseCheck, EveryProducedFileParses)
{
    ASSERT_TRUE(HaveJdk()) << "javac and java are needed (scripts/setup.sh installs openjdk-17-jdk-headless)";
    CTestStore store;
    TempDir dir;
    CJavaProducer producer;
    for (const SJavaFixture& fixture : JavaFixtures())
        EXPECT_TRUE(ProduceFixture(fixture.pszName, dir, producer)) << fixture.pszName;
    for (int classes : {JAVA_BENCH_SMALL, JAVA_BENCH_LARGE})
    {
        CJavaModel model;
        SetSourceFile(model, dir, ("Bench" + std::to_string(classes) + ".cbl").c_str());
        BuildJavaBenchModel(model, classes);
        EXPECT_TRUE(producer.ProduceAll(model)) << classes;
    }
    const std::vector<std::string> files = JavaFilesBelow(dir.Path());
    EXPECT_GE(files.size(), JavaFixtures().size() + 2);
    EXPECT_EQ(ParseErrors(files, dir.Path()), "");
}
