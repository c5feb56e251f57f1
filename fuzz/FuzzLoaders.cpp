/*
 * Runs file loaders on raw fuzz bytes and also writes the valid sample files that fuzzing starts
 * from. Each entry of the target table pairs a run function with a seed function. A run function
 * puts the bytes into a file of the working folder, loads it and, if it is accepted, uses the
 * result further, in all the targets here but the grammar one by writing it out and reading it
 * back. It returns nullptr when nothing is wrong, or a fixed text that names the broken rule. The
 * working folder is made on first use and shared by all targets, and the seed check flag decides
 * whether a refused file counts as a failure.
 */
#include "fuzz/FuzzLoaders.h"

#include "base/StdPath.h"
#include "base/StdStream.h"
#include "base/StdString.h"
#include "base/StdTextFile.h"
#include "model/kernel/TorvaModel.h"
#include "model/kernel/TorvaXmlModelReader.h"
#include "parser/RumaParseTree.h"
#include "parser/RumaParser.h"
#include "parser/RumaTokenDefTree.h"
#include "parser/RumaTokenizer.h"
#include "platform/HostFileSystem.h"
#include "preprocessor/QuarnIndexMap.h"
#include "shell/core/KivIoGroup.h"
#include "shell/core/KivOptionTree.h"
#include "shell/core/KivProjectFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace FuzzLoaders {

namespace {

// ---- fixed files of the working folder ---------------------------------------

// Token definitions of the grammar texts and of the parser seeds.
const char* const kTokens = R"(<?xml version="1.0" encoding="utf-8"?>
<tokens name="calc" language="calc" casesensitivity="true">
   <token name="c_comment" type="comment"><pattern regex='"/*"&amp;&amp;"*/"'/></token>
   <token name="IF" type="keyword"><pattern regex='if'/></token>
   <token name="THEN" type="keyword"><pattern regex='then'/></token>
   <token name="t_num" type="literal"><pattern regex='[0-9]+'/></token>
   <token name="t_id" type="identifier"><pattern regex='[a-z][a-z0-9]*'/></token>
   <token name="plus"><pattern regex='\+'/></token>
   <token name="times"><pattern regex='\*'/></token>
   <token name="lp"><pattern regex='\('/></token>
   <token name="rp"><pattern regex='\)'/></token>
   <token name="semi"><pattern regex=';'/></token>
   <token name="eq"><pattern regex='\='/></token>
   <token name="ws" type="comment"><pattern regex='[ \t\n]+'/></token>
</tokens>
)";

// A token set to include ("#include" directives of the definitions).
const char* const kIncludedTokens = R"(<tokens name="extra" casesensitivity="false">
   <token name="ELSE" type="keyword"><pattern regex='else'/></token>
   <token name="t_text" type="literal"><pattern regex='\[[!\]]*\]'/></token>
</tokens>
)";

// Grammar texts: the whole grammar, and a part to include.
const char* const kGrammar = R"(prog : stats ;
stats : stats stat {0, 1} | stat ;
stat : IF expr THEN stat {if(1, 3)}
     | t_id eq expr semi {assign(0, 2)} ;
expr : expr plus term {add(0, 2)}
     | term ;
term : term times factor {mul(0, 2)}
     | factor ;
factor : t_num | t_id | lp expr rp {1} ;
)";
// Defines just the start rule, so stats exists only if the include is resolved. The bare name
// part.bnf works because MakeWorkFolder puts that file into the folder where WriteInput places
// input.bnf.
const char* const kGrammarWithInclude = "prog : stats ;\n#include \"part.bnf\"\n";
// These rules use neither IF, times nor parentheses, so kProgram does not fit them: after "a = 1 +
// 2" the "*" has no rule. A grammar built from this part can therefore be accepted and still take
// RunGrammar through its failed parse.
const char* const kGrammarPart = R"(stats : stats stat {0, 1} | stat ;
stat : t_id eq expr semi {assign(0, 2)} ;
expr : expr plus t_num {add(0, 2)} | t_num ;
)";

// A text of the grammar's language.
const char* const kProgram = "/* sum */ a = 1 + 2 * (b + 3);\nif c then d = 4;\n";

// The base source of the index maps and the file that replaces its COPY.
const char* const kSource = "       IDENTIFICATION DIVISION.\n"
                            "       COPY BOOK.\n"
                            "       PROCEDURE DIVISION.\n"
                            "           DISPLAY 'X'.\n";
