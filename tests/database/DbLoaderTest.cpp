// The database loader's own pieces: the word index of the original
// sources, the registry that writes each source once, the mapping of tokens
// to original positions through an index map, the symbol rows and the hash
// multipliers.
#include "database/DbFieldPtrArray.h"
#include "database/DbLoader.h"
#include "database/SqlLoader.h"
#include "model/hyper/TorvaLanguage.h"
#include "model/lang/LangHyperModel.h"
#include "model/lang/LangLanguage.h"
#include "parser/RumaTokenStream.h"
#include "shell/core/KivRunTimeInfo.h"
#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A loader on an empty workspace writing into a temporary folder; the rows
// of a table once the loader is done.
class DbLoaderTest : public ::testing::Test
{
protected:
    migrix_test::TempDir temp{"migrix-dbloader-"};
    CLangHyperModel hyper;
    CDbLoader loader;

    void SetUp() override
    {
        CKivRunTimeInfo::GetShell().ResetShell();
        std::filesystem::create_directories(temp / "prod" / "out");
        hyper.InitWorkspace(Dir("prod/ws/"));
        loader.SetHyperModel(&hyper);
        loader.SetBaseDirectory(Dir("prod/"));
        loader.SetOutputDirectory(Dir("prod/out/"));
        CStdPath create = Dir("prod/out/"), indices = Dir("prod/out/");
        create.SetFileName("create.sql");
        indices.SetFileName("indices.sql");
        loader.SetScriptPaths(create, indices);
        ASSERT_TRUE(loader.Create());
    }
    void TearDown() override { CKivRunTimeInfo::GetShell().ResetShell(); }

    CStdPath Dir(const std::string& relative) const
    {
        return CStdPath(CStdString((temp.Path() + "/" + relative).c_str()), true);
    }
    CStdPath File(const std::string& relative, const std::string& text) const
    {
        EXPECT_TRUE(migrix_test::WriteBytes(temp / relative, text));
        return CStdPath(CStdString((temp.Path() + "/" + relative).c_str()));
    }
    // Every row of the table, its values joined by '|'.
    std::vector<std::string> Rows(int iTable)
    {
        CDbTable& table = loader.GetTable(iTable);
        table.Close();
        CDbFieldPtrArray rows;
        EXPECT_TRUE(table.ReadAllRows(rows)) << table.GetError().Str();
        std::vector<std::string> out;
        for (int r = 0; r < rows.GetRowCount(); ++r)
        {
            std::string line;
            for (int c = 0; c < table.GetColumnCount(); ++c)
            {
                const CDbField& field = rows.GetRow(r)[c];
                line += c > 0 ? "|" : "";
                line += field.IsText()                    ? std::string(field.GetString())
                        : field.GetType() == DBFIELD_BOOL ? std::to_string(field.GetBool() ? 1 : 0)
                                                          : std::to_string(field.GetInt());
            }
            out.push_back(line);
        }
        return out;
    }
};

std::vector<std::string> Words(const char* pszText)
{
    CStdArray<CStdString> words;
    CStdArray<int> offsets;
    CDbLoader::SplitWords(CStdString(pszText), words, offsets);
    std::vector<std::string> out;
    for (int i = 0; i < words.GetSize(); ++i)
        out.push_back(words[i].Str() + "@" + std::to_string(offsets[i]));
    return out;
}

} // namespace

TEST(DbLoaderWordsTest, EveryWordGetsItsLocationAlsoTheLastOneOfTheText)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(Words("MOVE A TO B.\n"), (V{"MOVE@0", "A@5", "TO@7", "B@10"}));
    // No separator after the last word: it is a word all the same.
    EXPECT_EQ(Words("END PROGRAM X1"), (V{"END@0", "PROGRAM@4", "X1@12"}));
    EXPECT_EQ(Words("X"), (V{"X@0"}));
    // '#' to '&', '@', '_', '`' and DEL are word characters; other
    // punctuation and bytes from 128 separate.
    EXPECT_EQ(Words("#$%&@_` a-b caf\xE9z (c)"), (V{"#$%&@_`@0", "a@8", "b@10", "caf@12", "z@16", "c@19"}));
    EXPECT_EQ(Words(""), V{});
    EXPECT_EQ(Words(" \n\t"), V{});
    // A word is cut to its first 80 characters.
    const V longWord = Words((std::string(100, 'W') + " x").c_str());
    ASSERT_EQ(longWord.size(), 2u);
    EXPECT_EQ(longWord[0], std::string(80, 'W') + "@0");
}

