// The JCL linker: data sets under the first job, programs across the view,
// logical files of the executed program; the BMS linker is the same.
#include "languages/bms/BmsLinker.h"
#include "languages/jcl/JclLinker.h"
#include "languages/jcl/JclModel.h"
#include "tests/kernel/ParseTreeTestUtil.h"

#include "model/kernel/TorvaLinkerView.h"

#include <memory>

namespace {

class JclLinking : public ::testing::Test
{
protected:
    // #job: J                    data sets B.B, A.A, B.B (twice), program PAY
    //   #phys-file B.B / A.A / B.B
    //   #program: PAY  with #log-file INFILE, OUTFILE
    //   step: program& PAY, stat::dd (log-file& OUTFILE, phys-file& A.A, phys-file& B.B)
    //   step: program& NOPE, stat::dd (log-file& INFILE)
    //   #job: K with #phys-file Z.Z
    //   step: stat::dd (phys-file& Z.Z, phys-file& MISSING)
    void SetUp() override
    {
        buildtest::CTreeBuilder b("C:\\jcl\\J");
        const int job = b.Node("#job:");
        b.Leaf("J", b.Node("name=!", job));
        for (const char* ds : {"B.B", "A.A", "B.B"})
            b.Leaf(ds, b.Node("name=!", b.Node("#phys-file", job)));
        const int program = b.Node("#program:", job);
        b.Leaf("PAY", b.Node("name=!", program));
        for (const char* file : {"INFILE", "OUTFILE"})
            b.Leaf(file, b.Node("name=!", b.Node("#log-file", program)));
        const int step1 = b.Node("step:", job);
        b.Leaf("PAY", b.Node("program&", step1));
        const int dd1 = b.Node("stat::dd", step1);
        b.Leaf("OUTFILE", b.Node("log-file&", dd1));
        b.Leaf("A.A", b.Node("phys-file&", dd1));
        b.Leaf("B.B", b.Node("phys-file&", dd1));
        const int step2 = b.Node("step:", job);
        b.Leaf("NOPE", b.Node("program&", step2));
        b.Leaf("INFILE", b.Node("log-file&", b.Node("stat::dd", step2)));
        const int other = b.Node("#job:", job);
        b.Leaf("K", b.Node("name=!", other));
        b.Leaf("Z.Z", b.Node("name=!", b.Node("#phys-file", other)));
        b.Leaf("OUTFILE", b.Node("name=!", b.Node("#variable", job)));
        const int dd3 = b.Node("stat::dd", b.Node("step:", job));
        b.Leaf("Z.Z", b.Node("phys-file&", dd3));
        b.Leaf("MISSING", b.Node("phys-file&", dd3));
        b.Finish();
        model.CreateFromParser(b.tree, 0, CStdString("C:\\jcl\\J"), false);
        view.reset(model.BuildLinkerView());
        ASSERT_NE(view, nullptr);
    }
    // The node of the n-th object (0-based) with the symbol and, for a
    // non-empty text, the value.
    int NodeOf(int symbol, const char* value, int n = 0)
    {
        for (int id : model.GetSymbolTable().GetUsers(symbol))
            if (*value == '\0' || model.GetValueText(id) == value)
                if (n-- == 0)
                    return view->FindNodeByObject(id, -1);
        return -2;
    }
    int Resolve(CJclLinker& linker, int node)
    {
        const int decl = linker.FindDeclaration(node, view->FindScopeNode(view->GetNodeConst(node).idNodeBase), false);
        if (decl >= 0)
            view->GetNode(node).SetDeclaration(view->GetNode(decl));
        return decl;
    }

