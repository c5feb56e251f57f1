// libFuzzer entry for path splitting; the properties are in PathFuzzTarget.h.
#include "fuzz/PathFuzzTarget.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (const char* fault = MigrixPathFuzzOne(data, size))
    {
        std::fprintf(stderr, "path property broken: %s\n", fault);
        std::abort();
    }
    return 0;
}
