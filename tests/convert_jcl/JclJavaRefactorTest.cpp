// The refactoring rules of the JCL conversion on members as the grammar
// models them, and on statements the grammar leaves flat (include regions,
// comments, data lines), made in the model directly.
#include "JclConversionTestUtil.h"

#include "conversion/jcl/JclJavaConversionParm.h"
#include "conversion/jcl/JclJavaRefactor.h"

namespace {

using namespace jclconv;

// The three rules, in their order, wrapped as the converter registers them.
void Refactor(CJclModel& source)
{
    CJavaModel target;
    CJclJavaConversionParm parm;
    CUvoTinyWrapperRule<JCL_REFACTOR_CARD_DATA, CJclJavaRefactorCardData> cards(new CJclJavaRefactorCardData());
    CUvoTinyWrapperRule<JCL_REFACTOR_DATA_DEFINITIONS, CJclJavaRefactorDataDefinitions> dds(
        new CJclJavaRefactorDataDefinitions());
    CUvoTinyWrapperRule<JCL_REFACTOR_HIERARCHY, CJclJavaRefactorHierarchy> hierarchy(new CJclJavaRefactorHierarchy());
    EXPECT_EQ(cards.GetName().Str(), "refactor_card_data");
    EXPECT_EQ(dds.GetName().Str(), "refactor_data_definitions");
    EXPECT_EQ(hierarchy.GetName().Str(), "refactor_hierarchy");
    for (CUvoConversionRule* pRule : {static_cast<CUvoConversionRule*>(&cards), static_cast<CUvoConversionRule*>(&dds),
                                      static_cast<CUvoConversionRule*>(&hierarchy)})
    {
        EXPECT_TRUE(pRule->IsParallel());
        EXPECT_TRUE(RunRule(*pRule, parm, source, target));
    }
}

// A statement made in the model: symbol and label (or value for a text).
int Add(CJclModel& model, int parent, int symbol, const char* name = "")
{
    if (symbol == JCL_SYM_TEXT_COMMENT || symbol == JCL_SYM_TEXT_DATA || symbol == JCL_SYM_DATA)
        return model.CreateValue(parent, name, symbol);
    const int statement = model.CreateDefinition(parent, symbol);
    if (*name != '\0')
        model.CreateValue(statement, name, JCL_SYM_LABEL);
    return statement;
}

TEST(JclJavaRefactor, DelimitersOfInStreamDataGo)
{
    TempDir dir;
    // The DD's own delimiter ends its data, also with a remark after it.
    auto model =
        BuildJcl("//S1 EXEC PGM=IEBGENER\n//SYSUT1 DD DATA,DLM=@@\nLINE 1\n@@ END OF DATA\n//SYSIN DD *\n@@\n", dir);
    const int root = model->GetRoot();
    // Lines the grammar does not make: a "/*" line with blanks, one that
    // only begins so, and a delimiter alone in its holder.
    const int holder = Add(*model, root, JCL_SYM_STAT_DD, "H");
    Add(*model, holder, JCL_SYM_TEXT_DATA, "  /*  ");
    Add(*model, holder, JCL_SYM_TEXT_DATA, "/*X");
    const int lone = Add(*model, Add(*model, root, JCL_SYM_STAT_DD, "L"), JCL_SYM_TEXT_DATA, "X");
    Add(*model, model->GetParent(lone), JCL_SYM_STAT_EXEC);
    const int parent = model->CreateDefinition(root, JCL_SYM_PARMS);
    Add(*model, parent, JCL_SYM_DATA, "/*");
    Refactor(*model);
    EXPECT_EQ(Outline(*model, root),
              "step S1[exec[dd SYSUT1[text::data LINE 1]; dd SYSIN[text::data @@]]]; dd H[text::data "
              "/*X]; dd L[text::data X; exec]");
    // The holder left empty went with its delimiter.
    EXPECT_TRUE(model->GetObjectConst(parent).IsUnused());
}

TEST(JclJavaRefactor, LibraryDataDefinitionsGoWithTheirConcatenations)
{
    TempDir dir;
    auto model = BuildJcl("//J JOB 1\n"
                          "//JOBLIB DD DSN=A.LOAD,DISP=SHR\n"
                          "// DD DSN=B.LOAD,DISP=SHR\n"
                          "// DD DSN=C.LOAD\n"
                          "//NEXT DD DSN=D\n"
                          "//S1 EXEC PGM=X\n"
                          "//STEPLIB DD DSN=E\n"
                          "//IN DD DSN=STEPLIB\n"
                          "//COPYIB DD DSN=F\n",
                          dir);
    Refactor(*model);
    EXPECT_EQ(Outline(*model, model->GetRoot()), "job J; dd NEXT; step S1[exec[dd IN]]");
}

TEST(JclJavaRefactor, IfBlocksTakeTheirStatements)
{
    TempDir dir;
    auto model = BuildJcl("// IF (RC < 4) THEN\n"
                          "//S1 EXEC PGM=A\n"
                          "// IF (S1.RC = 0) THEN\n"
                          "//S2 EXEC PGM=B\n"
                          "// ENDIF\n"
                          "// ELSE\n"
                          "//S3 EXEC PGM=C\n"
                          "// ENDIF\n"
                          "//S4 EXEC PGM=D\n"
                          "// IF (S4.RC = 0) THEN\n"
                          "//S5 EXEC PGM=E\n",
                          dir);
    Refactor(*model);
    // The ENDIFs went; an IF without one took the statements after it.
    EXPECT_EQ(Outline(*model, model->GetRoot()),
              "if[then[step S1[exec]; if[then[step S2[exec]]]]; else[step S3[exec]]]; step S4[exec]; "
              "if[then[step S5[exec]]]");
}

TEST(JclJavaRefactor, AnIfAroundAnIncludeRegionWithAStatementStaysFlat)
{
    TempDir dir;
    auto model = BuildJcl("// IF (RC < 4) THEN\n//S1 EXEC PGM=A\n// ENDIF\n", dir);
    const int root = model->GetRoot();
    // Root: the member's name, IF, step, ENDIF; the region before the ENDIF.
    const int endif = model->GetChild(root, 3);
    model->CreateDefinition(root, JCL_SYM_PREP_INCLUDE_IF, -1, 3);
    model->CreateDefinition(root, JCL_SYM_STAT_ELSE, -1, 4);
    model->CreateDefinition(root, JCL_SYM_PREP_ENDINCL, -1, 5);
    Refactor(*model);
    // Nothing nested, the ENDIF kept, the empty THEN mark gone.
    EXPECT_EQ(Outline(*model, root), "if; step S1[exec]; prep::include-if; else; prep::endincl; endif");
    EXPECT_FALSE(model->GetObjectConst(endif).IsUnused());
}

TEST(JclJavaRefactor, DataDefinitionsAndDataMoveUnderTheirStatements)
{
    TempDir dir;
    auto model = BuildJcl("//J JOB 1\n", dir);
    const int root = model->GetRoot();
    // A flat member: EXEC, DD with data lines, comments, the next EXEC;
    // then an EXEC whose DD is followed by an IF.
    Add(*model, root, JCL_SYM_STAT_EXEC, "E1");
    Add(*model, root, JCL_SYM_STAT_DD, "IN");
    Add(*model, root, JCL_SYM_TEXT_DATA, "CARD 1");
    Add(*model, root, JCL_SYM_TEXT_DATA, "CARD 2");
    Add(*model, root, JCL_SYM_STAT_DD, "OUT");
    Add(*model, root, JCL_SYM_TEXT_COMMENT, "C1");
    Add(*model, root, JCL_SYM_TEXT_DATA, "LOOSE");
    Add(*model, root, JCL_SYM_TEXT_COMMENT, "C2");
    Add(*model, root, JCL_SYM_TEXT_COMMENT, "C3");
    Add(*model, root, JCL_SYM_STAT_EXEC, "E2");
    Add(*model, root, JCL_SYM_STAT_DD, "X");
    Add(*model, root, JCL_SYM_STAT_IF);
    Refactor(*model);
    EXPECT_EQ(Outline(*model, root),
              "job J; exec E1[dd IN[text::data CARD 1; text::data CARD 2]; dd OUT; text::comment C1; "
              "text::data LOOSE]; text::comment C2; text::comment C3; exec E2; dd X; if[then]");
}

} // namespace
