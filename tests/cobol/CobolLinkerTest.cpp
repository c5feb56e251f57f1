// The COBOL linker: qualified data references on the model, and the rules
// that steer the generic pass for procedure and program names.
#include "CobolModelTestUtil.h"

#include "languages/cobol/CobolLinker.h"
#include "model/kernel/TorvaLinkerView.h"

#include <string>

using cobol_test::BuildModel;
using cobol_test::Find;
using cobol_test::Nth;
using M = CCobolModel;

namespace {

// Every item is written at the same indentation, so groups are nested by their level numbers and
// not by the text layout. Lines passed as extra need at least 10 blanks to fall inside the item.
std::string Item(const char* level, const char* name, const std::string& extra = "")
{
    return std::string("        #variable\n          name=! ") + name + "\n          level= " + level + "\n" + extra;
}

// Storage entries and statements are both expected at 8 blanks, which puts them under the
// working-storage section and the paragraph MAIN.
std::string Program(const std::string& storage, const std::string& statements)
{
    return "source\n  #program:\n    name=! PROG1\n    division::data\n      section::working-storage\n" + storage +
           "    division::procedure:\n      #paragraph:\n        name=! MAIN\n" + statements;
}

// MOVE <operand> TO Z, the operand written at 12 blanks.
std::string MoveFrom(const std::string& operand)
{
    return "        stat::move\n          from\n" + operand + "          to\n            variable& Z\n";
}

// The data name is child 0 of the access node and the qualifier is child 1, the order of A OF G1.
// The tests below fetch both by these indexes.
std::string Qualified(const char* name, const char* qualifier)
{
    return std::string("            op::access&>\n              variable& ") + name + "\n              variable& " +
           qualifier + "\n";
}

// The declaration the MOVE's source reference is linked to, as the name of
// its parent item and its own name ("-" when unlinked).
std::string SourceTarget(const M& model)
{
    // Starts at the first MOVE and looks only under its FROM part, so the link of the target Z
    // cannot affect the result.
    const int from = model.FindChildBySymbol(Nth(model, M::SYM_STAT_MOVE), M::SYM_FROM);
    const int ref = model.GetFirstReferencedObject(from);
    const int target = model.GetLinkedObject(ref);
    if (target == -1)
        return "-";
    // The prefix is added only when the parent is itself a declaration: an A at level 05 in G1
    // gives G1.A, while an A at level 01 gives plain A.
    const int parent = model.GetParent(target);
    return (model.IsDeclaration(parent) ? model.GetValueText(parent).Str() + "." : std::string()) +
           model.GetValueText(target).Str();
}

} // namespace

