// The JDK's compiler and launcher for the tests: javac over produced files,
// its parse stage alone, and java on a compiled class; and GnuCOBOL's
// compiler, the judge of what a COBOL program means. All are started from
// an argument vector (posix_spawnp), their output captured in a file.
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

// GnuCOBOL's compiler is on the path.
bool HaveCobc();

// Compiles the COBOL source file with cobc -x and the options (-I folders,
// a dialect) and runs the program in the folder, so that the files it
// assigns to relative names are made there: what it prints, or a text that
// begins with "cobc:" when it does not compile or does not run.
std::string CobcCompileAndRun(const std::string& source, const std::string& dir,
                              const std::vector<std::string>& options = {});

} // namespace javatest
