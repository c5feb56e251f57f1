// libFuzzer target; the entry and its properties are in
// fuzz/FuzzCobolPreprocessor.cpp.
#include "fuzz/FuzzCobolPreprocessor.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (const char* fault = FuzzCobolPreprocessor::Run(data, size))
    {
        std::fprintf(stderr, "CobolPreprocessorFuzz: property broken: %s\n", fault);
        std::abort();
    }
    return 0;
}
