#include "fuzz/FuzzCobolPreprocessor.h"

#include "base/StdPath.h"
#include "base/StdString.h"
#include "languages/cobol/CobolPreprocessor.h"
#include "platform/HostFileSystem.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace FuzzCobolPreprocessor {

namespace {

// Limits far below the real ones: every input ends within milliseconds and
// far below the fuzzer's allocation limit.
constexpr int kFuzzNesting = 20;
constexpr int kFuzzLength = 1 << 20;
constexpr int kFuzzNodes = 1 << 16;

const char* const kCopybooks[] = {"A.cpy", "B.cpy", "C.cpy", "D.cpy"};

void IgnoreNote(int, const char*) {}

// A private folder with the program's folder src/ and the include folder
// inc/, made once per process and removed at its end; host path with '/'.
const std::string& WorkFolder()
{
    static const std::string s_folder = [] {
        std::string base = "/dev/shm";
        if (::access(base.c_str(), W_OK) != 0)
        {
            const char* tmp = std::getenv("TMPDIR");
            base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
        }
        std::string pattern = base + "/migrix-cobolpre-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
        {
            std::perror("migrix fuzz: no working folder");
            std::abort();
        }
        std::error_code code;
        std::filesystem::create_directories(pattern + "/src", code);
        std::filesystem::create_directories(pattern + "/inc", code);
        static const std::string s_remove = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(s_remove, ignored);
        });
        return pattern + "/";
    }();
    return s_folder;
}

void WriteHostFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
    {
        std::fprintf(stderr, "migrix fuzz: could not write %s\n", path.c_str());
        std::abort();
    }
}

// The preprocessor of the process, loaded once with the "CobolPre" grammar.
CCobolPreprocessor& Preprocessor()
{
    static CCobolPreprocessor* s_pre = [] {
        auto* pre = new CCobolPreprocessor();
        CStdArray<CStdString> dirs;
        dirs.Add(CStdString((WorkFolder() + "inc").c_str()));
        if (!pre->Init(MIGRIX_GRAMMAR_DIR "/CobolPre", dirs, CStdPropValueTable(), false, true, true))
        {
            std::fprintf(stderr, "migrix fuzz: the preprocessor grammar does not load: %s\n",
                         pre->GetMessage().GetString());
            std::abort();
        }
        pre->SetBasePath(CStdPath(CStdString(WorkFolder().c_str()), true));
        pre->SetExpansionLimits(kFuzzNesting, kFuzzLength, kFuzzNodes);
        return pre;
    }();
    return *s_pre;
}

std::string ReadHostFile(const std::string& path, bool& exists)
{
    std::ifstream in(path, std::ios::binary);
    exists = static_cast<bool>(in);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

const char* Run(const uint8_t* data, size_t size)
{
    // Notes of the file layer (NUL bytes read as blanks) are expected here;
    // the hook of the process comes back at the end.
    struct SQuietNotes
    {
        CHostFileSystem::NoteHook previous = CHostFileSystem::GetNoteHook();
        SQuietNotes() { CHostFileSystem::SetNoteHook(IgnoreNote); }
        ~SQuietNotes() { CHostFileSystem::SetNoteHook(previous); }
    } quiet;
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    for (size_t from = 0;;)
    {
        const size_t cut = input.find(kSeparator, from);
        parts.push_back(input.substr(from, cut == std::string::npos ? std::string::npos : cut - from));
        if (cut == std::string::npos)
            break;
        from = cut + std::strlen(kSeparator);
    }
    const std::string folder = WorkFolder();
    WriteHostFile(folder + "src/PROG.cbl", parts[0]);
    for (size_t i = 0; i < std::size(kCopybooks); ++i)
    {
        const std::string path = folder + "inc/" + kCopybooks[i];
        std::error_code ignored;
        if (i + 1 < parts.size())
            WriteHostFile(path, parts[i + 1]);
        else
            std::filesystem::remove(path, ignored);
    }
    const std::string expandedPath = folder + "src/PROG.exp";
    const std::string mapPath = folder + "src/PROG.ixm";
    // What the last input wrote goes: a source of several programs leaves
    // PROG~2.exp and on beside PROG.exp.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder + "src", ignored))
    {
        if (entry.path().filename() != "PROG.cbl")
            std::filesystem::remove(entry.path(), ignored);
    }

    CCobolPreprocessor& pre = Preprocessor();
    // A fresh run-wide cache: the files changed since the last input.
    pre.SetIncludeDirs(CStdArray<CStdString>(pre.astrIncludeDirs), CStdArray<CStdArray<CStdString>>());
    pre.ClearMessages();
    CStdPath source(CStdString((folder + "src/PROG.cbl").c_str()));
    const bool bDone =
        pre.Preprocess(source, CStdPath(CStdString(expandedPath.c_str())), CStdPath(CStdString(mapPath.c_str())));

    bool bWritten = false;
    const std::string written = ReadHostFile(expandedPath, bWritten);
    if (pre.IsStopped())
    {
        if (bWritten)
            return "a program given up left its expanded text";
        if (pre.GetErrorCount() == 0)
            return "a program was given up without an error";
        return bDone ? "a program given up was reported done" : nullptr;
    }
    if (bDone && (!pre.GetMessage().IsEmpty() || pre.GetErrorCount() != 0))
        return "a program with messages was reported done";
    // Only a program without text (an empty file) is not written.
    if (!bWritten)
        return bDone || pre.GetMessage().IsEmpty() ? "a program was not written and nothing said why" : nullptr;
    CQuarnIndexMap& map = pre.GetIndexMap();
    if (!map.CheckConsistency().IsEmpty())
        return "the index map is not sound";
    if (map.GetExpLength() > kFuzzLength || map.GetNodeCount() > kFuzzNodes)
        return "the expansion passed the limits";
    // A source of one program: the preprocessor's map is the written text's.
    bool bSeveral = false;
    ReadHostFile(folder + "src/PROG~2.exp", bSeveral);
    if (!bSeveral)
        return map.GetExpText().Str() != written || map.GetExpLength() != static_cast<int>(written.size())
                   ? "the index map's text is not the expanded text"
                   : nullptr;
    // Several: the preprocessor's map stays the whole text's, and each
    // program is written with a map of its own that leads its text back.
    for (int number = 1;; ++number)
    {
        const std::string title = number == 1 ? "src/PROG" : "src/PROG~" + std::to_string(number);
        bool bText = false;
        const std::string text = ReadHostFile(folder + title + ".exp", bText);
        if (!bText)
            return number > 2 ? nullptr : "the second program of a source was written without the first";
        CQuarnIndexMap own;
        own.SetBasePath(CStdPath(CStdString(folder.c_str()), true));
        if (!own.Import(CStdPath(CStdString((folder + title + ".ixm").c_str()))))
            return "a program of a source was written without its index map";
        if (!own.CheckConsistency().IsEmpty())
            return "a program's index map is not sound";
        if (own.GetExpText().Str() != text)
            return "a program's index map's text is not its expanded text";
    }
}

} // namespace FuzzCobolPreprocessor
