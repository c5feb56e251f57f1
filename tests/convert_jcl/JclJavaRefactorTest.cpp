// The refactoring rules of the JCL conversion on members as the grammar
// models them, and on statements the grammar leaves flat (include regions,
// comments, data lines), made in the model directly.
#include "JclConversionTestUtil.h"

#include "conversion/jcl/JclJavaConversionParm.h"
#include "conversion/jcl/JclJavaRefactor.h"

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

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

// A flat member in plain terms, nested as the IF blocks nest when each IF
// takes its statements in source order, the outer one first: the model
// the hierarchy rule is held to.
class CPlainIfNesting
{
public:
    explicit CPlainIfNesting(const std::vector<int>& symbols)
    {
        m_nodes.push_back(SNode{-1, -1, {}});
        for (int symbol : symbols)
            Append(0, symbol);
        for (int node = 1; node < static_cast<int>(m_nodes.size()); ++node)
        {
            if (m_nodes[node].symbol == JCL_SYM_STAT_IF)
                Nest(node);
        }
    }

    // The outline of the member as Outline writes it.
    std::string Outline(int node = 0) const
    {
        std::string out;
        for (int child : m_nodes[node].children)
        {
            const std::string inner = Outline(child);
            out += (out.empty() ? "" : "; ") + Name(m_nodes[child].symbol) + (inner.empty() ? "" : "[" + inner + "]");
        }
        return out;
    }

private:
    struct SNode
    {
        int symbol;
        int parent;
        std::vector<int> children;
    };

    static std::string Name(int symbol)
    {
        switch (symbol)
        {
        case JCL_SYM_STAT_IF:
            return "if";
        case JCL_SYM_STAT_THEN:
            return "then";
        case JCL_SYM_STAT_ELSE:
            return "else";
        case JCL_SYM_STAT_ENDIF:
            return "endif";
        case JCL_SYM_STAT_EXEC:
            return "exec";
        case JCL_SYM_PREP_INCLUDE_IF:
            return "prep::include-if";
        default:
            return "prep::endincl";
        }
    }

    int Append(int parent, int symbol)
    {
        m_nodes.push_back(SNode{symbol, parent, {}});
        m_nodes[parent].children.push_back(static_cast<int>(m_nodes.size()) - 1);
        return static_cast<int>(m_nodes.size()) - 1;
    }

    void Move(int node, int parent)
    {
        std::vector<int>& from = m_nodes[m_nodes[node].parent].children;
        from.erase(std::find(from.begin(), from.end(), node));
        m_nodes[node].parent = parent;
        m_nodes[parent].children.push_back(node);
    }

    void Nest(int statement)
    {
        const std::vector<int> siblings = m_nodes[m_nodes[statement].parent].children;
        auto at = std::find(siblings.begin(), siblings.end(), statement);
        int depth = 1;
        bool bRegion = false;
        int elseStatement = -1;
        std::vector<int> thenPart;
        std::vector<int> elsePart;
        int endif = -1;
        for (++at; at != siblings.end() && endif == -1; ++at)
        {
            const int symbol = m_nodes[*at].symbol;
            const bool bBreaksRegion = symbol == JCL_SYM_STAT_IF || symbol == JCL_SYM_STAT_ELSE ||
                                       symbol == JCL_SYM_STAT_ENDIF || symbol == JCL_SYM_STAT_EXEC;
            if (bRegion && bBreaksRegion)
                return;
            if (symbol == JCL_SYM_PREP_INCLUDE_IF)
                bRegion = true;
            else if (symbol == JCL_SYM_PREP_ENDINCL)
                bRegion = false;
            else if (symbol == JCL_SYM_STAT_IF)
                ++depth;
            else if (symbol == JCL_SYM_STAT_ELSE && depth == 1)
                elseStatement = *at;
            else if (symbol == JCL_SYM_STAT_ENDIF && --depth == 0)
                endif = *at;
            if (endif == -1)
                (elseStatement != -1 ? elsePart : thenPart).push_back(*at);
        }
        if (endif != -1)
        {
            std::vector<int>& from = m_nodes[m_nodes[endif].parent].children;
            from.erase(std::find(from.begin(), from.end(), endif));
        }
        const int then = Append(statement, JCL_SYM_STAT_THEN);
        for (int node : thenPart)
            Move(node, then);
        if (elseStatement == -1)
            return;
        Move(elseStatement, statement);
        for (int node : elsePart)
        {
            if (node != elseStatement)
                Move(node, elseStatement);
        }
    }

