// A database loader on an empty workspace below a temporary folder, for the
// tests of the analyses the loader runs at its finish: a test writes the rows
// a dump would have written and runs the analysis as the finish does.
#pragma once

#include "database/DbLoader.h"
#include "model/lang/LangHyperModel.h"
#include "shell/core/KivRunTimeInfo.h"
#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace dbtest {

class EmptyWorkspaceLoaderTest : public ::testing::Test
{
protected:
    // prefix: the start of the temporary folder's name.
    explicit EmptyWorkspaceLoaderTest(const char* prefix) : temp(prefix) {}

    migrix_test::TempDir temp;
    CLangHyperModel hyper;
    CDbLoader loader;

    void SetUp() override
    {
        CKivRunTimeInfo::GetShell().ResetShell();
        std::filesystem::create_directories(temp / "out");
        hyper.InitWorkspace(Dir("ws/"));
        loader.SetHyperModel(&hyper);
        loader.SetOutputDirectory(Dir("out/"));
        ASSERT_TRUE(loader.Create());
    }
    void TearDown() override { CKivRunTimeInfo::GetShell().ResetShell(); }

    // A folder below the temporary one ("out/").
    CStdPath Dir(const std::string& relative) const
    {
        return CStdPath(CStdString((temp.Path() + "/" + relative).c_str()), true);
    }
};

} // namespace dbtest
