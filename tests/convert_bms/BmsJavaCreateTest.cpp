// The BMS conversion: the naming rule that keeps the case of the map
// source, and the display-file writer with its record classes, fields and
// annotations; the Java it gives passes javac's parse stage.
#include "languages/bms/BmsModel.h"
#include "conversion/bms/BmsJavaConverter.h"
#include "conversion/bms/BmsJavaCreate.h"
#include "conversion/jcl/JclJavaConversionParm.h"
#include "tests/java/JavaToolTestUtil.h"
#include "tests/convert_jcl/JclConversionTestUtil.h"

namespace {

using namespace jclconv;

// The map set modelled from the text, its source file <dir>/<name>.
std::unique_ptr<CBmsModel> BuildBms(const std::string& text, const TempDir& dir,
                                    const std::string& name = "ACCTSET.bms")
{
    // EXPECT_TRUE is not fatal: a failed parse is reported with the parser's message, and the
    // helper still goes on to model whatever tree the parser gives.
    CRumaParser& parser = jcl_test::Grammar("Bms");
    EXPECT_TRUE(parser.Parse(CStdString(text.c_str()))) << parser.GetMessage().Str();
    CRumaParseTree tree;
    parser.GetParseTree(tree);
    // Nothing writes this file here. The text is parsed from memory and the path only names the
    // source, from which MakeBmsTarget later takes the target's file name.
    const CStdPath path(dir.File(name));
    auto model = std::make_unique<CBmsModel>();
    model->CreateFromParser(tree, 0, path.GetPath(), false);
    model->GetIncludeTree().InitRoot(CStdPath(CStdString(dir.Path()), true), path);
    return model;
}

// The Java target as the engine makes it: a copy of the map set, its file
// below <dir>/java.
std::unique_ptr<CJavaModel> MakeBmsTarget(const CBmsModel& source, const TempDir& dir)
{
    auto target = std::make_unique<CJavaModel>();
    target->CopyFrom(source, CStdString(), true);
    target->GetTokenStream() = source.GetTokenStream();
    // The root has to lie in the java folder of dir, because Produce collects the .java files from
    // there.
    const CStdPath file(dir.File("java/" + source.GetSourceFileName().Str() + ".bms"));
    target->GetIncludeTree().InitRoot(CStdPath(dir.File("java/"), true), file);
    return target;
}

// Runs the writer on the map set and produces its Java; the files written
// are put in pFiles.
std::string Convert(const std::string& text, const TempDir& dir, std::vector<std::string>* pFiles = nullptr)
{
    auto source = BuildBms(text, dir);
    auto target = MakeBmsTarget(*source, dir);
    CBmsJavaConversionParm parm;
    CBmsJavaCreate writer;
    EXPECT_TRUE(RunRule(writer, parm, *source, *target));
    // Produce returns the text of the first .java file its directory walk finds, so the text
    // stands for the whole result only while a map set gives a single file.
    return Produce(*target, dir, pFiles);
}

// The line that declares the field, without its indentation: the producer
// writes a field's annotations on the line of its declaration.
std::string FieldText(const std::string& java, const std::string& name)
{
    // The blank before and the semicolon after the name keep a longer name from matching: PIN is
    // not found in "XPIN;" or "PIN2;".
    const size_t at = java.find(" " + name + ";");
    if (at == std::string::npos)
        return "";
    // Without a line break before the match, rfind gives npos and npos + 1 wraps to 0, so a
    // declaration on the first line works too.
    const size_t begin = java.find_first_not_of(' ', java.rfind('\n', at) + 1);
    return java.substr(begin, java.find('\n', at) - begin);
}

// The unnamed DFHMDF entries become labels and the named ones fields. POS=(01,05) brings leading
// zeros, the second text a double quote and a backslash, DRK stands both with ASKIP and alone, and
// the second map shows class order and label numbering.
const char* const kMapSet = "ACCTSET  DFHMSD TYPE=&SYSPARM,MODE=INOUT,LANG=COBOL\n"
                            "ACCTMAP  DFHMDI SIZE=(24,80)\n"
                            "         DFHMDF POS=(01,05),LENGTH=15,INITIAL='ACCOUNT INQUIRY',ATTRB=(ASKIP,BRT)\n"
                            "         DFHMDF POS=(2,1),LENGTH=9,INITIAL='IT\"S\" C:\\DIR'\n"
                            "CUST-NAME DFHMDF POS=(3,14),LENGTH=10,ATTRB=(UNPROT,FSET)\n"
                            "AMOUNT   DFHMDF POS=(4,14),LENGTH=7,ATTRB=(UNPROT,NUM,IC)\n"
                            "PIN      DFHMDF POS=(5,14),LENGTH=4,ATTRB=(ASKIP,DRK)\n"
                            "SECRET   DFHMDF POS=(6,14),LENGTH=4,ATTRB=DRK\n"
                            "HELPMAP  DFHMDI SIZE=(24,80)\n"
                            "         DFHMDF POS=(1,1),LENGTH=4,INITIAL='HELP'\n"
                            "         DFHMSD TYPE=FINAL\n"
                            "         END\n";

// One table runs through both parameter classes to show where they differ: for CUST-NAME both drop
// the hyphen, but BMS keeps the capitals while JCL gives custName. A Java keyword gets "my" in
// front, a leading digit an underscore, and # becomes "hash".
TEST(BmsJavaNames, NamesKeepTheirCaseAndAreJavaIdentifiers)
{
    const CBmsJavaConversionParm bms;
    const CJclJavaConversionParm jcl;
    const struct
    {
        const char* name;
        const char* bms;
        const char* jcl;
    } cases[] = {
        {"CUST-NAME", "CUSTNAME", "custName"},
        {"A_1", "A_1", "a_1"},
        {"new", "myNew", "myNew"},
        {"1ST", "_1ST", "_1st"},
        {"AB#C", "ABhashC", "abhashC"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(bms.GetVariableName(c.name).Str(), c.bms) << c.name;
        EXPECT_EQ(jcl.GetVariableName(c.name).Str(), c.jcl) << c.name;
    }
    EXPECT_EQ(bms.MakeIdentifier("CUST-NAME", true).Str(), "CUSTNAME");
}

TEST(BmsJavaCreate, AMapSetGivesOneDisplayFileClassThatParses)
{
    TempDir dir;
    std::vector<std::string> files;
    const std::string java = Convert(kMapSet, dir, &files);
    // Fatal, because files[0] is read next.
    ASSERT_EQ(files.size(), 1u) << java;
    EXPECT_EQ(std::filesystem::path(files[0]).filename().string(), "ACCTSET.java");
    EXPECT_NE(java.find("package com.velder.q7.converted.display;"), std::string::npos) << java;
    EXPECT_NE(java.find("import com.velder.q7.jruntime.terminal.emulator.support.utils.request.contract.Key;\n"),
              std::string::npos)
        << java;
    EXPECT_EQ(Count(java, ";;"), 0) << java;
    EXPECT_NE(java.find("import static com.velder.q7.jruntime.terminal.emulator.support.as400.display.annotations."
                        "DspAtr.*;"),
              std::string::npos)
        << java;
    EXPECT_NE(java.find("@DisplaySize(r = 24, c = 80)"), std::string::npos) << java;
    // The 29 keys are ENTER, CLEAR, CF01 to CF24 and CA01 to CA03 (2 + 24 + 3). They stand once
    // although the set has two maps; a list per map would give 58.
    EXPECT_EQ(Count(java, "@ControlKey("), 29) << java;
    for (const char* key : {"Key.ENTER", "Key.CLEAR", "Key.CF01", "Key.CF24", "Key.CA01", "Key.CA03"})
        EXPECT_EQ(Count(java, std::string("@ControlKey(") + key + ")"), 1) << key;
    EXPECT_EQ(Count(java, "Key.CA04"), 0);
    EXPECT_NE(java.find("@DisplayFileDefinition\npublic class ACCTSET"), std::string::npos) << java;
    EXPECT_EQ(Count(java, "@RecordDefinition"), 2) << java;
    // The record classes keep the order of the maps in the source. A missing ACCTMAP fails as
    // well, since npos is the largest size_t.
    EXPECT_LT(java.find("class ACCTMAP"), java.find("class HELPMAP")) << java;
    // Without a JDK only the text checks above run. The parse stage looks at syntax alone, so the
    // imported runtime types need not exist.
    if (javatest::HaveJdk())
    {
        EXPECT_EQ(javatest::ParseErrors(files, dir.Path()), "");
    }
}

// The outer apostrophes go first, so two of them alone are an empty text and not a doubled
// apostrophe; inside, a doubled one becomes one. A single apostrophe has no partner and stays.
TEST(BmsJavaCreate, InitialLiteralsLoseTheirQuotesAndLineBreaks)
{
    const struct
    {
        const char* literal;
        const char* text;
    } cases[] = {
        {"'TITLE'", "TITLE"},
        {"'IT''S'", "IT'S"},
        {"'A\nB'", "AB"},
        {"''", ""},
        {"'", "'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CBmsJavaCreate::InitialText(c.literal).Str(), c.text) << c.literal;
}

// ASKIP gives usage Output and Protect, UNPROT gives usage Both, and DRK alone gives no usage. DRK
// becomes Hidden beside ASKIP but Nondisplay by itself. NUM changes the type to FieldInt, with
// Binary in place of Length. Protect comes last even where ASKIP is written first.
TEST(BmsJavaCreate, FieldsGetTheirPositionTextAndAttributes)
{
    TempDir dir;
    const std::string java = Convert(kMapSet, dir);
    const struct
    {
        const char* name;
        const char* text;
    } cases[] = {
        // Leading zeros of a position go; ASKIP,BRT: output, bright, protected.
        {"ACCTMAP_label_1", "@DisplayItem(r = 1, c = 5, t = \"ACCOUNT INQUIRY\", usage = Output) "
                            "@DisplayAttr(value = HighIntensity) @DisplayAttr(value = Protect) "
                            "DisplayText ACCTMAP_label_1;"},
        // A double quote and a backslash are escaped.
        {"ACCTMAP_label_2", "@DisplayItem(r = 2, c = 1, t = \"IT\\\"S\\\" C:\\\\DIR\") "
                            "DisplayText ACCTMAP_label_2;"},
        {"CUSTNAME", "@Length(10) @DisplayItem(r = 3, c = 14, usage = Both) @DisplayAttr(value = MDT) "
                     "FieldString CUSTNAME;"},
        {"AMOUNT", "@Binary(7) @DisplayItem(r = 4, c = 14, usage = Both) @DisplayAttr(value = PositionCursor) "
                   "FieldInt AMOUNT;"},
        {"PIN", "@Length(4) @DisplayItem(r = 5, c = 14, usage = Output) @DisplayAttr(value = Hidden) "
                "@DisplayAttr(value = Protect) FieldString PIN;"},
        {"SECRET", "@Length(4) @DisplayItem(r = 6, c = 14) @DisplayAttr(value = Nondisplay) FieldString SECRET;"},
        // The label counter runs over the whole map set.
        {"HELPMAP_label_3", "@DisplayItem(r = 1, c = 1, t = \"HELP\") DisplayText HELPMAP_label_3;"},
    };
    // The whole declaration line is compared, so an extra, missing or reordered annotation fails.
    // A field that is not found gives an empty text, which matches no case.
    for (const auto& c : cases)
        EXPECT_EQ(FieldText(java, c.name), c.text) << java;
}

// The caller owns what Clone and CreateParm return. The parameter is asked of the clone, not of
// the original, to show that a clone still makes BMS parameters.
TEST(BmsJavaConverter, ClonesMakeBmsParametersAndTheDisplayWriter)
{
    CBmsJavaConverter converter;
    std::unique_ptr<CStdThread> clone(converter.Clone());
    auto* pClone = dynamic_cast<CBmsJavaConverter*>(clone.get());
    ASSERT_NE(pClone, nullptr);
    std::unique_ptr<CUvoConversionParm> parm(pClone->CreateParm());
    EXPECT_NE(dynamic_cast<CBmsJavaConversionParm*>(parm.get()), nullptr);
}

} // namespace