    std::vector<SNode> m_nodes;
};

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

TEST(JclJavaRefactor, IfBlocksNestAsTheyDoOuterFirst)
{
    // Members of IF, ELSE, ENDIF, EXEC and include regions in any order,
    // balanced or not: the rule nests them as the plain model does.
    const int kSymbols[] = {JCL_SYM_STAT_IF,   JCL_SYM_STAT_IF,   JCL_SYM_STAT_ENDIF,      JCL_SYM_STAT_ENDIF,
                            JCL_SYM_STAT_ELSE, JCL_SYM_STAT_EXEC, JCL_SYM_PREP_INCLUDE_IF, JCL_SYM_PREP_ENDINCL};
    std::mt19937 random(81);
    TempDir dir;
    for (int round = 0; round < 400; ++round)
    {
        std::vector<int> symbols(std::uniform_int_distribution<size_t>(1, 14)(random));
        for (int& symbol : symbols)
            symbol = kSymbols[std::uniform_int_distribution<size_t>(0, std::size(kSymbols) - 1)(random)];
        auto model = BuildJcl("//J JOB 1\n", dir);
        const int root = model->GetRoot();
        for (int symbol : symbols)
            model->CreateDefinition(root, symbol);
        CJclJavaRefactorHierarchy().NestIfBlocks(*model);
        const std::string plain = CPlainIfNesting(symbols).Outline();
        EXPECT_EQ(Outline(*model, root), "job J" + (plain.empty() ? "" : "; " + plain)) << "round " << round;
    }
}

TEST(JclJavaRefactor, IfBlocksNestTwentyThousandLevelsDeep)
{
    // IF twenty thousand times, a step, then ELSE, a step and ENDIF for
    // each level from the innermost out.
    constexpr int kLevels = 20000;
    TempDir dir;
    auto model = BuildJcl("//J JOB 1\n", dir);
    const int root = model->GetRoot();
    const int before = model->GetChildCount(root);
    std::vector<int> ifs;
    for (int level = 0; level < kLevels; ++level)
        ifs.push_back(model->CreateDefinition(root, JCL_SYM_STAT_IF));
    const int innermost = model->CreateDefinition(root, JCL_SYM_STAT_EXEC);
    std::vector<int> elseSteps;
    for (int level = 0; level < kLevels; ++level)
    {
        model->CreateDefinition(root, JCL_SYM_STAT_ELSE);
        elseSteps.push_back(model->CreateDefinition(root, JCL_SYM_STAT_EXEC));
        model->CreateDefinition(root, JCL_SYM_STAT_ENDIF);
    }
    CJclJavaRefactorHierarchy().NestIfBlocks(*model);
    // Each IF holds the next in its THEN and the step of its ENDIF in its
    // ELSE; every ENDIF is gone.
    ASSERT_EQ(model->GetChildCount(root), before + 1);
    EXPECT_EQ(model->GetChild(root, before), ifs[0]);
    for (int level = 0; level < kLevels; ++level)
    {
        const int statement = ifs[static_cast<size_t>(level)];
        ASSERT_EQ(model->GetChildCount(statement), 2) << level;
        const int then = model->GetChild(statement, 0);
        const int otherwise = model->GetChild(statement, 1);
        ASSERT_EQ(model->GetSymbolId(then), JCL_SYM_STAT_THEN) << level;
        ASSERT_EQ(model->GetChildCount(then), 1) << level;
        EXPECT_EQ(model->GetChild(then, 0), level + 1 < kLevels ? ifs[static_cast<size_t>(level) + 1] : innermost);
        ASSERT_EQ(model->GetSymbolId(otherwise), JCL_SYM_STAT_ELSE) << level;
        ASSERT_EQ(model->GetChildCount(otherwise), 1) << level;
        EXPECT_EQ(model->GetChild(otherwise, 0), elseSteps[static_cast<size_t>(kLevels - 1 - level)]) << level;
    }
    for (int endif : model->GetSymbolTable().GetUsers(JCL_SYM_STAT_ENDIF))
        EXPECT_TRUE(model->GetObjectConst(endif).IsUnused());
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
