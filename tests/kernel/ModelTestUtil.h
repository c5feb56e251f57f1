// Helpers shared by the model tests.
#pragma once

#include "base/StdArray.h"
#include "base/StdRunTimeInfo.h"
#include "base/StdStream.h"
#include "base/StdString.h"
#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace modeltest {

using migrix_test::ReadBytes;
using migrix_test::TempDir;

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

// Writes the low byte first by shifting, so the expected bytes do not depend on the byte order of
// the machine: 54 gives the bytes 54, 0, 0, 0 and -1 gives four bytes of 255.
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
    // The directory is declared before the serializer, so it is destroyed after it. A failed step
    // is recorded by EXPECT but does not stop the function.
    TempDir dir;
    const CStdString path = dir.File("body.bin");
    CStdSerializer out;
    EXPECT_TRUE(out.Open(path, true));
    EXPECT_TRUE(object.Save(out));
    EXPECT_TRUE(out.Close());
    return ReadBytes(path);
}

// Saves the source and loads the bytes back into the target.
inline bool RoundTrip(const CStdSerializableObject& source, CStdSerializableObject& target)
{
    TempDir dir;
    const CStdString path = dir.File("round.bin");
    CStdSerializer out;
    // The writer has to be closed before the same path is opened for reading. False can therefore
    // mean a failed save as well as a failed load.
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
    TempDir dir;
    const CStdString path = dir.File("raw.bin");
    migrix_test::WriteBytes(path, bytes);
    CStdSerializer in;
    if (!in.Open(path, false))
        return false;
    // The result is kept so that the stream can be closed on both outcomes.
    const bool ok = target.Load(in);
    in.Close();
    return ok;
}

// A run-time message store for the duration of a test.
class CTestStore : public CStdRunTimeInfo
{
public:
    // Stores nest like a stack: each remembers the one it replaced, so they must be destroyed in
    // reverse order of creation.
    CTestStore() : m_pPrevious(s_pCurrent) { s_pCurrent = this; }
    ~CTestStore() override { s_pCurrent = m_pPrevious; }
    bool SetFileCount(int) override { return true; }
    void AddFile(const CStdPath&) override {}
    void SetInfoText(const CStdString&) override {}

private:
    // Not owned, only put back by the destructor; it must outlive this store.
    CStdRunTimeInfo* m_pPrevious;
};

} // namespace modeltest
