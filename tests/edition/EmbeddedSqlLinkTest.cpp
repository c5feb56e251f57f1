// Embedded SQL across models: a COBOL program's EXEC SQL names a table that
// the DDL of an SQL model declares; the workspace's linking pass joins the
// two, with the client's own languages and shipped grammars.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>

#include "edition/PrjVelderMigrix.h"
#include "languages/cobol/CobolParser.h"
#include "languages/sql/SqlGrammar.h"
#include "model/hyper/TorvaLanguage.h"
#include "model/lang/LangHyperModel.h"
#include "tests/common/FileTestUtil.h"

namespace {

const char* const kDdl = "CREATE TABLE C.T\n"
                         "      (K CHAR(4) NOT NULL,\n"
                         "       A CHAR(8));\n";

std::string Program(const std::string& workingStorage, const std::string& from)
{
    return " IDENTIFICATION DIVISION.\n PROGRAM-ID. P.\n DATA DIVISION.\n WORKING-STORAGE SECTION.\n" + workingStorage +
           " 01 WS-A PIC X(8).\n 01 WS-K PIC X(4).\n PROCEDURE DIVISION.\n P1.\n"
           " EXEC SQL SELECT A INTO :WS-A FROM " +
           from + " WHERE K = :WS-K END-EXEC.\n";
}

// Where a reference of the model with the symbol and value points: "model
// id:object id", "" when unlinked, "none" when there is no such reference.
std::string Target(const CTorvaModel& model, const char* symbol, const char* value)
{
    const int sym = model.GetSymbolTable().FindSymbol(CStdString(symbol), CStdString());
    if (sym < 0)
        return "none";
    for (int id : model.GetSymbolTable().GetUsers(sym))
    {
        const CTorvaObject& o = model.GetObjectConst(id);
        if (!o.IsReference() || model.GetValueText(id) != value)
            continue;
        if (!o.HasUplink())
            return "";
        return std::to_string(o.GetUplink().GetModelId()) + ":" + std::to_string(o.GetUplink().GetObjectId());
    }
    return "none";
}

// The declaration of the model with the symbol and value, as "model id:object id".
std::string Declaration(int modelId, const CTorvaModel& model, const char* symbol, const char* value)
{
    const int sym = model.GetSymbolTable().FindSymbol(CStdString(symbol), CStdString());
    for (int id : model.GetSymbolTable().GetUsers(sym))
        if (model.IsDeclaration(id) && model.GetValueText(id) == value)
            return std::to_string(modelId) + ":" + std::to_string(id);
    return "none";
}

struct SLinked
{
    std::string table, column, sqlTable, sqlColumn, ownTable;
};

// Builds the SQL model of the DDL and the COBOL model of the program as the
// model job does, registers both in a workspace, links it and reads the
// targets back from the saved models.
SLinked LinkProgramAndDdl(const std::string& program)
{
    SLinked out;
    migrix_test::TempDir dir;
    CPrjVelderMigrix project;
    CTorvaLanguageMgr& languages = project.GetLanguageMgr();
    const int cobol = languages.FindIndexById(TORVA_LANGUAGE_COBOL);
    const int sql = languages.FindIndexById(TORVA_LANGUAGE_SQL);

    CLangHyperModel workspace;
    workspace.InitWorkspace(CStdPath(CStdString((dir.Path() + "/").c_str()), true));
    workspace.SetLanguageMgr(languages);

    CSqlGrammar grammar;
    EXPECT_TRUE(grammar.Load(CStdString(KIV_GRAMMARS_DIR))) << grammar.GetMessage().Str();
    CRumaParseTree ddlTree;
    CStdArray<CSqlParseError> errors;
    EXPECT_TRUE(grammar.Parse(CStdString(kDdl), CStdString("C.sql"), ddlTree, errors));
    CTorvaModel* pSql = languages.GetLanguage(sql)->CreateModel();
    migrix_test::WriteBytes(dir / "C.sql", kDdl);
    pSql->CreateFromParser(ddlTree, sql, dir.File("C.sql"), true);
    pSql->OnModelCreated(languages);
    const int sqlId = workspace.AddModel(*pSql, CStdPath(dir.File("C.sql")));
    languages.GetLanguage(sql)->DeleteModel(pSql);

    CCobolParser parser;
    EXPECT_TRUE(parser.Init(CStdString(KIV_GRAMMARS_DIR), CStdArray<CStdString>())) << parser.GetMessage();
    CRumaParseTree tree;
    SCobolSyntaxError error;
    EXPECT_TRUE(parser.ParseText(CStdString(program.c_str()), "P", tree, error)) << error.Format();
    CTorvaModel* pCobol = languages.GetLanguage(cobol)->CreateModel();
    migrix_test::WriteBytes(dir / "P.cbl", program);
    pCobol->CreateFromParser(tree, cobol, dir.File("P.cbl"), true);
    pCobol->OnModelCreated(languages);
    const int cobolId = workspace.AddModel(*pCobol, CStdPath(dir.File("P.cbl")));
    languages.GetLanguage(cobol)->DeleteModel(pCobol);
    for (int id : {sqlId, cobolId})
    {
        EXPECT_TRUE(workspace.SaveModel(id)) << workspace.GetLastError().Str();
        EXPECT_TRUE(workspace.UnloadModel(id));
    }

    EXPECT_EQ(workspace.LinkAll(), CTorvaHyperModel::ELinkResult::Done);
    const CTorvaModel& ddl = workspace.GetModel(sqlId);
    out.sqlTable = Declaration(sqlId, ddl, "table", "T");
    out.sqlColumn = Declaration(sqlId, ddl, "field", "A");
    const CTorvaModel& linked = workspace.GetModel(cobolId);
    out.table = Target(linked, "table", "T");
    // A linked reference takes the symbol of its declaration.
    out.column = Target(linked, "field", "A");
    out.ownTable = Declaration(cobolId, linked, "table", "T");
    return out;
}

// Every file below the folder, by its relative path.
std::map<std::string, std::string> FilesBelow(const std::filesystem::path& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
    {
        if (entry.is_regular_file())
            files[entry.path().lexically_relative(dir).string()] = migrix_test::ReadBytes(entry.path());
    }
    return files;
}

// A DDL and four programs that select from its table into their own data,
// move it on and call each other, modelled as the model job does into a
// workspace in the folder; all but the first program are handed over to
// the linking pass (the first is written and read back) where the pass's
// budget of objects held takes them. The third program is written in lower
// case, so its declarations take their source case back when linked. The
// pass runs with the threads ahead and the budget given (-1: the default);
// the files it leaves are returned.
std::map<std::string, std::string> LinkPortfolio(const std::filesystem::path& dir, int aheadThreads,
                                                 long long holdObjects = -1, int passes = 1)
{
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto file = [&dir](const std::string& name) { return CStdString((dir / name).string()); };
    CPrjVelderMigrix project;
    CTorvaLanguageMgr& languages = project.GetLanguageMgr();
    const int cobol = languages.FindIndexById(TORVA_LANGUAGE_COBOL);
    const int sql = languages.FindIndexById(TORVA_LANGUAGE_SQL);
    CLangHyperModel workspace;
    workspace.InitWorkspace(CStdPath(CStdString((dir.string() + "/").c_str()), true));
    workspace.SetLanguageMgr(languages);
    workspace.SetHandOverToLink(true);
    workspace.SetLinkAheadThreads(aheadThreads);
    if (holdObjects >= 0)
        workspace.SetLinkHoldObjects(holdObjects);
    const auto add = [&](CTorvaModel* pModel, int language, const std::string& name, bool bHandOver) {
        pModel->OnModelCreated(languages);
        if (CLangModel* pLang = dynamic_cast<CLangModel*>(pModel))
            pLang->UpdateViews();
        const int id = workspace.AddModel(*pModel, CStdPath(file(name)));
        languages.GetLanguage(language)->DeleteModel(pModel);
        if (bHandOver && workspace.HandOverModel(id))
            return;
        EXPECT_TRUE(holdObjects >= 0 || !bHandOver) << name << " is not handed over";
        {
        }
        EXPECT_TRUE(workspace.SaveModel(id)) << workspace.GetLastError().Str();
        EXPECT_TRUE(workspace.UnloadModel(id));
    };

    CSqlGrammar grammar;
    EXPECT_TRUE(grammar.Load(CStdString(KIV_GRAMMARS_DIR))) << grammar.GetMessage().Str();
    CRumaParseTree ddlTree;
    CStdArray<CSqlParseError> errors;
    EXPECT_TRUE(grammar.Parse(CStdString(kDdl), CStdString("C.sql"), ddlTree, errors));
    migrix_test::WriteBytes(dir / "C.sql", kDdl);
    CTorvaModel* pSql = languages.GetLanguage(sql)->CreateModel();
    pSql->CreateFromParser(ddlTree, sql, file("C.sql"), true);
    add(pSql, sql, "C.sql", true);

    CCobolParser parser;
    EXPECT_TRUE(parser.Init(CStdString(KIV_GRAMMARS_DIR), CStdArray<CStdString>())) << parser.GetMessage();
    constexpr int kPrograms = 4;
    for (int k = 0; k < kPrograms; ++k)
    {
        const std::string name = "P" + std::to_string(k);
        const std::string callee = "P" + std::to_string((k + 1) % kPrograms);
        std::string body = " DATA DIVISION.\n WORKING-STORAGE SECTION.\n"
                           " 01 WS-REC.\n 05 WS-A PIC X(8).\n 05 WS-N PIC 9(4) OCCURS 3.\n"
                           " 01 WS-B REDEFINES WS-REC PIC X(20).\n 01 WS-K PIC X(4).\n"
                           " PROCEDURE DIVISION.\n P1.\n"
                           " EXEC SQL SELECT A INTO :WS-A FROM C.T WHERE K = :WS-K END-EXEC.\n"
                           " MOVE WS-A TO WS-K.\n ADD 1 TO WS-N (1).\n";
        if (k == 2)
            std::transform(body.begin(), body.end(), body.begin(), [](unsigned char c) { return std::tolower(c); });
        const std::string text =
            " IDENTIFICATION DIVISION.\n PROGRAM-ID. " + name + ".\n" + body + " CALL '" + callee + "' USING WS-REC.\n";
        CRumaParseTree tree;
        SCobolSyntaxError error;
        EXPECT_TRUE(parser.ParseText(CStdString(text.c_str()), name.c_str(), tree, error)) << error.Format();
        migrix_test::WriteBytes(dir / (name + ".cbl"), text);
        CTorvaModel* pCobol = languages.GetLanguage(cobol)->CreateModel();
        pCobol->CreateFromParser(tree, cobol, file(name + ".cbl"), true);
        add(pCobol, cobol, name + ".cbl", k != 0);
    }
    for (int pass = 0; pass < passes; ++pass)
        EXPECT_EQ(workspace.LinkAll(), CTorvaHyperModel::ELinkResult::Done);
    EXPECT_EQ(workspace.GetHandedOverCount(), 0);
    // The pass laid out the programs' data: the stored carriers have their
    // addresses.
    const CLangModel& linked = workspace.GetModel(workspace.GetModelCount() - 1);
    int placed = 0;
    for (int c = 1; c < linked.GetDataView().GetCarrierCount(); ++c)
        placed += linked.GetDataView().GetCarrierConst(c).iAddrAbs != -1 ? 1 : 0;
    EXPECT_EQ(placed, linked.GetDataView().GetCarrierCount() - 1);
    workspace.UnloadAll();
    return FilesBelow(dir);
}

} // namespace