const char* const kBook = "       01 WS-A PIC X.\n       01 WS-B PIC 9.\n";

// The source the XML models name (the sample program), relative to the
// working folder.
const char* const kXmlModelSource = "prog.calc";

// The identity the project files are read with.
constexpr int PROJECT_TYPE = 2; // ExecPro
const char* const kProjectName = "Q7 | Velder Migrix";
const char* const kProjectVersion = "1.0";

CStdPath ProgramPath(const std::string& host)
{
    return CStdPath(CStdString(host));
}

void IgnoreNote(int, const char*) {}

// Runs once, from the initialiser of the static in WorkFolder(). Nothing called here may use
// WorkFolder() or WriteInput(), since entering that initialiser again is undefined behaviour, so
// the fixed files are written through the local folder name instead. Failures abort, because no
// target can run without these files.
std::string MakeWorkFolder()
{
    // Notes (NUL bytes read as blanks and the like) are expected here.
    CHostFileSystem::SetNoteHook(IgnoreNote);
    // On Linux /dev/shm is held in memory, so the files rewritten on each run stay off the disk.
    // If it is not writable, a non-empty TMPDIR is taken, and /tmp after that.
    std::string base = "/dev/shm";
    if (::access(base.c_str(), W_OK) != 0)
    {
        const char* tmp = std::getenv("TMPDIR");
        base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    }
    // mkdtemp needs the six X at the very end of the name and overwrites them in place. After the
    // call pattern holds the real folder name, which is why the slash is added to a separate
    // string. The unique name also keeps parallel fuzz processes apart.
    std::string pattern = base + "/migrix-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
    {
        std::perror("migrix fuzz: no working folder");
        std::abort();
    }
    const std::string folder = pattern + "/";
    const bool ok =
        WriteHostText(folder + "src.cbl", kSource) && WriteHostText(folder + "BOOK.cpy", kBook) &&
        WriteHostText(folder + "calc.xml", kTokens) && WriteHostText(folder + "extra.xml", kIncludedTokens) &&
        WriteHostText(folder + "part.bnf", kGrammarPart) && WriteHostText(folder + kXmlModelSource, kProgram);
    if (!ok)
    {
        std::fprintf(stderr, "migrix fuzz: could not write the fixed files in %s\n", folder.c_str());
        std::abort();
    }
    // atexit takes a plain function pointer, so the lambda cannot capture and reads the path from
    // a static. That static is built before the handler is registered, so it is destroyed only
    // after the handler has run.
    static const std::string s_remove = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(s_remove, ignored);
    });
    return folder;
}

// Read by Refused() and set through SetSeedCheck(). It is a plain bool without locking, so set it
// before the runs it should affect.
bool g_bSeedCheck = false;

// ---- parser files (.par) -------------------------------------------------------------

bool MakeParser(CRumaParser& parser, std::string& error)
{
    parser.SetPumpMessages(false);
    if (!parser.Create(kTokens, kGrammar, ACTION_MODE_EXPLICIT, false))
    {
        error = "the sample grammar does not compile: " + parser.GetMessage().Str();
        return false;
    }
    return true;
}

// The parse tree of the sample program under the sample grammar.
bool ParseSample(CRumaParseTree& tree, std::string& error)
{
    // Both steps use fixed texts, so a failure here means that the parser or the samples have
    // changed, not that an input is bad. The caller gets the parser's own message in error.
    CRumaParser parser;
    if (!MakeParser(parser, error))
        return false;
    if (!parser.Parse(kProgram))
    {
        error = "the sample program does not parse: " + parser.GetMessage().Str();
        return false;
    }
    parser.GetParseTree(tree);
    return true;
}

// Imports the bytes as a compiled parser, then parses the sample program with it. The input may
// describe quite another language, so a failed parse is fine as long as it leaves a message. The
// tree is fetched and dumped after a failed parse too, which covers whatever state such a parse
// leaves behind.
const char* RunParserFile(const uint8_t* data, size_t size)
{
    const std::string path = WriteInput("input.par", data, size);
    CRumaParser parser;
    parser.SetPumpMessages(false);
    if (!parser.Import(CStdString(path)))
        return Refused(parser.GetMessage());
    // A parser taken from a file parses; the text may or may not fit it.
    if (!parser.Parse(kProgram) && parser.GetMessage().IsEmpty())
        return "a failed parse without a message";
    CRumaParseTree tree;
    parser.GetParseTree(tree);
    (void)tree.Dump(-1, 0);
    // The copy goes to a second name and into a fresh parser, so nothing left over from the first
    // import can hide a loss in the written file.
    const std::string again = WorkFolder() + "again.par";
    if (!parser.Export(CStdString(again)))
        return "an accepted parser file could not be written again";
    CRumaParser reread;
    if (!reread.Import(CStdString(again)))
        return "a parser file written from an accepted one is refused";
    return nullptr;
}