    CJclModel model;
    std::unique_ptr<CTorvaLinkerView> view;
};

TEST_F(JclLinking, LinkableKindsAndAlias)
{
    CJclLinker linker;
    CStdString::CStringArray texts;
    linker.GetLinkSymbols(texts);
    ASSERT_EQ(texts.GetSize(), 5);
    const char* expected[] = {"job", "log-file", "phys-file", "program", "variable"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(texts[i].Str(), expected[i]);
    linker.PrepareGlobal(model.GetSymbolTable());
    EXPECT_EQ(linker.GetListedSymbol(JCL_LINK_PHYS_FILE), JCL_SYM_PHYS_FILE);
    EXPECT_EQ(linker.GetListedSymbol(JCL_LINK_PROGRAM), JCL_SYM_PROGRAM);
    // Where the base linker compares nodes, a logical-file reference also
    // matches a variable of the same name, not the other way round.
    linker.SetLinkerView(view.get());
    linker.InitMarks(view->GetNodeCount());
    const int variable = NodeOf(model.GetSymbolTable().FindSymbol("variable", ""), "OUTFILE");
    const int logRef = NodeOf(JCL_SYM_LOG_FILE, "OUTFILE", 1);
    const int logDecl = NodeOf(JCL_SYM_LOG_FILE, "OUTFILE", 0);
    EXPECT_TRUE(linker.NodesMatch(variable, logRef));
    EXPECT_TRUE(linker.NodesMatch(logDecl, logRef));
    EXPECT_FALSE(linker.NodesMatch(NodeOf(JCL_SYM_PHYS_FILE, "A.A", 0), logRef));
    CTorvaLinker plain; // without the alias
    plain.SetLinkerView(view.get());
    plain.InitMarks(view->GetNodeCount());
    EXPECT_FALSE(plain.NodesMatch(variable, logRef));
}

TEST_F(JclLinking, DataSetsProgramsAndLogicalFiles)
{
    for (int kind = 0; kind < 2; ++kind)
    {
        SCOPED_TRACE(kind == 0 ? "JCL" : "BMS");
        std::unique_ptr<CJclLinker> linker(kind == 0 ? new CJclLinker() : new CBmsLinker());
        std::unique_ptr<CTorvaLinkerView> fresh(model.BuildLinkerView());
        view.swap(fresh);
        linker->PrepareGlobal(model.GetSymbolTable());
        linker->SetLinkerView(view.get());
        linker->InitMarks(view->GetNodeCount());

        // Data sets: under the first job only; duplicates give one of them.
        EXPECT_EQ(Resolve(*linker, NodeOf(JCL_SYM_PHYS_FILE, "A.A", 1)), NodeOf(JCL_SYM_PHYS_FILE, "A.A", 0));
        const int dup = Resolve(*linker, NodeOf(JCL_SYM_PHYS_FILE, "B.B", 2));
        EXPECT_TRUE(dup == NodeOf(JCL_SYM_PHYS_FILE, "B.B", 0) || dup == NodeOf(JCL_SYM_PHYS_FILE, "B.B", 1)) << dup;
        EXPECT_EQ(Resolve(*linker, NodeOf(JCL_SYM_PHYS_FILE, "Z.Z", 1)), -1);
        EXPECT_EQ(Resolve(*linker, NodeOf(JCL_SYM_PHYS_FILE, "MISSING")), -1);
        EXPECT_EQ(linker->GetDataSetNodes().GetSize(), 3);

        // The logical file of a step whose program is not linked yet stays
        // unresolved; once the program is linked, its files are found.
        const int outFile = NodeOf(JCL_SYM_LOG_FILE, "OUTFILE", 1);
        EXPECT_EQ(Resolve(*linker, outFile), -1);
        EXPECT_EQ(Resolve(*linker, NodeOf(JCL_SYM_PROGRAM, "PAY", 1)), NodeOf(JCL_SYM_PROGRAM, "PAY", 0));
        EXPECT_EQ(Resolve(*linker, outFile), NodeOf(JCL_SYM_LOG_FILE, "OUTFILE", 0));
        EXPECT_EQ(Resolve(*linker, NodeOf(JCL_SYM_PROGRAM, "NOPE")), -1);
        EXPECT_EQ(Resolve(*linker, NodeOf(JCL_SYM_LOG_FILE, "INFILE", 1)), -1);
    }
}

TEST_F(JclLinking, WithoutProgramDeclarationsEveryLookupGathersAnew)
{
    buildtest::CTreeBuilder b("C:\\jcl\\J2");
    const int job = b.Node("#job:");
    b.Leaf("J2", b.Node("name=!", job));
    b.Leaf("PAY", b.Node("program&", b.Node("step:", job)));
    b.Finish();
    CJclModel jcl;
    jcl.CreateFromParser(b.tree, 0, CStdString("C:\\jcl\\J2"), false);
    std::unique_ptr<CTorvaLinkerView> v(jcl.BuildLinkerView());
    CJclLinker linker;
    linker.PrepareGlobal(jcl.GetSymbolTable());
    linker.SetLinkerView(v.get());
    linker.InitMarks(v->GetNodeCount());
    const int ref = v->FindNodeByObject(jcl.GetSymbolTable().GetUsers(JCL_SYM_PROGRAM)[0], -1);
    EXPECT_EQ(linker.FindDeclaration(ref, 0, false), -1);
    EXPECT_EQ(linker.FindDeclaration(ref, 0, false), -1);
    EXPECT_EQ(linker.GetProgramNodes().GetSize(), 0);
    // No data-set declaration at all: the table is built once, empty.
    EXPECT_FALSE(linker.IsDataSetTableBuilt());
}

} // namespace
