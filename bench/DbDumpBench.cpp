// The dump job over generated portfolios of two sizes 16x apart (8 and 128
// units of bench/portfolio_gen.py by default), beside plain fwrite.
//
// For each size the benchmark writes the portfolio, runs the front end of
// the client chain on it once (preprocess, model, link: not timed) and then
// the dump job alone, in this process:
//  - first use: the first dump of the workspace;
//  - warm: the best of three more dumps over the same workspace (table
//    files replaced);
//  - fwrite: the bytes of the table files the last dump wrote, written again
//    with plain fopen/fwrite/fclose, one file per table, in the same run.
// Rows per second is the dump's rows (every row of every table file) by
// wall time; the fwrite row divides the same row count by its own time, so
// the ratio says how much of the dump is more than writing its bytes.
// Peak memory is the process's peak resident set during one dump (the peak
// is reset before it) above its resident set just before it, the workspace
// file already read: what the dump itself holds. Models are held only while
// in flight (at most one being written and three prepared), so the peak
// must not grow with the portfolio.
//
// Usage: DbDumpBench [--units A B] [--work DIR] (default build/bench-dump/,
// emptied first). Needs python3 for the generator.
#include "base/StdProcess.h"
#include "database/DbLoader.h"
#include "edition/PrjVelderMigrix.h"
#include "shell/core/KivRunTimeInfo.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int WARM_RUNS = 3;
constexpr double MEGABYTE = 1024.0 * 1024.0;
// /proc/self/clear_refs: "5" resets the peak resident set.
constexpr const char* RESET_PEAK = "5";

// A line of /proc/self/status in kilobytes ("VmRSS", "VmHWM").
long StatusKb(const char* pszField)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(pszField) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return -1;
}

void ResetPeak()
{
    std::ofstream refs("/proc/self/clear_refs");
    refs << RESET_PEAK;
}

bool Generate(const fs::path& root, int nUnits)
{
    CStdString::CStringArray arguments;
    for (const std::string& argument :
         {std::string("python3"), std::string(MIGRIX_BENCH_DIR "/portfolio_gen.py"), root.string(),
          std::to_string(nUnits), std::string("--grammars"), std::string(MIGRIX_GRAMMAR_DIR)})
        arguments.Add(CStdString(argument.c_str()));
    CStdProcess process = CStdProcessBuilder().WithArguments(arguments).Spawn();
    return process.WaitForExitCode() == 0;
}

// The sample's project over the portfolio, with the given jobs on.
bool LoadProject(CPrjVelderMigrix& project, const fs::path& root, bool bFrontEnd)
{
    project.Init(KIVPRJ_EXECPRO, "Q7 | Velder Migrix", "Q7 Velder Cobol To Java Converter", "1.0");
    CStdString report;
    if (!project.Load(CStdPath(CStdString((root / "project.xml").string().c_str())), report))
        return false;
    for (int i = PRJPATH_PREPROCESS_COBOL; i <= PRJPATH_CONVERT_BMS; ++i)
        project.SetBoolOption(project.GetPath(i), false);
    if (bFrontEnd)
        for (int i : {PRJPATH_PREPROCESS_COBOL, PRJPATH_PREPROCESS_JCL, PRJPATH_PREPROCESS_BMS, PRJPATH_MODEL_SQL,
                      PRJPATH_MODEL_COBOL, PRJPATH_MODEL_JCL, PRJPATH_MODEL_BMS, PRJPATH_LINK_MODELS})
            project.SetBoolOption(project.GetPath(i), true);
    project.SetBoolOption(project.GetDumpSwitch(), !bFrontEnd);
    project.SetBoolOption(project.GetUploadSwitch(), false);
    project.SetBoolOption(project.GetEnhanceSwitch(), false);
    project.LoadSettings();
    return true;
}

struct SDump
{
    double dSeconds = 0;
    long long nRows = 0;
    double dPeakMb = 0;
};

// One dump of the workspace: its time, rows and peak above the start.
bool DumpOnce(CPrjVelderMigrix& project, SDump& dump)
{
    CKivRunTimeInfo::GetShell().ResetShell();
    CLangHyperModel& hyper = project.GetHyperModel();
    if (!hyper.OpenWorkspace(project.GetLanguageMgr(), project.GetDumpDirectory()))
        return false;
    const long nBaseKb = StatusKb("VmRSS");
    ResetPeak();
    const auto start = std::chrono::steady_clock::now();
    project.Execute();
    dump.dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    dump.dPeakMb = (StatusKb("VmHWM") - nBaseKb) / 1024.0;
    dump.nRows = project.GetLoaderContext()->GetRowsWritten();
    return project.GetExitCode() == KIVEXIT_SUCCESS;
}

