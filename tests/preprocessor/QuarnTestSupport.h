// Helpers shared by the index-map tests: a temporary base directory and a
// check of the map's central promise, that every expanded position names the
// resource position that produced it.
#pragma once

#include "base/StdPath.h"
#include "base/StdString.h"
#include "base/StdTextFile.h"
#include "preprocessor/QuarnIndexMap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quarn_test {

// A unique directory under the system's temp directory, removed at the end.
class TempDir
{
public:
    TempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "quarn-XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        const char* made = mkdtemp(buf.data());
        if (made != nullptr)
            m_path = made;
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    // The directory as a base path (trailing separator).
    CStdPath Base() const { return CStdPath(CStdString(m_path + "/")); }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    void Write(const std::string& name, const std::string& text) const
    {
        std::ofstream out(File(name), std::ios::binary);
        out << text;
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(File(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string m_path;
};

// Every expanded position lies in a Normal leaf whose resource holds, at the
// leaf's source position, the very character of the expanded text.
inline ::testing::AssertionResult EveryPositionMapped(CQuarnIndexMap& map)
{
    const CStdString text = map.GetExpText();
    if (text.GetLength() != map.GetExpLength())
        return ::testing::AssertionFailure() << "expanded text length " << text.GetLength() << " but map says "
                                             << map.GetExpLength();
    for (int p = 0; p < text.GetLength(); ++p)
    {
        const int leaf = map.FindLeafAtExp(p, true);
        if (leaf == -1)
            return ::testing::AssertionFailure() << "no leaf at " << p;
        const CQuarnIndexMapNode node = map.GetNode(leaf);
        if (node.iType != QUARN_NODE_NORMAL || p < node.iExpStart || p > node.GetExpEnd())
            return ::testing::AssertionFailure() << "leaf " << leaf << " does not hold " << p;
        const CStdString ch = map.GetResourceText(node.iResource, node.iSrcStart + p - node.iExpStart, 1);
        if (ch.GetLength() != 1 || ch[0] != text[p])
            return ::testing::AssertionFailure() << "position " << p << " maps to the wrong character";
    }
    return ::testing::AssertionSuccess();
}

} // namespace quarn_test