// Writes the same grammar twice, once with explicit actions and once in the default action mode,
// so that the seeds hold both kinds of parser file.
bool SeedParserFiles(const std::string& folder, std::string& error)
{
    CRumaParser parser;
    if (!MakeParser(parser, error))
        return false;
    if (!parser.Export(CStdString(folder + "calc.par")))
    {
        error = parser.GetMessage().Str();
        return false;
    }
    CRumaParser defaults;
    defaults.SetPumpMessages(false);
    if (!defaults.Create(kTokens, kGrammar, ACTION_MODE_DEFAULT, false) ||
        !defaults.Export(CStdString(folder + "defaults.par")))
    {
        error = defaults.GetMessage().Str();
        return false;
    }
    return true;
}

// ---- parse trees and their token streams ----------------------------------------------

void QueryParseTree(const CRumaParseTree& tree)
{
    CStdArray<CStdString> comments;
    CStdArray<int> nodes;
    // Node ids are slot numbers, and a slot need not hold a node. The loop therefore runs to the
    // slot count and skips the gaps instead of counting nodes.
    for (int node = 0; node < tree.GetSlotCount(); ++node)
    {
        if (!tree.IsNode(node))
            continue;
        (void)tree.GetNodeName(node);
        (void)tree.GetNodeOffset(node);
        (void)tree.GetNodeLength(node);
        (void)tree.GetNodeLine(node);
        (void)tree.GetNodeColumn(node);
        int offset, length, line, endLine;
        (void)tree.GetNodeExtent(node, offset, length, line, endLine, false);
        (void)tree.GetLeafText(node);
        (void)tree.ClassifyNode(node);
        tree.GetLeadingComments(node, comments);
        int first = -1;
        int last = -1;
        // A negative first stands for a node without tokens and skips both token queries. With
        // first 3 and last 5 both run; with first 3 and last 2 only the single-token query does,
        // because a range must not run backwards.
        tree.GetTokenRange(node, first, last);
        if (first >= 0)
        {
            (void)tree.GetTokenText(first);
            tree.FindNodesAtToken(first, nodes);
        }
        if (first >= 0 && last >= first)
            tree.FindNodesCovering(first, last, nodes);
    }
    (void)tree.Dump(-1, 0);
}

const char* RunParseTree(const uint8_t* data, size_t size)
{
    const std::string path = WriteInput("input.tree", data, size);
    CRumaParseTree tree;
    CStdSerializer serializer;
    if (!serializer.Load(tree, CStdString(path)))
        return Refused(serializer.GetError());
    // The check comes before the queries so that they walk only a tree that has passed it. An
    // accepted tree that fails it is a finding by itself.
    if (!tree.IsConsistent())
        return "an accepted parse tree is not a sound tree";
    QueryParseTree(tree);
    const std::string again = WorkFolder() + "again.tree";
    if (!tree.Export(CStdString(again)))
        return "an accepted parse tree could not be written again";
    CRumaParseTree reread;
    if (!reread.Import(CStdString(again)))
        return "a parse tree written from an accepted one is refused";
    return nullptr;
}

bool SeedParseTrees(const std::string& folder, std::string& error)
{
    CRumaParseTree tree;
    if (!ParseSample(tree, error))
        return false;
    // A default-built tree without nodes, so the seeds also cover the file of an empty tree.
    CRumaParseTree empty;
    if (!tree.Export(CStdString(folder + "calc.tree")) || !empty.Export(CStdString(folder + "empty.tree")))
    {
        error = "could not write a parse tree";
        return false;
    }
    return true;
}

// ---- index maps (.ixm) ----------------------------------------------------------------

CStdPath WorkBase()
{
    return ProgramPath(WorkFolder());
}