// Writes the table files of the folder again with plain fwrite; seconds.
double FwriteSameBytes(const fs::path& tables, const fs::path& target, long long& nBytes)
{
    std::vector<std::pair<std::string, std::vector<char>>> files;
    nBytes = 0;
    for (const auto& entry : fs::directory_iterator(tables))
        if (entry.path().extension() == ".bin")
        {
            std::ifstream in(entry.path(), std::ios::binary);
            files.emplace_back(entry.path().filename().string(),
                               std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
            nBytes += static_cast<long long>(files.back().second.size());
        }
    fs::create_directories(target);
    const auto start = std::chrono::steady_clock::now();
    for (const auto& [name, bytes] : files)
    {
        std::FILE* pFile = std::fopen((target / name).c_str(), "wb");
        if (pFile == nullptr)
            return -1;
        std::fwrite(bytes.data(), 1, bytes.size(), pFile);
        std::fclose(pFile);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int Measure(const fs::path& work, int nUnits)
{
    const fs::path root = work / ("u" + std::to_string(nUnits));
    if (!Generate(root, nUnits))
    {
        std::fprintf(stderr, "portfolio_gen.py failed for %d units\n", nUnits);
        return 1;
    }
    {
        CPrjVelderMigrix frontEnd;
        if (!LoadProject(frontEnd, root, true))
            return 1;
        frontEnd.Execute();
        if (frontEnd.GetExitCode() != KIVEXIT_SUCCESS)
        {
            std::fprintf(stderr, "the front end failed on %d units\n", nUnits);
            return 1;
        }
    }
    CPrjVelderMigrix project;
    if (!LoadProject(project, root, false))
        return 1;
    if (!project.GetHyperModel().OpenWorkspace(project.GetLanguageMgr(), project.GetDumpDirectory()))
        return 1;
    const int nModels = project.GetHyperModel().GetModelCount();
    SDump first, warm, run;
    if (!DumpOnce(project, first))
    {
        std::fprintf(stderr, "the dump failed on %d units\n", nUnits);
        return 1;
    }
    warm.dSeconds = -1;
    for (int i = 0; i < WARM_RUNS; ++i)
    {
        if (!DumpOnce(project, run))
            return 1;
        if (warm.dSeconds < 0 || run.dSeconds < warm.dSeconds)
            warm = run;
    }
    long long nBytes = 0;
    const double dFwrite = FwriteSameBytes(project.GetUploadDirectory().GetHostText().Str(), root / "fwrite", nBytes);
    std::printf("%6d %7d %10lld %9.1f | %8.2f %11.0f | %8.2f %11.0f | %8.3f %11.0f %7.1fx | %8.1f %8.1f\n", nUnits,
                nModels, first.nRows, nBytes / MEGABYTE, first.dSeconds, first.nRows / first.dSeconds, warm.dSeconds,
                warm.nRows / warm.dSeconds, dFwrite, warm.nRows / dFwrite, warm.dSeconds / dFwrite, first.dPeakMb,
                warm.dPeakMb);
    // The next size needs the disk room.
    fs::remove_all(root);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes = {8, 128};
    fs::path work = fs::path(MIGRIX_BENCH_DIR) / ".." / "build" / "bench-dump";
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--units") == 0 && i + 2 < argc)
        {
            sizes = {std::atoi(argv[i + 1]), std::atoi(argv[i + 2])};
            i += 2;
        }
        else if (std::strcmp(argv[i], "--work") == 0 && i + 1 < argc)
            work = argv[++i];
        else
        {
            std::fprintf(stderr, "usage: %s [--units A B] [--work DIR]\n", argv[0]);
            return 2;
        }
    }
    fs::remove_all(work);
    fs::create_directories(work);
    std::printf("%6s %7s %10s %9s | %8s %11s | %8s %11s | %8s %11s %8s | %8s %8s\n", "units", "models", "rows", "MB",
                "first s", "rows/s", "warm s", "rows/s", "fwrite s", "rows/s", "ratio", "peak MB", "warm MB");
    for (int nUnits : sizes)
        if (Measure(work, nUnits) != 0)
            return 1;
    return 0;
}
