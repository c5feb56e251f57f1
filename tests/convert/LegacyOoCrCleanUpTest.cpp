// The class clean-up rules: "delete_obsolete_classes" deletes the classes
// marked "delete_class"; "remove_empty_includes" removes a copybook class
// whose body is empty with its wrapper and the members that stand for the
// include, and keeps other fields of its type and every copybook class
// with a member.
#include "conversion/cobol/CblOoConversionParm.h"
#include "conversion/legacy_oo/LegacyOoCrCleanUp.h"
#include "conversion/legacy_oo/LegacyOoSymbols.h"
#include "languages/java/JavaModel.h"
#include "model/lang/LangHyperModel.h"
#include "model/lang/LangHyperModelHandler.h"
#include "tests/cobol/CobolModelTestUtil.h"

#include <gtest/gtest.h>

namespace {

// A target model with the main class PROG1 under its root.
struct SCleanUp
{
    std::unique_ptr<CCobolModel> source;
    CJavaModel target;
    CLangHyperModel workspace;
    CLangHyperModelHandler handler{&workspace};
    CCblJavaConversionParm parm;
    int body = -1;

    SCleanUp()
    {
        source = cobol_test::BuildModel("source\n  #program:\n    name=! PROG1\n");
        target.CopyFrom(*source, CStdString(), true);
        parm.SetHandler(&handler);
        parm.SetModels(0, source.get(), 1, &target);
        body = target.CreateDefinition(target.FindOrAddClass(target.GetRoot(), "Prog1", -1, -1, -1), OO_SYM_CODE_BLOCK);
    }

    // An include wrapper holding the copybook class, with a field of its
    // own when full; the class.
    int Copybook(const char* name, bool bFull)
    {
        const int wrapper =
            target.CreateDefinition(target.GetRoot(), target.MapSymbolFromCopySource(LEGACY_SYM_INCLUDE));
        const int cls = target.FindOrAddClass(wrapper, name, -1, -1, -1);
        const int block = target.CreateDefinition(cls, OO_SYM_CODE_BLOCK);
        if (bFull)
            target.AddVariable(block, "cpyA", "FieldString", CStdString(), -1);
        return cls;
    }

    // A member of the main class whose type is the class (linked to it).
    int Member(const char* name, int cls)
    {
        const int member = target.AddVariable(body, name, target.GetValueText(cls), CStdString(), -1);
        target.LinkObject(target.GetFirstChild(target.GetTypeObject(member)), cls);
        return member;
    }

    bool IsUsed(int object) const { return target.GetObjectConst(object).IsUsed(); }
};

TEST(LegacyOoCrCleanUp, AnEmptyCopybookClassGoesWithTheMembersThatStandForItAndAFullOneStays)
{
    SCleanUp s;
    const int empty = s.Copybook("Emptycpy", false);
    const int full = s.Copybook("Fullcpy", true);
    const int emptyWrapper = s.target.GetParent(empty);
    // The numbered member of a code copybook carries the include
    // annotation; another is made by the include method; a record field
    // merely has the class as its type.
    const int annotated = s.Member("emptycpy_1", empty);
    s.target.AddAnnotation(annotated, s.parm.GetInterfaceName("include", false), 0);
    const int initialised = s.Member("emptycpy", empty);
    s.target.AddCall(s.target.CreateDefinition(initialised, OO_SYM_EXPR_INIT), s.parm.GetMethodName("include"), -1);
    const int typed = s.Member("wsRec", empty);
    const int fullMember = s.Member("fullcpy_1", full);
    s.target.AddAnnotation(fullMember, s.parm.GetInterfaceName("include", false), 0);
    CLegacyOoCrRemoveEmptyIncludes rule;
    EXPECT_TRUE(rule.Execute(s.parm));
    EXPECT_FALSE(s.IsUsed(emptyWrapper));
    EXPECT_FALSE(s.IsUsed(empty));
    EXPECT_FALSE(s.IsUsed(annotated));
    EXPECT_FALSE(s.IsUsed(initialised));
    EXPECT_TRUE(s.IsUsed(typed));
    EXPECT_TRUE(s.IsUsed(full));
    EXPECT_TRUE(s.IsUsed(fullMember));
}

TEST(LegacyOoCrCleanUp, AClassMarkedDeleteClassIsDeletedAndAnUnmarkedModelStaysAsItIs)
{
    SCleanUp s;
    const int kept = s.target.FindOrAddClass(s.body, "WsKept", -1, -1, -1);
    CLegacyOoCrDeleteObsoleteClasses rule;
    const int objects = s.target.GetObjectCount();
    EXPECT_TRUE(rule.Execute(s.parm));
    EXPECT_EQ(s.target.GetObjectCount(), objects);
    EXPECT_TRUE(s.IsUsed(kept));
    const int marked = s.target.FindOrAddClass(s.body, "WsOld", -1, -1, -1);
    s.target.CreateValue(marked, CLegacyOoCrDeleteObsoleteClasses::DELETE_MARK,
                         s.target.GetSymbolTable().FindOrAddSymbol("property", ""));
    EXPECT_TRUE(rule.Execute(s.parm));
    EXPECT_FALSE(s.IsUsed(marked));
    EXPECT_TRUE(s.IsUsed(kept));
}

} // namespace
