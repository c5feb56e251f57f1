// Helpers shared by the index-map tests: a temporary base directory and a
// check of the map's central promise, that every expanded position names the
// resource position that produced it.
#pragma once

#include "base/StdPath.h"
#include "base/StdString.h"
#include "base/StdTextFile.h"
#include "preprocessor/QuarnIndexMap.h"

#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace quarn_test {

// The shared temporary directory with host-text file names and whole-file
// reads and writes relative to it.
class TempDir : public migrix_test::TempDir
{
public:
    TempDir() : migrix_test::TempDir("quarn-") {}

    // The directory as a base path (trailing separator).
    CStdPath Base() const { return CStdPath(CStdString(Path() + "/")); }
    std::string File(const std::string& name) const { return Path() + "/" + name; }
    void Write(const std::string& name, const std::string& text) const
    {
        EXPECT_TRUE(migrix_test::WriteBytes(File(name), text)) << name;
    }
    std::string Read(const std::string& name) const { return migrix_test::ReadBytes(File(name)); }
};

// Every expanded position lies in a Normal leaf whose resource holds, at the
// leaf's source position, the very character of the expanded text.
inline ::testing::AssertionResult EveryPositionMapped(CQuarnIndexMap& map)
{
    const CStdString text = map.GetExpText();
    if (text.GetLength() != map.GetExpLength())
        return ::testing::AssertionFailure()
               << "expanded text length " << text.GetLength() << " but map says " << map.GetExpLength();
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