TEST(CobolLinker, QualifiedAndUnqualifiedDataNames)
{
    // The levels give G1 holding A, then G2 holding H, which holds a second A, then Z on its own.
    // Each 01 closes the group before it.
    const std::string twoGroups =
        Item("01", "G1") + Item("05", "A") + Item("01", "G2") + Item("05", "H") + Item("10", "A") + Item("01", "Z");
    struct SCase
    {
        const char* what;
        std::string storage;
        std::string operand;
        const char* expected;
    };
    // A qualifier need not be the direct parent: A OF G2 reaches the A inside H, and the result
    // shows the parent H. An unknown qualifier leaves the name unlinked instead of falling back to
    // some A. Among unqualified duplicates, the one at 05 is expected to win over one at 10 as
    // well as over one at 01, while two at 01 link to neither.
    const SCase cases[] = {
        {"one A", Item("01", "A") + Item("01", "Z"), "            variable& A\n", "A"},
        {"A OF G1", twoGroups, Qualified("A", "G1"), "G1.A"},
        {"A OF G2 through H", twoGroups, Qualified("A", "G2"), "H.A"},
        {"A OF G3: no such group", twoGroups, Qualified("A", "G3"), "-"},
        {"A at 05 and at 10", twoGroups, "            variable& A\n", "G1.A"},
        {"A at 01 and at 05", Item("01", "A") + Item("01", "G") + Item("05", "A") + Item("01", "Z"),
         "            variable& A\n", "G.A"},
        {"A twice at 01", Item("01", "A") + Item("01", "A") + Item("01", "Z"), "            variable& A\n", "-"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto model = BuildModel(Program(c.storage, MoveFrom(c.operand)));
        EXPECT_EQ(c.expected, SourceTarget(*model));
    }
}

TEST(CobolLinker, QualificationNodesAndQualifiersLinkToo)
{
    // Both groups hold an A at level 05, so only the qualifier can decide between them.
    auto model =
        BuildModel(Program(Item("01", "G1") + Item("05", "A") + Item("01", "G2") + Item("05", "A") + Item("01", "Z"),
                           MoveFrom(Qualified("A", "G1"))));
    const M& m = *model;
    const int access =
        m.FindChildBySymbol(m.FindChildBySymbol(Nth(m, M::SYM_STAT_MOVE), M::SYM_FROM), M::SYM_OP_ACCESS);
    const int a = m.GetChild(access, 0);
    const int g1 = m.GetChild(access, 1);
    const int declA = m.GetLinkedObject(a);
    // Stops here when A is unlinked; otherwise the comparison with the access node below could
    // succeed merely because both are -1.
    ASSERT_NE(-1, declA);
    EXPECT_EQ(Find(m, M::SYM_VARIABLE, "G1"), m.GetParent(declA));
    EXPECT_EQ(declA, m.GetLinkedObject(access)) << "the qualification node";
    EXPECT_EQ(Find(m, M::SYM_VARIABLE, "G1"), m.GetLinkedObject(g1)) << "the qualifier";
    EXPECT_NE(-1,
              m.GetLinkedObject(m.GetFirstReferencedObject(m.FindChildBySymbol(Nth(m, M::SYM_STAT_MOVE), M::SYM_TO))));
}

TEST(CobolLinker, FileRecordsConditionNamesAndDependingOn)
{
    // Both files have a record called REC, and each record is written as a sibling after its file
    // entry, not inside it. N is declared outside G, whose table T depends on it.
    const std::string text = "source\n  #program:\n    name=! P\n    division::data\n      section::file\n"
                             "        #file\n          name=! INFILE\n" +
                             Item("01", "REC") + "        #file\n          name=! OUTFILE\n" + Item("01", "REC") +
                             "      section::working-storage\n" + Item("01", "N") + Item("01", "G") +
                             Item("05", "T",
                                  "          expr::occurs\n            expr::interval\n              lit::integer\n"
                                  "                integer= 1\n              lit::integer\n                integer= 9\n"
                                  "            depending\n              variable& N\n") +
                             Item("01", "N2") + Item("88", "N2-OK") + Item("01", "Z") +
                             "    division::procedure:\n      #paragraph:\n        name=! MAIN\n" +
                             MoveFrom(Qualified("REC", "OUTFILE")) + "        stat::if\n          variable& N2-OK\n" +
                             "        stat::read\n          file& INFILE\n";
    auto model = BuildModel(text);
    const M& m = *model;
    // Index 1 picks the second REC, the one after OUTFILE. Linking to the first would mean the
    // qualifier had been ignored.
    EXPECT_EQ(
        Find(m, M::SYM_VARIABLE, "REC", 1),
        m.GetLinkedObject(m.GetChild(
            m.FindChildBySymbol(m.FindChildBySymbol(Nth(m, M::SYM_STAT_MOVE), M::SYM_FROM), M::SYM_OP_ACCESS), 0)))
        << "REC OF OUTFILE through the FD before the record";
    // The reference to N sits inside T, which sits inside G. If those surrounding entries counted
    // as qualifiers, N would be sought within G and not be found, as it is a separate 01 item.
    const int depending = Nth(m, M::SYM_DEPENDING);
    EXPECT_EQ(Find(m, M::SYM_VARIABLE, "N"), m.GetLinkedObject(m.GetFirstChild(depending)))
        << "no qualifiers from the entries around OCCURS DEPENDING ON";
    // The IF operand is written as a variable reference, and N2-OK as a variable at level 88. The
    // declaration is found under the condition-name symbol, and linking changes the reference to
    // match.
    const int condition = m.GetFirstChild(Nth(m, M::SYM_STAT_IF));
    EXPECT_EQ(Find(m, M::SYM_SYMB_COND, "N2-OK"), m.GetLinkedObject(condition));
    EXPECT_EQ(M::SYM_SYMB_COND, m.GetSymbolId(condition)) << "the reference takes the declaration's symbol";
    const int file = m.GetFirstChild(Nth(m, M::SYM_STAT_READ));
    EXPECT_EQ(Find(m, M::SYM_FILE, "INFILE"), m.GetLinkedObject(file));
}

TEST(CobolLinker, ProcedureAndProgramNamesByTheGenericPass)
{
    // MAIN in section S0 performs S1 and P2, which are both declared later, and P2 lies inside the
    // other section. The entry name keeps its quotes in both the declaration and the CALL, so the
    // two texts agree.
    const std::string text = R"(source
  #program:
    name=! PROG1
    division::procedure:
      #entry
        name=! 'E1'
      #section:
        name=! S0
        #paragraph:
          name=! MAIN
          stat::perform
            section& S1
          stat::perform
            paragraph& P2
          stat::call
            program& 'E1'
      #section:
        name=! S1
        #paragraph:
          name=! P2
          stat::exit
)";
    auto model = BuildModel(text);
    const M& m = *model;
    EXPECT_EQ(Find(m, M::SYM_SECTION, "S1"), m.GetLinkedObject(m.GetFirstChild(Nth(m, M::SYM_STAT_PERFORM, 0))));
    EXPECT_EQ(Find(m, M::SYM_PARAGRAPH, "P2"), m.GetLinkedObject(m.GetFirstChild(Nth(m, M::SYM_STAT_PERFORM, 1))))
        << "the search enters a section for a paragraph name";
    EXPECT_EQ(Nth(m, M::SYM_ENTRY), m.GetLinkedObject(m.GetFirstChild(Nth(m, M::SYM_STAT_CALL))))
        << "a program name finds an ENTRY";
}

