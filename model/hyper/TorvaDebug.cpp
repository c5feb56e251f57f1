// Debug: the log folder, dumps, editor, diff tool and clipboard.
#include "model/hyper/TorvaDebug.h"

#include "base/StdProcess.h"
#include "base/StdTextFile.h"
#include "platform/HostFileSystem.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Debug {

// Keeps a numbered text log for each run and passes its paths to outside programs. A dump gets its
// path from LogPath, which sets up the run's folder on the first call. DumpTo then shifts the path
// into prev, writes the text and copies the path to the clipboard. The editor and diff helpers
// turn program paths into host paths, build an argument vector and start it through RunArguments.
// State lives in plain statics without a lock: the folder, the counter, prev and the clipboard
// text.
char prev[2][PREV_PATH_MAX + 1] = {};

namespace {

// The log folder of this run (program path), fixed by the first LogPath.
CStdPath& DebugDir()
{
    static CStdPath dir;
    return dir;
}

// Shared by files and folders and never reset, so names sort in the order they were asked for:
// 000000-a.txt, then 000001-b.
int g_nDumpCounter = 0;

CStdString& ClipboardText()
{
    static CStdString text;
    return text;
}

// A program on PATH, found without starting it.
bool IsInstalled(const char* program)
{
    const char* path = std::getenv("PATH");
    if (path == nullptr)
        return false;
    std::string dirs(path);
    // Empty entries are skipped, so "/usr/bin::/bin" tries two folders. The <= lets start reach
    // the end after a trailing colon, where substr still gives an empty string.
    size_t start = 0;
    while (start <= dirs.size())
    {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

// The host form of a program path text, for a child process.
CStdString HostText(const char* path)
{
    std::string host;
    if (path != nullptr && CHostFileSystem::ToHostPath(path, host, false))
        return CStdString(host.c_str());
    return CStdString(path != nullptr ? path : "");
}

} // namespace

// A folder that mkdir has just made needs no further check. For an existing one, lstat looks at
// the entry itself, so a symbolic link fails S_ISDIR even when it points to a directory. The mask
// 077 refuses group and other bits: mode 0750 leaves 050 and fails, 0700 leaves 0 and passes.
bool IsPrivateFolder(const char* path)
{
    const std::string dir(path != nullptr ? path : "");
    if (::mkdir(dir.c_str(), 0700) == 0)
        return true;
    struct stat st
    {
    };
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

namespace {

// The host folder below which the run's folder goes.
std::string BaseFolder()
{
    const CStdString configured = GetEnv("Q7DEBUGPATH");
    if (!configured.IsBlank())
        return configured.Str();
    std::error_code ec;
    std::string temp = std::filesystem::temp_directory_path(ec).string();
    if (ec || temp.empty())
        temp = "/tmp";
    // The user id keeps users apart: for uid 1000 and /tmp this is /tmp/q7debug-1000.
    const std::string own = temp + "/q7debug-" + std::to_string(static_cast<long>(::getuid()));
    if (IsPrivateFolder(own.c_str()))
        return own;
    // Someone else's or an open folder: a fresh private one instead.
    std::string pattern = own + "-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so it needs the writable buffer, and pattern then
    // holds the real name.
    if (::mkdtemp(pattern.data()) != nullptr)
        return pattern;
    return own;
}

void SetUpDebugDir()
{
    std::string base = BaseFolder();
    char stamp[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    if (!base.empty() && base.back() != '/')
        base += '/';
    CStdPath dir(CStdString((base + stamp + "/").c_str()), true);
    dir.CreateDir();
    ::chmod((base + stamp).c_str(), 0700);
    DebugDir() = dir;
}

// The older path has to move to prev[1] before prev[0] is overwritten. strncpy writes no
// terminator when the path fills the limit, hence the explicit one; longer paths are cut.
void KeepPrev(const char* path)
{
    std::memcpy(prev[1], prev[0], sizeof prev[0]);
    std::strncpy(prev[0], path != nullptr ? path : "", PREV_PATH_MAX);
    prev[0][PREV_PATH_MAX] = '\0';
}

CStdString::CStringArray Words(const CStdString& text)
{
    CStdString::CStringArray words;
    CStdProcessBuilder::SplitCommandLine(text, words);
    return words;
}

} // namespace

CStdString GetEnv(const CStdString& name)
{
    const char* value = std::getenv(name.GetString());
    return CStdString(value != nullptr ? value : "");
}

// The number is used up even if the caller writes nothing. The third call of a run with name
// "Model" gives 000002-Model.txt, or a folder 000002-Model.
CStdPath LogPath(const char* name, bool asDirectory)
{
    if (DebugDir().IsEmpty())
        SetUpDebugDir();
    CStdString item;
    item.Format("%06d", g_nDumpCounter++);
    if (name != nullptr && name[0] != '\0')
        item += CStdString::StdFormat("-%s", name);
    CStdPath result = DebugDir();
    if (asDirectory)
        result.AddDir(item);
    else
        result.SetFileName(item + ".txt");
    return result;
}

// The returned pointer refers to s_path, so the next Dump changes the text behind it; copy it to
// keep it longer.
const char* Dump(const CStdString& text, const char* name)
{
    static CStdString s_path;
    s_path = LogPath(name, false).GetPath();
    return DumpTo(text, s_path.GetString());
}

const char* DumpTo(const CStdString& text, const char* path)
{
    // Recorded before the write, so prev changes even when writing fails.
    KeepPrev(path);
    CStdTextFile file;
    file.SetText(text);
    file.WriteFile(CStdString(path != nullptr ? path : ""), false, false, false);
    CopyToClipboard(path);
    return path;
}

const char* View(const CStdString& text, const char* name)
{
    const char* path = Dump(text, name);
    ViewPath(path);
    return path;
}

const char* View2(const CStdString& text1, const char* name1, const CStdString& text2, const char* name2)
{
    static CStdString s_first;
    static CStdString s_second;
    // Copied into its own static because the second Dump reuses the buffer that the first result
    // points to.
    s_first = Dump(text1, name1);
    s_second = Dump(text2, name2);
    CStdString::CStringArray paths;
    paths.Add(HostText(s_first.GetString()));
    paths.Add(HostText(s_second.GetString()));
    RunArguments(EditorArguments(paths));
    return s_first.GetString();
}

void ViewPath(const char* path)
{
    CStdString::CStringArray paths;
    paths.Add(HostText(path));
    RunArguments(EditorArguments(paths));
}

CStdString::CStringArray EditorArguments(const CStdString::CStringArray& paths)
{
    const CStdString editor = GetEnv("EDITOR");
    CStdString::CStringArray args;
    // EDITOR may carry options: "code -w" gives the arguments code, -w and then the paths.
    if (!editor.IsBlank())
        args = Words(editor);
    else
        args.Add(IsInstalled("xdg-open") ? CStdString("xdg-open") : CStdString("vi"));
    for (const CStdString& p : paths)
        args.Add(p);
    return args;
}

CStdString::CStringArray DiffArguments(const CStdString& tool)
{
    CStdString::CStringArray args = Words(tool);
    // Older dump first, so that a diff tool shows the change from the earlier to the later one.
    args.Add(HostText(prev[1]));
    args.Add(HostText(prev[0]));
    return args;
}

int Diff()
{
    const CStdString tool = GetEnv("DIFF");
    if (tool.IsBlank())
    {
        TryDiffTool("diff -u");
        return 0;
    }
    RunArguments(DiffArguments(tool));
    return 0;
}

bool TryDiffTool(const char* tool)
{
    return RunArguments(DiffArguments(CStdString(tool != nullptr ? tool : ""))).IsEmpty();
}

CStdString RunCommand(const CStdString& commandLine)
{
    CStdProcess process = CStdProcessBuilder().WithCommandLine(commandLine).Spawn();
    // Read before CloseHandles and returned as a copy, so the caller needs no process object.
    const CStdString error = process.GetError();
    process.CloseHandles();
    return error;
}

CStdString RunArguments(const CStdString::CStringArray& arguments)
{
    // An empty vector or program name never reaches Spawn; the caller gets a reason in the same
    // form as a failed start.
    if (arguments.IsEmpty() || arguments[0].IsEmpty())
        return CStdString("No program to start.");
    CStdProcess process = CStdProcessBuilder().WithArguments(arguments).Spawn();
    const CStdString error = process.GetError();
    process.CloseHandles();
    return error;
}

void CopyToClipboard(const char* text)
{
    // Set before the desktop check, so CopyFromClipboard works without Wayland too.
    ClipboardText() = CStdString(text != nullptr ? text : "");
    // The desktop's clipboard too, on a Wayland desktop where wl-copy is
    // installed; the text is an argument, never part of a command text.
    if (std::getenv("WAYLAND_DISPLAY") == nullptr || !IsInstalled("wl-copy"))
        return;
    CStdString::CStringArray args;
    args.Add(CStdString("wl-copy"));
    // Ends option parsing, so a text that begins with "-" is taken as text.
    args.Add(CStdString("--"));
    args.Add(ClipboardText());
    RunArguments(args);
}

CStdString CopyFromClipboard()
{
    return ClipboardText();
}

} // namespace Debug
