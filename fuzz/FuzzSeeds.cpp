// Writes the seed files of the loader targets: for each target in
// fuzz/FuzzLoaders.cpp a folder "<output>/seeds-<target>" of valid files
// that the program itself made. scripts/fuzz.sh runs it before fuzzing, so
// no binary seed is kept in the repository.
//   Usage: FuzzSeeds <output folder>
#include "fuzz/FuzzLoaders.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "Usage: FuzzSeeds <output folder>\n");
        return 2;
    }
    FuzzLoaders::SetSeedCheck(true);
    int count = 0;
    const FuzzLoaders::STarget* targets = FuzzLoaders::GetTargets(count);
    int failures = 0;
    for (int i = 0; i < count; ++i)
    {
        const std::string folder = std::string(argv[1]) + "/seeds-" + targets[i].name + "/";
        std::error_code code;
        std::filesystem::remove_all(folder, code);
        std::filesystem::create_directories(folder, code);
        std::string error;
        if (code || !targets[i].writeSeeds(folder, error))
        {
            std::fprintf(stderr, "%s: no seeds: %s\n", targets[i].name, code ? code.message().c_str() : error.c_str());
            ++failures;
            continue;
        }
        // Every seed must load: a seed that is refused only tests refusal.
        for (const auto& entry : std::filesystem::directory_iterator(folder))
        {
            const std::string bytes = [&] {
                std::string data;
                if (std::FILE* file = std::fopen(entry.path().c_str(), "rb"))
                {
                    char buffer[65536];
                    size_t got;
                    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
                        data.append(buffer, got);
                    std::fclose(file);
                }
                return data;
            }();
            if (const char* fault = targets[i].run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
            {
                std::fprintf(stderr, "%s: seed %s: %s\n", targets[i].name, entry.path().c_str(), fault);
                ++failures;
            }
        }
    }
    return failures == 0 ? 0 : 1;
}