// Asks the position queries for every offset of the expanded text from 0 to length - 1, with a
// span of one character, and then the whole-range queries once. The results are dropped, since the
// calls only have to come through without a crash. An empty map skips the loop.
void QueryIndexMap(CQuarnIndexMap& map)
{
    const int length = map.GetExpLength();
    CStdArray<int> resources;
    CStdArray<CStdPath> paths;
    for (int p = 0; p < length; ++p)
    {
        int start = p;
        int span = 1;
        (void)map.ExpToSrc(start, span);
        int slot = -1;
        // Both variables are set again because the call before may have changed them; the file
        // query has to start from the same position p.
        start = p;
        span = 1;
        (void)map.ExpToFileRange(slot, start, span);
        (void)map.GetResourceChain(p, resources);
        (void)map.GetIncludePaths(p, paths);
        int fl, fc, ll, lc;
        (void)map.GetExpLineColumns(p, 1, fl, fc, ll, lc);
    }
    (void)map.CollectResources(0, length, resources);
    (void)map.GetExpText();
}

const char* RunIndexMap(const uint8_t* data, size_t size)
{
    const std::string path = WriteInput("input.ixm", data, size);
    CQuarnIndexMap map;
    // The base path is set before the import, here and for the second map below, so that both
    // resolve file names against the working folder, where src.cbl and BOOK.cpy lie.
    map.SetBasePath(WorkBase());
    if (!map.Import(ProgramPath(path)))
        return Refused(map.GetMessage());
    // (An empty map, that of an empty source, is taken without its check.)
    if (!map.IsEmpty() && !map.CheckConsistency().IsEmpty())
        return "an accepted index map fails its own check";
    QueryIndexMap(map);
    if (!map.Export(ProgramPath(WorkFolder() + "again.ixm")))
        return "an accepted index map could not be written again";
    CQuarnIndexMap reread;
    reread.SetBasePath(WorkBase());
    if (!reread.Import(ProgramPath(WorkFolder() + "again.ixm")))
        return "an index map written from an accepted one is refused";
    // An edit of an accepted map keeps it sound.
    if (map.GetExpLength() > 0 && map.DeleteExp(0, 1) && !map.CheckConsistency().IsEmpty())
        return "an edit of an accepted index map broke it";
    return nullptr;
}

bool SeedIndexMaps(const std::string& folder, std::string& error)
{
    CQuarnIndexMap map;
    map.SetBasePath(WorkBase());
    const CStdString created = map.Create(ProgramPath(WorkFolder() + "src.cbl"), CStdString());
    if (!created.IsEmpty())
    {
        error = created.Str();
        return false;
    }
    if (!map.Export(ProgramPath(folder + "plain.ixm")))
    {
        error = map.GetMessage().Str();
        return false;
    }
    // The COPY statement becomes the book's text; a line is inserted in
    // front, a word deleted and one replaced.
    const std::string source = kSource;
    // Both offsets are taken from the unedited source: "COPY BOOK." starts at 39 and is 10
    // characters long, and 'X' starts at 96 and is 3 long. They are used as positions in the map's
    // expanded text, so they hold only while that text still equals kSource up to them.
    const int copy = static_cast<int>(source.find("COPY BOOK."));
    const int display = static_cast<int>(source.find("'X'"));
    // The edits go from the back to the front, so none moves the offset of a later one. Replacing
    // the COPY first would shift 'X' away from 96, and inserting at 0 first would shift both. The
    // final delete takes the first two blanks of the line just inserted. The && chain stops at the
    // first edit that fails.
    const bool edited = map.ReplaceExp(display, 3, "'Y'") &&
                        map.ReplaceExp(copy, 10, ProgramPath(WorkFolder() + "BOOK.cpy")) &&
                        map.InsertExp(0, "      * generated\n") && map.DeleteExp(0, 2);
    if (!edited || !map.Export(ProgramPath(folder + "edited.ixm")))
    {
        error = "could not edit the sample index map: " + map.GetMessage().Str();
        return false;
    }
    return true;
}

// ---- models (.mod) --------------------------------------------------------------------