TEST(DbLoaderWordsTest, LinesAreTheLineFeedsOfTheTextWithoutTheTrailingOnes)
{
    const std::pair<const char*, int> cases[] = {{"", 1},       {"a", 1},       {"a\n", 1}, {"a\nb", 2},
                                                 {"a\nb\n", 2}, {"a\n\n\n", 1}, {"\n", 1},  {"a\n\nb\n", 3}};
    for (const auto& [pszText, nLines] : cases)
        EXPECT_EQ(CDbLoader::CountLines(CStdString(pszText)), nLines) << pszText;
}

TEST_F(DbLoaderTest, EachSourceIsRegisteredOnceWithItsWordsFoundWithoutRegardToCase)
{
    const CStdPath first = File("prod/1.1 - Sources/A.cbl", "MOVE A TO B.\n");
    const CStdPath second = File("prod/1.1.1 - Copy/B.cpy", "move " + std::string(100, 'x') + " a");
    EXPECT_EQ(loader.RegisterOrgSource(first, 0, 7, DB_ORG_MAIN_SOURCE), 0);
    EXPECT_EQ(loader.RegisterOrgSource(second, 0, 7, DB_ORG_INCLUDE), 1);
    // A second registration, whoever asks, writes nothing.
    EXPECT_EQ(loader.RegisterOrgSource(first, 0, 9, DB_ORG_MAIN_SOURCE), 0);
    EXPECT_EQ(loader.RegisterUnusedCopybook(second, 0), 1);
    // A file that cannot be read registers without rows.
    EXPECT_EQ(loader.RegisterOrgSource(Dir("prod/none.cpy"), 0, 7, DB_ORG_INCLUDE), -1);
    loader.WriteWords();

    EXPECT_EQ(Rows(DBT_ORG_SOURCES),
              (std::vector<std::string>{"0|7|A.cbl|A.cbl|MOVE A TO B.\n|1|0|1",
                                        "1|7|B.cpy|B.cpy|move " + std::string(100, 'x') + " a|2|0|1"}));
    // The lower-case move of the copybook is the word of MOVE, which keeps
    // the form registered first; a long word is kept to 80 characters.
    EXPECT_EQ(Rows(DBT_WORDS), (std::vector<std::string>{"0|MOVE", "1|A", "2|TO", "3|B", "4|" + std::string(80, 'x')}));
    EXPECT_EQ(Rows(DBT_WORD_LOCATION), (std::vector<std::string>{"0|0|0|0|-1", "1|1|0|5|0", "2|2|0|7|1", "3|3|0|10|2",
                                                                 "4|0|1|0|-1", "5|4|1|5|4", "6|1|1|106|5"}));
    loader.Abandon();
}

// The state a dump has built saves and loads whole: a fresh loader that
// loads it has the settings, the paths and the registry of original
// sources with their words, and saves the same bytes again; a file cut
// short is refused.
TEST_F(DbLoaderTest, TheStateOfADumpSavesAndLoadsBackWhole)
{
    const CStdPath source = File("prod/1.1 - Sources/A.cbl", "MOVE A TO B.\n");
    ASSERT_EQ(loader.RegisterOrgSource(source, 0, 7, DB_ORG_MAIN_SOURCE), 0);
    loader.SetDuplication(false);
    const std::string saved = (temp / "Loader.dump").string();
    CStdSerializer out;
    ASSERT_TRUE(out.Save(loader, saved.c_str())) << out.GetError().Str();

    CLangHyperModel otherHyper;
    CDbLoader other;
    other.SetHyperModel(&otherHyper);
    CStdSerializer in;
    ASSERT_TRUE(in.Load(other, saved.c_str())) << in.GetError().Str();
    EXPECT_FALSE(other.IsDuplication());
    EXPECT_EQ(other.GetBaseDirectory().GetPath(), Dir("prod/").GetPath());
    EXPECT_EQ(other.GetOutputDirectory().GetPath(), Dir("prod/out/").GetPath());
    EXPECT_EQ(other.GetOrgSourcePath(0), loader.GetOrgSourcePath(0));
    EXPECT_FALSE(other.GetOrgSourcePath(0).IsEmpty());
    const std::string again = (temp / "Again.dump").string();
    CStdSerializer out2;
    ASSERT_TRUE(out2.Save(other, again.c_str()));
    const std::string bytes = migrix_test::ReadBytes(saved);
    EXPECT_EQ(migrix_test::ReadBytes(again), bytes);
    // The registry goes on where it stood: the source is known, its words
    // are found without regard to case.
    ASSERT_TRUE(other.Create());
    EXPECT_EQ(other.RegisterOrgSource(source, 0, 9, DB_ORG_MAIN_SOURCE), 0);

    ASSERT_TRUE(migrix_test::WriteBytes(temp / "Cut.dump", bytes.substr(0, bytes.size() - 3)));
    CDbLoader cut;
    CStdSerializer cutIn;
    EXPECT_FALSE(cutIn.Load(cut, (temp / "Cut.dump").string().c_str()));
    other.Abandon();
    loader.Abandon();
}

