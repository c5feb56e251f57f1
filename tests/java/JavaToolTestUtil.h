// The JDK's compiler and launcher for the tests: javac over produced files,
// its parse stage alone, and java on a compiled class. Both are started
// from an argument vector (posix_spawnp), their output captured in a file.
#pragma once

#include <string>
#include <vector>

namespace javatest {

struct SToolRun
{
    bool bStarted = false;
    int nExitCode = -1;
    std::string output; // standard output and error together
};

// The tool runs in the working directory when one is given, else in the
// test's own.
SToolRun RunTool(const std::vector<std::string>& arguments, const std::string& outputFile,
                 const std::string& workingDir = std::string());

// The JDK is there (javac and java answer -version).
bool HaveJdk();

// javac's parse stage over the files: the empty text when every file
// parses, else javac's report.
std::string ParseErrors(const std::vector<std::string>& files, const std::string& scratchDir);

// Compiles the files into the class directory and runs the class; the run's
// output, or the compiler's report starting with "javac:".
std::string CompileAndRun(const std::vector<std::string>& files, const std::string& classDir,
                          const std::string& mainClass);

} // namespace javatest
