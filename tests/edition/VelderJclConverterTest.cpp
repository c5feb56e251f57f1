// The client's JCL and BMS converters: their clones, parameters and target
// paths.
#include "edition/VelderJclConverter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(VelderJclConverter, ClonesKeepTheTablesFolderAndMakeTheClientParts)
{
    CVelderJclConverter jcl;
    jcl.SetConfigTablesPath(CStdPath(CStdString("C:\\tables\\"), true));
    // Clone returns a new object through its CStdThread base, and the unique_ptr owns it. The
    // dynamic_cast then shows that the copy kept the client's type, since a copy made by a base
    // class would yield null here.
    std::unique_ptr<CStdThread> clone(jcl.Clone());
    auto* pJcl = dynamic_cast<CVelderJclConverter*>(clone.get());
    ASSERT_NE(pJcl, nullptr);
    EXPECT_EQ(pJcl->GetConfigTablesPath().GetPath(), jcl.GetConfigTablesPath().GetPath());
    std::unique_ptr<CUvoConversionParm> parm(pJcl->CreateParm());
    auto* pParm = dynamic_cast<CVelderJclConversionParm*>(parm.get());
    ASSERT_NE(pParm, nullptr);
    EXPECT_EQ(pParm->GetJobPackage().Str(), "com.velder.job");
    CBmsConverter bms;
    std::unique_ptr<CStdThread> bmsClone(bms.Clone());
    ASSERT_NE(dynamic_cast<CBmsConverter*>(bmsClone.get()), nullptr);
}

TEST(VelderJclConverter, TargetFilesKeepTheirSubFolders)
{
    const CStdPath source(CStdString("C:\\src\\"), true);
    const CStdPath target(CStdString("C:\\out\\"), true);
    const CStdPath file(CStdString("C:\\src\\sub\\A.jcl"));
    CVelderJclConverter jcl;
    CBmsConverter bms;
    // Both converters go through their common base pointer, so the same expectation covers the JCL
    // and the BMS side. The casts give the initializer list one element type.
    for (CUvoConverterThread* pConverter :
         {static_cast<CUvoConverterThread*>(&jcl), static_cast<CUvoConverterThread*>(&bms)})
    {
        CStdPath out;
        pConverter->RebasePath(source, target, file, out);
        EXPECT_EQ(out.GetPath().Str(), "C:\\out\\sub\\A.jcl");
    }
}

} // namespace
