// Implosion: the files behind an expanded source written back, identical
// expansions once, differing ones as numbered variants, and every file kept
// below the target directory.
#include "preprocessor/QuarnImplosion.h"

#include "preprocessor/QuarnPreprocessor.h"

#include "QuarnTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using quarn_test::TempDir;

// A map whose naming operations count their calls; with bMarkRepeats every
// identical expansion of N.cpy stands for a statement of its own, so that
// the text including it differs each time.
class CCountingMap : public CQuarnIndexMap
{
public:
    int nFirst = 0;
    int nIdentical = 0;
    int nVariation = 0;
    bool bMarkRepeats = false;

    CStdString ImplodeFirstFile(int resource, const CStdPath& directory, const CStdPath& path,
                                const CStdString& statement, CStdPath& outPath, CStdString& outStatement) override
    {
        ++nFirst;
        return CQuarnIndexMap::ImplodeFirstFile(resource, directory, path, statement, outPath, outStatement);
    }
    CStdString ImplodeIdenticalFile(int resource, const CStdPath& directory, const CStdPath& path,
                                    const CStdString& statement, CStdPath& outPath, CStdString& outStatement) override
    {
        ++nIdentical;
        CStdString result =
            CQuarnIndexMap::ImplodeIdenticalFile(resource, directory, path, statement, outPath, outStatement);
        if (bMarkRepeats && path.GetFileName() == "N.cpy")
            outStatement.AppendFormat(" *> repeat %d", nIdentical);
        return result;
    }
    CStdString ImplodeVariationFile(int resource, const CStdPath& directory, int earlier, const CStdPath& path,
                                    const CStdString& statement, CStdPath& outPath, CStdString& outStatement) override
    {
        ++nVariation;
        return CQuarnIndexMap::ImplodeVariationFile(resource, directory, earlier, path, statement, outPath,
                                                    outStatement);
    }
};

class Implosion : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_dir.File("src"));
        std::filesystem::create_directories(m_dir.File("inc"));
        CStdArray<CStdString> dirs;
        dirs.Add(CStdString((m_dir.File("src") + "/").c_str()));
        dirs.Add(CStdString((m_dir.File("inc") + "/").c_str()));
        ASSERT_TRUE(m_pre.Init(MIGRIX_TEST_DATA "/prep", dirs, CStdPropValueTable(), false, true, true))
            << m_pre.strMessage.Str();
    }

    // Preprocesses src/prog.txt and copies the map into `map`.
    void Expand(const std::string& program, CQuarnIndexMap& map)
    {
        m_dir.Write("src/prog.txt", program);
        CStdPath source(m_dir.File("src/prog.txt").c_str());
        ASSERT_TRUE(m_pre.Preprocess(source, CStdPath(m_dir.File("src/prog.exp").c_str()),
                                     CStdPath(m_dir.File("src/prog.ixm").c_str())))
            << m_pre.strMessage.Str();
        map = m_pre.indexMap;
    }

    CStdPath Target() const { return CStdPath(m_dir.File("out").c_str(), true); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(m_dir.File(name)); }

    TempDir m_dir;
    CQuarnPreprocessor m_pre;
};

TEST_F(Implosion, SourceWithoutInclusionsIsWrittenAsItWas)
{
    CCountingMap map;
    Expand("a *> note\nREPLACE ==a== BY ==b==. a\n", map);
    ASSERT_EQ(map.GetExpText(), "a \n b\n");
    EXPECT_EQ(CQuarnImplosion(map).Implode(Target()), "");
    EXPECT_EQ(m_dir.Read("out/prog.txt"), "a *> note\nREPLACE ==a== BY ==b==. a\n");
    EXPECT_EQ(map.nFirst, 1);
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(m_dir.File("out")), std::filesystem::directory_iterator()),
        1);
}

TEST_F(Implosion, IdenticalExpansionsAreWrittenOnce)
{
    m_dir.Write("src/M.cpy", "M1 COPY \"N.cpy\" REPLACING ==N1== BY ==X==.\nM2\n");
    m_dir.Write("src/N.cpy", "N1 *> kept\n");
    const std::string program = "P1\nCOPY \"M.cpy\".\nP2 COPY 'M.cpy'.\n";
    CCountingMap map;
    Expand(program, map);
    ASSERT_EQ(map.GetExpText(), "P1\n\nM1 \nX \n\nM2\n\nP2 \nM1 \nX \n\nM2\n\n");
    EXPECT_EQ(CQuarnImplosion(map).Implode(Target()), "");
    // Replaced and removed text stands in its source wording.
    EXPECT_EQ(m_dir.Read("out/prog.txt"), program);
    EXPECT_EQ(m_dir.Read("out/M.cpy"), "M1 COPY \"N.cpy\" REPLACING ==N1== BY ==X==.\nM2\n");
    EXPECT_EQ(m_dir.Read("out/N.cpy"), "N1 *> kept\n");
    // The default for an identical expansion names it as the first one.
    EXPECT_EQ(map.nFirst, 3 + 2);
    EXPECT_EQ(map.nIdentical, 2);
    EXPECT_EQ(map.nVariation, 0);
    EXPECT_FALSE(Exists("out/M001.cpy"));

    // Through the map: the same files, and the map keeps where and what it wrote.
    EXPECT_EQ(map.Implode(Target()), "");
    EXPECT_EQ(map.GetMessage(), "");
    EXPECT_EQ(map.GetImplosionDir().GetPath(), Target().GetPath());
    int instances = 0;
    for (int i = 0; i < map.GetImplodedResources().GetSize(); ++i)
        instances += map.GetImplodedResources()[i].aInstances.GetSize();
    EXPECT_EQ(instances, 3); // the program, M and N, each once
    EXPECT_EQ(m_dir.Read("out/M.cpy"), "M1 COPY \"N.cpy\" REPLACING ==N1== BY ==X==.\nM2\n");
}

