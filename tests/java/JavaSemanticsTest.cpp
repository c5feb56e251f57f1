// Produced Java means what the model says: a class built with the builders
// is produced, compiled with javac and run; it prints the values of its
// expressions (precedence, concatenation, integer division), of methods
// whose unreachable code was removed, of a try with two catches and a
// finally block, of escaped literals and of a property's accessors.
#include "JavaFixtureTestUtil.h"
#include "JavaToolTestUtil.h"

using namespace javatest;

TEST(JavaSemantics, AProducedProgramPrintsWhatItsModelMeans)
{
    ASSERT_TRUE(HaveJdk()) << "javac and java are needed (scripts/setup.sh installs openjdk-17-jdk-headless)";
    CTestStore store;
    TempDir dir;
    CJavaProducer producer;
    ASSERT_TRUE(ProduceFixture("Semantics", dir, producer));
    const std::vector<std::string> files = JavaFilesBelow(dir.Path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(CompileAndRun(files, dir.Path(), "semantics.Semantics"), SemanticsOutput()) << ReadBytes(files[0]);
}
