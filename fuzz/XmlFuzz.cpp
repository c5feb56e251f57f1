// libFuzzer target for the XML reader and writer:
//   clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -I. fuzz/XmlFuzz.cpp \
//       base/StdXml.cpp base/StdXmlParser.cpp base/StdString.cpp base/StdPath.cpp \
//       base/StdTextFile.cpp base/StdStream.cpp base/StdFileSystem.cpp \
//       platform/HostFileSystem.cpp -o xmlfuzz
#include "fuzz/XmlFuzz.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!XmlFuzz::RunOne(data, size))
        std::abort();
    return 0;
}
