// Target models the Java tests produce: each is a complete source with one
// or more packages. The parse check runs javac's parse stage over the files
// of every fixture (and of the benchmark's models), so every file the tests
// produce is checked there.
#pragma once

#include "JavaTestUtil.h"

namespace javatest {

struct SJavaFixture
{
    const char* pszName;
    void (*pfnBuild)(CJavaModel& model);
    // What ProduceAll answers: false for a fixture with a package that
    // cannot be written (its other packages are).
    bool bProduced = true;
};

// Every fixture, in a fixed order.
const std::vector<SJavaFixture>& JavaFixtures();
// The fixture of that name (a test failure when there is none).
void BuildFixture(CJavaModel& model, const char* name);

// Builds the fixture with its source file in the directory and produces
// it; returns ProduceAll's result.
bool ProduceFixture(const char* name, const TempDir& dir, CJavaProducer& producer);

// The Java files below the directory, sorted.
std::vector<std::string> JavaFilesBelow(const std::string& dir);

// The runnable fixture "Semantics" prints these lines.
const char* SemanticsOutput();

} // namespace javatest