// A model with a fixed vocabulary, as a language model has one.
class CFuzzModel : public CTorvaModel
{
public:
    void GetSymbolNames(CStringArray& names) const override
    {
        // The list includes the action names of kGrammar: assign, if, add and mul. Keep them in
        // step when the grammar's actions are renamed.
        for (const char* s : {"program", "stat", "assign", "if", "add", "mul", "name"})
            names.Add(CStdString(s));
    }
    void GetValueNames(CStringArray& names) const override
    {
        // These are the names used in the sample XML model. The sample program also assigns d,
        // which is left out here.
        for (const char* s : {"a", "b", "c"})
            names.Add(CStdString(s));
    }
    // CreateModel gives an empty model and Clone a copy of this one, both of this same class, so
    // the vocabulary stays with them. Nothing here keeps the pointer, so the caller has to delete
    // the object.
    CTorvaModel* CreateModel() const override { return new CFuzzModel(); }
    CTorvaModel* Clone() const override { return new CFuzzModel(*this); }
};

// The queries of the later stages on an accepted model, then the model
// written and read back as the model job and the workspace do.
const char* QueryAndWriteAgain(CFuzzModel& model, const char* pszAgain)
{
    CStdString dump;
    model.DumpTree(dump, model.GetRoot(), -1);
    // Object ids run from 0 to the count - 1, so an empty model skips this loop and is still
    // dumped, checked and written.
    for (int id = 0; id < model.GetObjectCount(); ++id)
    {
        (void)model.GetSourceText(id);
        (void)model.GetBeginLine(id);
        (void)model.GetEndLine(id);
        (void)model.GetSymbolText(id);
        (void)model.GetValueText(id);
    }
    // The outcome of the check is ignored on purpose: an accepted model with complaints is not
    // reported, and the check only has to run to its end.
    CTorvaModel::CBoolArray fatal;
    CTorvaModel::CIntArray ids;
    CTorvaModel::CStringArray messages;
    (void)model.IsConsistent(fatal, ids, messages);
    CStdSerializer writer;
    const std::string again = WorkFolder() + pszAgain;
    if (!writer.Save(model, CStdString(again)))
        return "an accepted model could not be written again";
    CFuzzModel reread;
    CStdSerializer reader;
    if (!reader.Load(reread, CStdString(again)))
        return "a model written from an accepted one is refused";
    return nullptr;
}

const char* RunModel(const uint8_t* data, size_t size)
{
    const std::string path = WriteInput("input.mod", data, size);
    CFuzzModel model;
    CStdSerializer serializer;
    if (!serializer.Load(model, CStdString(path)))
    {
        // A refused load must leave the model empty, or a caller could go on with half a model.
        // This is tested before Refused(), so it is reported even if the refusal came with a
        // proper message.
        if (model.GetObjectCount() != 0)
            return "a refused model file left objects behind";
        return Refused(serializer.GetError());
    }
    return QueryAndWriteAgain(model, "again.mod");
}

bool SeedModels(const std::string& folder, std::string& error)
{
    CRumaParseTree tree;
    if (!ParseSample(tree, error))
        return false;
    CFuzzModel model;
    model.CreateFromParser(tree, 1, CStdString("C:\\src\\calc.txt"), true);
    model.SetModelText("sample");
    model.BuildIncludeTree(CStdPath("C:\\src\\", true));
    model.SetIndexMapPath(CStdPath("C:\\maps\\calc.ixm"));
    // Removes the last object so that the seed holds a model that has been edited after its
    // creation. The test keeps the sole object of a one-object model.
    if (model.GetObjectCount() > 1)
        model.DeleteObject(model.GetObjectCount() - 1);
    CFuzzModel empty;
    empty.Init("C:\\src\\empty.txt");
    CStdSerializer first;
    CStdSerializer second;
    // The two saves use their own serializers, so the error text can join both messages. If the
    // first save fails, the second is not tried.
    if (!first.Save(model, CStdString(folder + "calc.mod")) || !second.Save(empty, CStdString(folder + "empty.mod")))
    {
        error = "could not write a model: " + first.GetError().Str() + second.GetError().Str();
        return false;
    }
    return true;
}

// ---- XML model files ---------------------------------------------------------------------

// Offsets in the sample program: a 10, = 12, b 23, ; 29, if 31, c 34, d 41.
const char* const kXmlModel = R"(<?xml version="1.0" encoding="utf-8"?>
<model source="prog.calc">
  <object name="program" type="definition" scope="true" decl="true" symbol="PROG">
    <object name="assign" type="definition" decl="true" position="10" length="20" symbol="a">
      <object name="name" type="value" subtype="identifier" value="a" position="10" length="1"/>
      <object name="ref" type="reference" value="b" position="23" length="1" symbol="b"/>
    </object>
    <object name="if" subname="then" type="connection" subtype="normal" position="31" length="16">
      <object name="ref" type="reference" value="c" position="34" length="1" symbol="a"/>
      <object name="lit" type="value" position="45" length="1"/>
    </object>
  </object>