// The linking pass builds the models' own linker views and data layouts on
// threads ahead of its walks, and releases the models beyond its budget
// between its walks unwritten, to apply their link steps again when it
// reads them back: every file it writes is the same bytes as when it does
// everything on its own thread and holds every model.
TEST(EmbeddedSqlLink, WorkAheadOfTheLinkingPassWritesTheSameFiles)
{
    migrix_test::TempDir temp;
    const std::filesystem::path dir = temp / "run";
    const std::map<std::string, std::string> alone = LinkPortfolio(dir, 0);
    EXPECT_EQ(alone.size(), 11u); // five sources, five models, the workspace
    // Held: none, or about two models' worth.
    for (const auto& [threads, hold] : {std::pair{1, -1LL}, {3, -1LL}, {0, 0LL}, {3, 0LL}, {0, 400LL}})
    {
        const std::map<std::string, std::string> ahead = LinkPortfolio(dir, threads, hold);
        ASSERT_EQ(ahead.size(), alone.size()) << threads;
        for (const auto& [name, bytes] : alone)
            EXPECT_TRUE(ahead.count(name) != 0 && ahead.at(name) == bytes)
                << name << ", " << threads << " ahead, holding " << hold;
    }
    // Linked again, as a second run of the link job does: the same files
    // whether the pass holds its models or reads them back.
    const std::map<std::string, std::string> again = LinkPortfolio(dir, 0, -1, 2);
    const std::map<std::string, std::string> againUnheld = LinkPortfolio(dir, 3, 0, 2);
    ASSERT_EQ(againUnheld.size(), again.size());
    for (const auto& [name, bytes] : again)
        EXPECT_TRUE(againUnheld.count(name) != 0 && againUnheld.at(name) == bytes) << name << ", linked twice";
}