TEST_F(Implosion, DifferingExpansionsBecomeNumberedVariants)
{
    m_dir.Write("src/M.cpy", "M1 COPY \"N.cpy\".\n");
    m_dir.Write("src/N.cpy", "N1\n");
    CCountingMap map;
    map.bMarkRepeats = true;
    Expand("COPY \"M.cpy\".\nCOPY \"M.cpy\".\nCOPY 'M.cpy'.\n", map);
    EXPECT_EQ(CQuarnImplosion(map).Implode(Target()), "");
    EXPECT_EQ(map.nVariation, 2);
    EXPECT_EQ(m_dir.Read("out/M.cpy"), "M1 COPY \"N.cpy\".\n");
    EXPECT_EQ(m_dir.Read("out/M001.cpy"), "M1 COPY \"N.cpy\". *> repeat 1\n");
    EXPECT_EQ(m_dir.Read("out/M002.cpy"), "M1 COPY \"N.cpy\". *> repeat 2\n");
    // The statements that led to the variants point to them.
    EXPECT_EQ(m_dir.Read("out/prog.txt"), "COPY \"M.cpy\".\nCOPY \"M001.cpy\".\nCOPY 'M002.cpy'.\n");
}

TEST_F(Implosion, VariantOfAStatementWithoutThePathIsMarked)
{
    // The member lies in inc/, so the map holds it as "..\inc\M.cpy", a
    // text the statement does not contain.
    m_dir.Write("inc/M.cpy", "M1 COPY \"N.cpy\".\n");
    m_dir.Write("inc/N.cpy", "N1\n");
    CCountingMap map;
    map.bMarkRepeats = true;
    Expand("COPY \"M.cpy\".\nCOPY \"M.cpy\".\n", map);
    EXPECT_EQ(CQuarnImplosion(map).Implode(Target()), "");
    EXPECT_EQ(m_dir.Read("out/prog.txt"), "COPY \"M.cpy\".\n<<Include Target Changed!>>\n");
    // Parent steps do not lead out of the target directory.
    EXPECT_EQ(m_dir.Read("out/inc/M.cpy"), "M1 COPY \"N.cpy\".\n");
    EXPECT_EQ(m_dir.Read("out/inc/M001.cpy"), "M1 COPY \"N.cpy\". *> repeat 1\n");
    EXPECT_EQ(m_dir.Read("inc/M.cpy"), "M1 COPY \"N.cpy\".\n");
    EXPECT_FALSE(Exists("inc/M001.cpy"));
}

TEST_F(Implosion, AbsolutePathsStayBelowTheTarget)
{
    const CStdPath target = Target();
    struct Case
    {
        const char* path;
        const char* below;
    };
    const Case cases[] = {
        {"\\abs\\dir\\F.cpy", "abs\\dir\\F.cpy"},
        {"C:\\abs\\F.cpy", "abs\\F.cpy"},
        {"..\\..\\up\\F.cpy", "up\\F.cpy"},
        {"rel\\.\\F.cpy", "rel\\F.cpy"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CQuarnImplosion::GetContainedPath(target, CStdPath(c.path)).GetPath(),
                  CStdPath(target.GetPath() + c.below).GetPath())
            << c.path;

    // A map that names its source by an absolute path: the written copy
    // goes below the target, the source itself is left alone.
    const std::string source = m_dir.File("src/abs.txt");
    m_dir.Write("src/abs.txt", "original");
    CQuarnIndexMap map;
    map.SetBasePath(m_dir.Base());
    ASSERT_EQ(map.Create(CStdPath(source.c_str()), CStdString("changed")), "");
    EXPECT_EQ(CQuarnImplosion(map).Implode(target), "");
    EXPECT_EQ(m_dir.Read("src/abs.txt"), "original");
    EXPECT_EQ(m_dir.Read("out/src/abs.txt"), "changed");
}

TEST_F(Implosion, NamingFailuresAndWriteFailuresStopTheWalk)
{
    class CRefusingMap : public CQuarnIndexMap
    {
    public:
        CStdString ImplodeFirstFile(int, const CStdPath&, const CStdPath&, const CStdString&, CStdPath&,
                                    CStdString&) override
        {
            return "no name";
        }
    };
    m_dir.Write("src/M.cpy", "M1\n");
    CRefusingMap refusing;
    Expand("COPY \"M.cpy\".\n", refusing);
    EXPECT_EQ(CQuarnImplosion(refusing).Implode(Target()), "Error in CQuarnIndexMap::ImplodeFirstFile(): no name");
    EXPECT_FALSE(Exists("out"));

    // A file where the target directory should be.
    CQuarnIndexMap map;
    Expand("x\n", map);
    m_dir.Write("blocked", "file");
    const CStdString message = CQuarnImplosion(map).Implode(CStdPath(m_dir.File("blocked").c_str(), true));
    EXPECT_EQ(message.Left(42), "Error in CQuarnIndexMap::ImplodeGenFile():") << message.Str();
}

} // namespace