</model>
)";

const CRumaTokenDefTree& SampleTokenDefinitions()
{
    // Built once and kept until the program ends, so the reference handed to each reader stays
    // valid. kTokens is fixed text, so a refusal cannot come from the fuzz input and aborts
    // instead of being returned as a finding.
    static const CRumaTokenDefTree definitions = [] {
        CRumaTokenizer tokenizer;
        if (!tokenizer.CreateDefinitions(kTokens, false))
        {
            std::fprintf(stderr, "migrix fuzz: the sample token definitions are refused\n");
            std::abort();
        }
        return tokenizer.GetDefinitions();
    }();
    return definitions;
}

// An id of the reader's lists that names no object of the model.
bool NamesNoObject(const CStdArray<CTorvaXmlId>& ids, const CTorvaModel& model)
{
    for (const CTorvaXmlId& id : ids)
    {
        // Valid ids run from 0 to the count - 1. In a model of five objects 4 passes, while 5 and
        // -1 do not; in an empty model any entry at all is a failure.
        if (id.idObject < 0 || id.idObject >= model.GetObjectCount())
            return true;
    }
    return false;
}

const char* RunXmlModel(const uint8_t* data, size_t size)
{
    const std::string path = WriteInput("input.xml", data, size);
    CTorvaXmlModelReader reader(SampleTokenDefinitions(), 0);
    CFuzzModel model;
    // The base folder is passed because the XML names its source by a relative path;
    // MakeWorkFolder writes prog.calc there. An input that names another file depends on whether
    // that exists.
    if (!reader.Read(WorkBase(), ProgramPath(path), model))
        return Refused(reader.GetError());
    if (NamesNoObject(reader.GetDeclarations(), model) || NamesNoObject(reader.GetUnresolvedReferences(), model))
        return "a declaration or an unresolved reference names no object";
    // The model job saves what it reads.
    return QueryAndWriteAgain(model, "again-xml.mod");
}

bool SeedXmlModels(const std::string& folder, std::string& error)
{
    // A model element with a source but no objects, the smallest XML model among the seeds.
    const std::string empty = std::string("<model source=\"") + kXmlModelSource + "\"/>\n";
    if (!WriteHostText(folder + "calc-model.xml", kXmlModel) ||
        !WriteHostText(folder + "empty-model.xml", empty.c_str()))
    {
        error = "could not write an XML model";
        return false;
    }
    return true;
}

// ---- token definitions: XML and the stream form --------------------------------------------

const char* RunTokenDefinitions(const uint8_t* data, size_t size)
{
    // The bytes are read in both forms; one of them at most takes them.
    const std::string path = WriteInput("input.xml", data, size);
    CRumaTokenDefTree xml;
    const bool bXml = xml.LoadXml(ProgramPath(path));
    CRumaTokenDefTree stream;
    const bool bStream = stream.LoadFromFile(ProgramPath(path));
    // Both refusals are tested here, since the text joined below always contains " / " and is
    // never empty, so Refused() could not notice a missing message. The form that did not take the
    // bytes must explain itself even when the other one did.
    if ((!bXml && xml.GetMessage().IsEmpty()) || (!bStream && stream.GetMessage().IsEmpty()))
        return "token definitions were refused without a message";
    if (!bXml && !bStream)
        return Refused(xml.GetMessage() + " / " + stream.GetMessage());
    // XML wins if both forms should accept the bytes. Whichever was loaded is formatted as XML and
    // then goes through the stream form, so XML input also exercises the stream writer and reader.
    CRumaTokenDefTree& loaded = bXml ? xml : stream;
    CStdString text;
    loaded.FormatXml(text);
    if (!loaded.SaveToFile(ProgramPath(WorkFolder() + "again.tdf")))
        return "accepted token definitions could not be written in their stream form";
    CRumaTokenDefTree reread;
    if (!reread.LoadFromFile(ProgramPath(WorkFolder() + "again.tdf")))
        return "token definitions written from accepted ones are refused";
    return nullptr;
}

