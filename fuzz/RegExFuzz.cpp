// libFuzzer target for the pattern compiler and matcher:
//   clang++ -std=c++20 -fsanitize=fuzzer,address,undefined -I. fuzz/RegExFuzz.cpp \
//       parser/RumaRegEx.cpp base/StdString.cpp ...
#include "fuzz/RegExFuzz.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!RegExFuzz::RunOne(data, size))
        std::abort();
    return 0;
}
