// Helpers shared by the model tests.
#pragma once

#include "base/StdArray.h"
#include "base/StdRunTimeInfo.h"
#include "base/StdStream.h"
#include "base/StdString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace modeltest {

namespace fs = std::filesystem;

// Lets tests look at the exact bytes a serializable object writes and feed it chosen bytes in
// return. Saving and loading go through a real file in a temporary directory that lasts for one
// call, so the calls share no files. Expected bytes are joined from Int32 values and compared with
// SavedBytes; RoundTrip and LoadBytes report success as a bool, so that a test can also demand a
// failure. A separate store class replaces the current run-time message store while it is in
// scope.
inline std::vector<int> Ids(const CStdArray<int>& a)
{
    return std::vector<int>(a.begin(), a.end());
}

inline std::vector<std::string> Texts(const CStdArray<CStdString>& a)
{
    std::vector<std::string> out;
    for (const CStdString& s : a)
        out.push_back(s.Str());
    return out;
}

// Owns a new, uniquely named directory and deletes it with all its contents at the end of the
// scope, so read any file before then.
class CTempDir
{
public:
    CTempDir()
    {
        std::string tmpl = (fs::temp_directory_path() / "model-XXXXXX").string();
        // mkdtemp overwrites the X characters in place, so it needs a writable, null-terminated
        // copy of the template.
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        const char* made = mkdtemp(buf.data());
        EXPECT_NE(made, nullptr);
        m_path = made != nullptr ? made : "";
    }
    ~CTempDir()
    {
        // With an error code remove_all reports a failure instead of throwing, which a destructor
        // must not do.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    CStdString File(const char* name) const { return CStdString((fs::path(m_path) / name).string()); }

private:
    std::string m_path;
};

inline std::string ReadAll(const CStdString& path)
{
    std::ifstream in(path.Str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives the four bytes of a value, lowest first: 258 becomes 02 01 00 00 and -1 becomes four FF
// bytes. The shift works on the unsigned value, so negative numbers keep their bit pattern.
inline std::string Int32(int v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<size_t>(i)] = static_cast<char>((static_cast<unsigned>(v) >> (8 * i)) & 0xFF);
    return s;
}

// The body an object writes on the object stream.
inline std::string SavedBytes(const CStdSerializableObject& object)
{
    CTempDir dir;
    const CStdString path = dir.File("body.bin");
    CStdSerializer out;
    EXPECT_TRUE(out.Open(path, true));
    EXPECT_TRUE(object.Save(out));
    // The file has to be closed before it is read back, so that buffered output has reached it.
    EXPECT_TRUE(out.Close());
    return ReadAll(path);
}

// Saves the source and loads the bytes back into the target.
inline bool RoundTrip(const CStdSerializableObject& source, CStdSerializableObject& target)
{
    // Declared before the streams and thus destroyed after them, so the directory goes last.
    CTempDir dir;
    const CStdString path = dir.File("round.bin");
    CStdSerializer out;
    // A failed open, save or close returns false just as a failed load does; the target is then
    // untouched.
    if (!out.Open(path, true) || !source.Save(out) || !out.Close())
        return false;
    CStdSerializer in;
    if (!in.Open(path, false))
        return false;
    const bool ok = target.Load(in);
    in.Close();
    return ok;
}

// Loads raw bytes into the target.
inline bool LoadBytes(const std::string& bytes, CStdSerializableObject& target)
{
    CTempDir dir;
    const CStdString path = dir.File("raw.bin");
    {
        // The inner block closes the stream, and so flushes it, before the serializer opens the
        // same file.
        std::ofstream f(path.Str(), std::ios::binary);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    CStdSerializer in;
    if (!in.Open(path, false))
        return false;
    const bool ok = target.Load(in);
    in.Close();
    return ok;
}

// A run-time message store for the duration of a test.
class CTestStore : public CStdRunTimeInfo
{
public:
    // Remembers the store that was current, so stores can be nested as long as they end in reverse
    // order.
    CTestStore() : m_pPrevious(s_pCurrent) { s_pCurrent = this; }
    ~CTestStore() override { s_pCurrent = m_pPrevious; }
    bool SetFileCount(int) override { return true; }
    void AddFile(const CStdPath&) override {}
    void SetInfoText(const CStdString&) override {}

private:
    CStdRunTimeInfo* m_pPrevious;
};

} // namespace modeltest
