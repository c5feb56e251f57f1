// Every JCL member of the sample portfolio: normalised with a fully mapped
// index map, its data sets gathered, parsed and modelled.
#include "languages/jcl/JclModel.h"
#include "languages/jcl/JclPreprocessor.h"
#include "model/hyper/TorvaMdlInterpreter.h"
#include "tests/jcl/JclGrammarTestUtil.h"
#include "tests/jcl/JclTestUtil.h"

#include <cctype>
#include <filesystem>
#include <fstream>

namespace {

TEST(JclSamples, EveryMemberNormalisesParsesAndModels)
{
    CTorvaMdlInterpreter mdl;
    ASSERT_TRUE(mdl.CreateParser()) << mdl.GetMessage().Str();
    ASSERT_TRUE(mdl.LoadFile(CStdPath(MIGRIX_GRAMMAR_DIR "/IbmJcl.mdl"))) << mdl.GetMessage().Str();
    int count = 0;
    for (const char* folder :
         {"1.3 - JCL Jobs", "1.3.1 - JCL Procedures", "1.3.2 - JCL Includes", "1.3.3 - JCL Members"})
    {
        const std::filesystem::path dir = std::filesystem::path(MIGRIX_SAMPLES_DIR) / folder;
        if (!std::filesystem::exists(dir))
            continue;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
        {
            SCOPED_TRACE(entry.path().string());
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            jcl_test::PreRun<CJclPreprocessor> run;
            ASSERT_TRUE(run.pre.Init(MIGRIX_GRAMMAR_DIR "/IbmJclPre", CStdArray<CStdString>(), CStdPropValueTable(),
                                     false, true, true));
            ASSERT_TRUE(run.Run(text)) << run.Message();
            const std::string normalised = run.Normalised();
            EXPECT_TRUE(quarn_test::EveryPositionMapped(run.pre.indexMap));
            // No continuation is left: no statement line ends with a comma.
            for (size_t p = 0; p < normalised.size();)
            {
                const size_t nl = normalised.find('\n', p);
                if (normalised.compare(p, 2, "//") == 0 && normalised.compare(p, 3, "//*") != 0)
                {
                    EXPECT_NE(normalised[nl - 1], ',') << normalised.substr(p, nl - p);
                }
                p = nl + 1;
            }
            EXPECT_TRUE(jcl_test::Grammar("IbmJclPre").Parse(CStdString(normalised.c_str())))
                << jcl_test::Grammar("IbmJclPre").GetMessage().Str();
            CRumaParser& parser = jcl_test::Grammar("IbmJcl");
            ASSERT_TRUE(parser.Parse(CStdString(normalised.c_str()))) << parser.GetMessage().Str();
            CRumaParseTree tree;
            parser.GetParseTree(tree);
            CJclModel model;
            model.CreateFromParser(tree, 0, CStdString(entry.path().filename().string().c_str()), false);
            EXPECT_EQ(model.GetSymbolId(model.GetRoot()), JCL_SYM_JOB);
            // Named by the JOB card, else (procedures, includes, members) by
            // the member's file: so an EXEC of a procedure can find it. The
            // sample's jobs are named as their files.
            std::string stem = entry.path().stem().string();
            for (char& c : stem)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            EXPECT_EQ(std::string(model.GetValueText(model.GetRoot()).GetString()), stem);
            EXPECT_TRUE(mdl.Validate(&model)) << mdl.GetMessage().Str();
            ++count;
        }
    }
    EXPECT_GT(count, 0);
}

} // namespace