TEST(CobolLinker, OnlyProgramNamesCrossLanguagesAndModels)
{
    // Drives the linker's two decisions directly on a hand-built view, without parsing any source.
    // The model is initialised only to supply the symbol table that PrepareGlobal takes.
    M model;
    model.Init(CStdString("C:\\src\\P.cbl"));
    CCobolLinker linker;
    linker.PrepareGlobal(model.GetSymbolTable());
    CTorvaLinkerView view;
    view.Init();
    // Every node gets value id 7 and parent 0, so the names always agree and the results depend
    // only on kind, scope, symbol, language and model.
    const auto node = [&](int kind, bool bScope, int symbol, int language, int idModel) {
        CTorvaObject o;
        o.SetKind(kind);
        o.SetDeclaration(kind == TORVA_KIND_DEFINITION);
        o.SetScope(bScope);
        o.SetSymbolId(symbol);
        o.SetValueId(7);
        o.SetLanguageId(language);
        o.SetModelId(idModel);
        return view.AddNode(0, o);
    };
    const int R = TORVA_KIND_REFERENCE, D = TORVA_KIND_DEFINITION;
    // Language 0 with model 1 stands for the COBOL side, and language 1 with model 2 for a program
    // in another language.
    const int programRef = node(R, false, M::SYM_PROGRAM, 0, 1);
    const int programSql = node(D, true, M::SYM_PROGRAM, 1, 2);
    const int paraRef = node(R, false, M::SYM_PARAGRAPH, 0, 1);
    const int paraSql = node(D, true, M::SYM_PARAGRAPH, 1, 2);
    const int paraCobol = node(D, true, M::SYM_PARAGRAPH, 0, 1);
    const int dataRef = node(R, false, M::SYM_VARIABLE, 0, 1);
    const int section = node(D, true, M::SYM_SECTION, 0, 1);
    const int item = node(D, false, M::SYM_VARIABLE, 0, 1);
    // The marks are sized from the node count, so this has to come after the last node is added.
    linker.InitMarks(view.GetNodeCount());
    linker.SetLinkerView(&view);

    // NodesMatch takes the declaration first and the reference second; CanSearchInto below takes
    // them the other way round.
    EXPECT_TRUE(linker.NodesMatch(programSql, programRef));
    // This pair and the next differ only in the declaration's language and model, which is what
    // turns the match into a mismatch.
    EXPECT_FALSE(linker.NodesMatch(paraSql, paraRef));
    EXPECT_TRUE(linker.NodesMatch(paraCobol, paraRef));

    EXPECT_TRUE(linker.CanSearchInto(paraRef, section)) << "paragraph names search sections";
    EXPECT_FALSE(linker.CanSearchInto(dataRef, section)) << "data names do not";
    // The item is not a scope, so the restriction on sections does not apply to it, although the
    // same data reference was refused just above.
    EXPECT_TRUE(linker.CanSearchInto(dataRef, item)) << "no scope";
    EXPECT_TRUE(linker.CanSearchInto(programRef, programSql)) << "programs across models";
    EXPECT_FALSE(linker.CanSearchInto(paraRef, paraSql)) << "nothing else across models";
    // The view is declared after the linker and so is destroyed first; detaching it keeps the
    // linker from holding a pointer to a dead object.
    linker.SetLinkerView(nullptr);
}