TEST(EmbeddedSqlLink, ATableUsedInEmbeddedSqlLinksToTheTableOfTheDdl)
{
    // Qualified by its creator, and without one (found among the tables of
    // every database of the DDL).
    for (const char* from : {"C.T", "T"})
    {
        const SLinked r = LinkProgramAndDdl(Program("", from));
        EXPECT_NE(r.sqlTable, "none") << from;
        EXPECT_EQ(r.table, r.sqlTable) << from;
        // The selected column is the table's column.
        EXPECT_EQ(r.column, r.sqlColumn) << from;
        EXPECT_EQ(r.ownTable, "none") << from;
    }
}

TEST(EmbeddedSqlLink, AProgramThatDeclaresTheTableUsesItsOwnDeclaration)
{
    // EXEC SQL DECLARE TABLE (a DCLGEN member) declares the table in the
    // program: its embedded SQL finds that declaration first.
    const SLinked r =
        LinkProgramAndDdl(Program(" EXEC SQL DECLARE C.T TABLE (K CHAR(4) NOT NULL, A CHAR(8)) END-EXEC.\n", "C.T"));
    EXPECT_NE(r.ownTable, "none");
    EXPECT_EQ(r.table, r.ownTable);
    EXPECT_NE(r.table, r.sqlTable);
}