bool SeedTokenDefinitions(const std::string& folder, std::string& error)
{
    // After XML decoding the second token's name reads #include "extra.xml". The file itself is
    // not among the seeds: MakeWorkFolder writes it beside input.xml, where the bare name can be
    // found.
    const std::string withInclude = R"(<tokens name="main" casesensitivity="true">
   <token name="A"><pattern regex='aa'/></token>
   <token name="#include &quot;extra.xml&quot;"/>
   <tokens name="inner"><token name="B" type="keyword"><pattern regex='b+'/></token></tokens>
</tokens>
)";
    CRumaTokenDefTree tree;
    if (!tree.ParseXml(kTokens))
    {
        error = "the sample token definitions do not read: " + tree.GetMessage().Str();
        return false;
    }
    if (!tree.SaveXml(ProgramPath(folder + "calc.xml")) || !tree.SaveToFile(ProgramPath(folder + "calc.tdf")) ||
        !WriteHostText(folder + "include.xml", withInclude.c_str()))
    {
        error = "could not write token definitions: " + tree.GetMessage().Str();
        return false;
    }
    return true;
}

// ---- BNF grammar texts ---------------------------------------------------------------

const char* RunGrammar(const uint8_t* data, size_t size)
{
    const std::string path = WriteInput("input.bnf", data, size);
    CRumaParser parser;
    parser.SetPumpMessages(false);
    // Only the grammar text comes from the input; the token definitions are the fixed calc.xml of
    // the working folder. A grammar that names tokens missing there depends on the loader's
    // handling of unknown names.
    if (!parser.LoadFrom(CStdString(path), CStdString(WorkFolder() + "calc.xml")))
        return Refused(parser.GetMessage());
    if (!parser.Parse(kProgram) && parser.GetMessage().IsEmpty())
        return "a failed parse without a message";
    return nullptr;
}

bool SeedGrammars(const std::string& folder, std::string& error)
{
    if (!WriteHostText(folder + "calc.bnf", kGrammar) || !WriteHostText(folder + "include.bnf", kGrammarWithInclude))
    {
        error = "could not write grammar texts";
        return false;
    }
    return true;
}

// ---- project files --------------------------------------------------------------------

// An option tree as a project builds it: plain options of each kind, an I/O
// group, a read-only option, an array group and a directory.
void BuildProjectTree(CKivOptionTree& tree)
{
    tree.CreateRoot();
    const int general = tree.AddGroup("General", KIVSUB_NORMAL, false, -1);
    CKivOption option;
    option.SetInteger("Threads", 4);
    tree.AddChild(option, general);
    // The value holds the characters that XML has to escape, so writing and reading the project
    // file must carry them through intact.
    option.SetString("Name", "a <b> & \"c\"");
    tree.AddChild(option, general);
    option.SetBoolean("Verbose", false);
    tree.AddChild(option, general);
    option.SetFloatingPoint("Ratio", 0.5);
    tree.AddChild(option, general);
    CKivStringArray choices;
    choices.Add("Fast");
    choices.Add("Full");
    option.SetChoice("Mode", choices, 0);
    tree.AddChild(option, general);
    option.SetString("Edition", "1");
    option.SetReadOnly(true);
    tree.AddChild(option, general);
    option.SetDirectory("Root", CKivOptionPath(), "C:\\Proj\\");
    tree.AddChild(option, general);
    CKivIoGroup group;
    group.DefineInputDirectory("Sources", KIVIO_SUBDIRS | KIVIO_INCLUDE);
    // The path names the directory option Root inside the group General, both added above.
    // Renaming either one means changing this text as well.
    group.SetBasePath("\\General\\Root\\");
    tree.AddIoGroup(group, false, -1);
    const int steps = tree.AddGroup("Steps", KIVSUB_NORMAL, true, -1);
    option.SetString("Command", "run");
    tree.AddChild(option, steps);
}