TEST_F(DbLoaderTest, ASymbolNameLongerThanItsColumnIsCutAndNoted)
{
    const std::string longName(60, 'n');
    hyper.GetSymbolTable().FindOrAddSymbol(CStdString("stat"), CStdString("move"));
    hyper.GetSymbolTable().FindOrAddSymbol(CStdString(longName.c_str()), CStdString(std::string(51, 's').c_str()));
    hyper.GetSymbolTable().FindOrAddSymbol(CStdString(std::string(50, 'e').c_str()), CStdString());
    loader.WriteSymbols();
    EXPECT_EQ(
        Rows(DBT_SYMBOLS),
        (std::vector<std::string>{"0|stat|move|0|0", "1|" + std::string(50, 'n') + "|" + std::string(50, 's') + "|0|0",
                                  "2|" + std::string(50, 'e') + "||0|0"}));
    CStdRunTimeMessageArray messages;
    CKivRunTimeInfo::GetShell().GetMessages(0, messages, false);
    int nWarnings = 0;
    for (const CStdRunTimeMessage& message : messages)
        nWarnings += message.GetLevel() == STDMSG_WARNING && message.GetText().Find("cut to") >= 0 ? 1 : 0;
    EXPECT_EQ(nWarnings, 2);
    loader.Abandon();
}

TEST(DbLoaderHashTest, TheMultipliersAreTheFiftyPrimesAboveTen)
{
    const CStdArray<int>& primes = CDbLoader::GetHashMultipliers();
    ASSERT_EQ(primes.GetSize(), 50);
    EXPECT_EQ(primes[0], 11);
    EXPECT_EQ(primes[1], 13);
    EXPECT_EQ(primes[49], 251);
}

// ---- tokens to original positions ---------------------------------------------------------------

namespace {

CRumaTokElm Token(int offset, int length)
{
    CRumaTokElm token;
    token.idToken = 0;
    token.iOffset = offset;
    token.nLength = length;
    return token;
}

std::vector<std::string> Positions(CQuarnIndexMap& map, std::initializer_list<std::pair<int, int>> tokens)
{
    CRumaTokenStream stream;
    for (const auto& [offset, length] : tokens)
        stream.Add(Token(offset, length));
    CStdArray<CDbOrgSource> positions;
    CDbLoader::MapTokenPositions(stream, map, positions);
    std::vector<std::string> out;
    for (const CDbOrgSource& p : positions)
    {
        const std::string source = p.iSource < 0 ? "-" : map.GetResourcePath(p.iSource).GetPath().Str();
        out.push_back(source + ":" + std::to_string(p.iIndex) + "+" + std::to_string(p.nLength));
    }
    return out;
}

} // namespace

TEST(DbLoaderTokenTest, WithoutIndexMapEveryTokenStaysWhereItIs)
{
    CQuarnIndexMap none;
    CRumaTokenStream stream;
    stream.Add(Token(0, 4));
    stream.Add(Token(7, 2));
    CStdArray<CDbOrgSource> positions;
    CDbLoader::MapTokenPositions(stream, none, positions);
    ASSERT_EQ(positions.GetSize(), 2);
    EXPECT_EQ(positions[1].iSource, 0);
    EXPECT_EQ(positions[1].iIndex, 7);
    EXPECT_EQ(positions[1].nLength, 2);
}

TEST(DbLoaderTokenTest, TokensMapIntoTheFileTheyComeFrom)
{
    using V = std::vector<std::string>;
    migrix_test::TempDir dir;
    CQuarnIndexMap base, copybook;
    for (CQuarnIndexMap* m : {&base, &copybook})
        m->SetBasePath(CStdPath(CStdString((dir.Path() + "/").c_str()), true));
    ASSERT_EQ(copybook.Create(CStdPath("X.cpy"), "xx yy"), "");
    ASSERT_EQ(base.Create(CStdPath("prog.cbl"), "AAA COPY X. BBB"), "");
    ASSERT_TRUE(base.ReplaceSrc(4, 7, copybook));
    ASSERT_EQ(base.GetExpText(), "AAA xx yy BBB");
    EXPECT_EQ(Positions(base, {{0, 3}, {4, 2}, {7, 2}, {10, 3}}),
              (V{"prog.cbl:0+3", "X.cpy:0+2", "X.cpy:3+2", "prog.cbl:12+3"}));
}

