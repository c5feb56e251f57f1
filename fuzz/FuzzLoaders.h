// Fuzz entries for every file the program reads back from a user or from an
// earlier run: parser files (.par), index maps (.ixm), models (.mod), parse
// trees with their token streams, XML model files, project files, token
// definitions (XML and their stream form) and BNF grammar texts; and, in
// fuzz/FuzzLanguages.cpp, the models of the languages (COBOL, JCL, SQL,
// BMS), the workspace file, model definitions (.mdl), object notation texts
// and the JCL and BMS sources that the preprocessors read.
//
// Each entry writes the input to a file in a private working folder and
// loads it the way the program does. A refused file must come with a
// message; an accepted one must answer the queries that later stages put to
// it and must survive being written and read back. Crashes, hangs and
// allocations out of proportion to the input are the fuzzer's to see (the
// targets run under ASan + UBSan with time and memory limits).
//
// The libFuzzer targets (fuzz/*Fuzz.cpp) call one entry each; the seed
// writer (fuzz/FuzzSeeds.cpp) writes, for every target, valid files made by
// the program itself, so that fuzzing starts from the formats' real shapes.
#pragma once

#include "base/StdString.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace FuzzLoaders {

// Runs one input; nullptr when every property held, else what was broken.
using RunFunction = const char* (*)(const uint8_t* data, size_t size);
// Writes the seed files of a target into an existing folder (host path);
// false with the reason in error.
using SeedFunction = bool (*)(const std::string& folder, std::string& error);

struct STarget
{
    const char* name; // the libFuzzer target (fuzz/<name>.cpp)
    RunFunction run;
    SeedFunction writeSeeds;
};

// Every target, and their number.
const STarget* GetTargets(int& count);
// The target of that name, nullptr when there is none.
const STarget* FindTarget(const char* name);

// From now on a refusal is a broken property (the seed writer checks that
// every seed loads).
void SetSeedCheck(bool bOn);
bool IsSeedCheck();

// The targets of the language layer (fuzz/FuzzLanguages.cpp).
const STarget* GetLanguageTargets(int& count);

// ---- for the entries -----------------------------------------------------------------
// Writes the input as the file of that name in the working folder; its host
// path.
std::string WriteInput(const char* name, const uint8_t* data, size_t size);
bool WriteHostFile(const std::string& path, const void* data, size_t size);
bool WriteHostText(const std::string& path, const char* text);
// A refusal must say why, and a seed must not be refused at all: null when
// the refusal is sound, else what was broken.
const char* Refused(const CStdString& message);

// The folder (host path, ending in '/') that holds the inputs under test and
// the fixed files they may name: the sources of the index maps, the token
// definitions of the grammar texts, files to include. Made once per process
// and removed at its end.
const std::string& WorkFolder();

} // namespace FuzzLoaders

// The body of a libFuzzer target: runs the named entry and aborts, with what
// was broken, when a property fails.
#define MIGRIX_LOADER_FUZZ_TARGET(NAME)                                                                                \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)                                            \
    {                                                                                                                  \
        static const FuzzLoaders::STarget* target = FuzzLoaders::FindTarget(NAME);                                     \
        if (target == nullptr)                                                                                         \
            std::abort();                                                                                              \
        if (const char* fault = target->run(data, size))                                                               \
        {                                                                                                              \
            std::fprintf(stderr, "%s: property broken: %s\n", NAME, fault);                                            \
            std::abort();                                                                                              \
        }                                                                                                              \
        return 0;                                                                                                      \
    }
