// The parts of the conversion tests' helpers that use the paths of the
// checkout and the build: the one source of them given those paths.
#include "tests/edition/CobolJavaTestUtil.h"

namespace cobol_java_test {

// The SQL grammar of the grammar folder, loaded once.
CSqlGrammar& SqlGrammar()
{
    static CSqlGrammar grammar = [] {
        CSqlGrammar loaded;
        if (!loaded.Load(MIGRIX_GRAMMAR_DIR))
            ADD_FAILURE() << loaded.GetMessage().Str();
        return loaded;
    }();
    return grammar;
}

// javac's errors over the produced Java below the folder, compiled against
// the stub javastub writes (the compile gate's tools); empty when every
// file compiles.
std::string CompileErrors(const migrix_test::TempDir& temp, const fs::path& sources)
{
    const std::string stub = (temp / "stub").string();
    const javatest::SToolRun written = javatest::RunTool({MIGRIX_JAVASTUB, stub}, (temp / "javastub.log").string());
    if (written.nExitCode != 0)
        return "javastub: " + written.output;
    const javatest::SToolRun gate = javatest::RunTool({"java", MIGRIX_COMPILE_GATE, "--stub", stub, "--sources",
                                                       sources.string(), "--work", (temp / "gate").string()},
                                                      (temp / "gate.log").string());
    return gate.nExitCode == 0 ? std::string() : gate.output;
}

} // namespace cobol_java_test