TEST(DbLoaderTokenTest, ATokenInInsertedTextTakesTheNextOriginalText)
{
    using V = std::vector<std::string>;
    CQuarnIndexMap map;
    map.SetBasePath(CStdPath("/", true));
    ASSERT_EQ(map.Create(CStdPath("prog.cbl"), "AB CD"), "");
    ASSERT_TRUE(map.InsertExp(3, "++"));
    ASSERT_EQ(map.GetExpText(), "AB ++CD");
    // "++CD" starts in the inserted text: it maps to CD of the source (the
    // inserted length skipped); a token wholly inserted has no position.
    EXPECT_EQ(Positions(map, {{0, 2}, {3, 4}}), (V{"prog.cbl:0+2", "prog.cbl:3+2"}));
    EXPECT_EQ(Positions(map, {{3, 2}}), (V{"-:-1+-1"}));
}

TEST(DbLoaderTokenTest, ATokenBeforeADeletionKeepsItsOwnLength)
{
    using V = std::vector<std::string>;
    CQuarnIndexMap map;
    map.SetBasePath(CStdPath("/", true));
    ASSERT_EQ(map.Create(CStdPath("prog.cbl"), "AB//CD"), "");
    ASSERT_TRUE(map.DeleteExp(2, 2));
    ASSERT_EQ(map.GetExpText(), "ABCD");
    // AB ends where the text after the deletion starts: its length in the
    // source is still 2, not the 4 up to CD.
    EXPECT_EQ(Positions(map, {{0, 2}, {2, 2}}), (V{"prog.cbl:0+2", "prog.cbl:4+2"}));
}

// ---- the SQL actions ---------------------------------------------------------------------------------

TEST(DbSqlLoaderTest, AnObjectWithoutSymbolIsNoStatementTheModelDoesNotKnow)
{
    migrix_test::TempDir temp("migrix-dbsql-");
    CKivRunTimeInfo::GetShell().ResetShell();
    CLangHyperModel hyper;
    hyper.InitWorkspace(CStdPath(CStdString((temp.Path() + "/").c_str()), true));
    CTorvaLanguageMgr languages;
    languages.Add(CLangLanguage(TORVA_LANGUAGE_SQL, CStdString("Sql"), -1));
    hyper.SetLanguageMgr(languages);

    // A model without a "set" symbol: a column reference under an object
    // without symbol is no update, one under "columns" a read.
    CLangModel model;
    model.SetLanguageIndex(0);
    CTorvaSymbolTable& symbols = model.GetSymbolTable();
    const int stat = symbols.FindOrAddSymbol(CStdString("stat"), CStdString());
    const int columns = symbols.FindOrAddSymbol(CStdString("columns"), CStdString());
    const int attribute = symbols.FindOrAddSymbol(CStdString("attribute"), CStdString());
    const int root = model.CreateDefinition(-1, stat);
    const int plain = model.CreateDefinition(root, -1);
    const int list = model.CreateDefinition(root, columns);
    const int column = model.CreateDeclaration(root, attribute);
    model.SetValueText(column, CStdString("A"));
    const int outside = model.CreateReference(plain, CStdString("A"), attribute);
    const int read = model.CreateReference(list, CStdString("A"), attribute);
    model.LinkObject(outside, column);
    model.LinkObject(read, column);
    const int id = hyper.AddModel(model, CStdPath(CStdString((temp.Path() + "/X.sql").c_str())));
    ASSERT_EQ(id, 0) << hyper.GetLastError().Str();

    std::filesystem::create_directories(temp / "out");
    CDbLoader loader;
    loader.SetHyperModel(&hyper);
    loader.SetOutputDirectory(CStdPath(CStdString((temp.Path() + "/out/").c_str()), true));
    ASSERT_TRUE(loader.Create());
    CSqlLoader sql;
    sql.Init(&loader);
    ASSERT_TRUE(sql.LoadModel(&hyper.GetModel(id)));
    CDbTable& actions = loader.GetTable(sql.GetActionsTable());
    actions.Close();
    CDbFieldPtrArray rows;
    ASSERT_TRUE(actions.ReadAllRows(rows)) << actions.GetError().Str();
    ASSERT_EQ(rows.GetRowCount(), 1);
    EXPECT_EQ(rows.GetRow(0)[0].GetInt(), hyper.GetGlobalObjectId(id, column));
    EXPECT_EQ(rows.GetRow(0)[1].GetInt(), hyper.GetGlobalObjectId(id, read));
    EXPECT_EQ(rows.GetRow(0)[2].GetInt(), static_cast<int>(CSqlLoader::CRUD_READ));
    loader.Abandon();
    CKivRunTimeInfo::GetShell().ResetShell();
}