// The input is read into a tree of its own and then merged into the tree built in code, as the
// project file is only one part of a project. The merged tree is what gets saved and read again.
// Type, name and version are the same constants for both reads and the save.
const char* RunProject(const uint8_t* data, size_t size)
{
    const std::string path = WriteInput("project.xml", data, size);
    CKivOptionTree imported;
    CStdString report;
    if (!CKivProjectFile::Read(ProgramPath(path), PROJECT_TYPE, kProjectName, kProjectVersion, imported, report))
        return Refused(report);
    CKivOptionTree tree;
    BuildProjectTree(tree);
    CKivProjectFile::Merge(tree, imported, report);
    const CStdPath again = ProgramPath(WorkFolder() + "again.xml");
    if (!CKivProjectFile::Save(again, tree, PROJECT_TYPE, kProjectName, kProjectVersion, CStdString("fuzz")))
        return "a project read from an accepted file could not be written";
    CKivOptionTree reread;
    if (!CKivProjectFile::Read(again, PROJECT_TYPE, kProjectName, kProjectVersion, reread, report))
        return "a project file written from an accepted one is refused";
    return nullptr;
}

bool SeedProjects(const std::string& folder, std::string& error)
{
    CKivOptionTree tree;
    BuildProjectTree(tree);
    if (!CKivProjectFile::Save(ProgramPath(folder + "project.xml"), tree, PROJECT_TYPE, kProjectName, kProjectVersion,
                               CStdString("A project of every option kind")))
    {
        error = "could not write a project file";
        return false;
    }
    return true;
}

// The names are the keys that FindTarget() compares, so each must stay unique, also against the
// names of the language layer.
const STarget kTargets[] = {
    {"ParserFileFuzz", RunParserFile, SeedParserFiles},
    {"ParseTreeFuzz", RunParseTree, SeedParseTrees},
    {"IndexMapFuzz", RunIndexMap, SeedIndexMaps},
    {"ModelFuzz", RunModel, SeedModels},
    {"TokenDefFuzz", RunTokenDefinitions, SeedTokenDefinitions},
    {"GrammarFuzz", RunGrammar, SeedGrammars},
    {"ProjectFuzz", RunProject, SeedProjects},
    {"XmlModelFuzz", RunXmlModel, SeedXmlModels},
};

} // namespace

void SetSeedCheck(bool bOn)
{
    g_bSeedCheck = bOn;
}

bool IsSeedCheck()
{
    return g_bSeedCheck;
}

// Replaces a file that already exists. If the open fails, the stream is already in its failed
// state, the write does nothing and the result is false.
bool WriteHostFile(const std::string& path, const void* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

bool WriteHostText(const std::string& path, const char* text)
{
    return WriteHostFile(path, text, std::strlen(text));
}

// The same name is overwritten on every run, so runs within one process must follow one another.
// The name must not be that of a fixed file such as calc.xml or part.bnf, because those are
// written once and later runs still need them. A failed write aborts, as it says nothing about the
// loader under test.
std::string WriteInput(const char* name, const uint8_t* data, size_t size)
{
    const std::string path = WorkFolder() + name;
    if (!WriteHostFile(path, data, size))
    {
        std::fprintf(stderr, "migrix fuzz: could not write %s\n", path.c_str());
        std::abort();
    }
    return path;
}

// Turns a refusal into the result of a run. Normally a refusal with a message is the right answer
// to bad bytes and gives nullptr, and one without a message is a finding. In a seed check the
// files are known to be valid, so any refusal is a finding; its message goes to stderr because the
// returned text is a fixed literal.
const char* Refused(const CStdString& message)
{
    if (g_bSeedCheck)
    {
        std::fprintf(stderr, "refused: %s\n", message.GetString());
        return "a valid file was refused";
    }
    return message.IsEmpty() ? "a file was refused without a message" : nullptr;
}

const std::string& WorkFolder()
{
    static const std::string s_folder = MakeWorkFolder();
    return s_folder;
}

const STarget* GetTargets(int& count)
{
    // The loaders of this file, then those of the language layer.
    static const std::vector<STarget> s_targets = [] {
        std::vector<STarget> all(std::begin(kTargets), std::end(kTargets));
        int n = 0;
        const STarget* language = GetLanguageTargets(n);
        all.insert(all.end(), language, language + n);
        return all;
    }();
    count = static_cast<int>(s_targets.size());
    return s_targets.data();
}

const STarget* FindTarget(const char* name)
{
    int count = 0;
    const STarget* targets = GetTargets(count);
    for (int i = 0; i < count; ++i)
    {
        // The match is exact and case-sensitive. If a name occurred twice the first would win, and
        // the targets of this file come before those of the language layer. An unknown name gives
        // nullptr, which the caller has to check.
        if (std::strcmp(targets[i].name, name) == 0)
            return &targets[i];
    }
    return nullptr;
}

} // namespace FuzzLoaders
