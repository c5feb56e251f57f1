// javastub: writes the stub of the Java runtime library that the compile
// gate compiles the produced code against.
//
//   javastub <folder>
//
// The stub comes from the list of runtime names the conversion rules write
// (languages/java/JavaRuntime.def): one source file per runtime type in the
// folders of its package below <folder>. It is a build product; the folder
// is made when it does not exist.
#include "languages/java/JavaRuntimeStub.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fputs("usage: javastub <folder>\n", stderr);
        return 2;
    }
    std::vector<SJavaStubFile> files;
    std::string error;
    if (!MakeJavaRuntimeStub(files, error))
    {
        std::fprintf(stderr, "javastub: %s\n", error.c_str());
        return 1;
    }
    const std::filesystem::path folder(argv[1]);
    for (const SJavaStubFile& file : files)
    {
        const std::filesystem::path path = folder / file.path;
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << file.text;
        if (!out.flush())
        {
            std::fprintf(stderr, "javastub: cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    std::printf("javastub: %zu files below %s\n", files.size(), folder.string().c_str());
    return 0;
}
