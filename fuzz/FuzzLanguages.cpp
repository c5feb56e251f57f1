// Fuzz entries of the language layer: the model files of the four languages,
// the workspace file, model definitions (.mdl), object notation texts and
// the JCL and BMS sources the preprocessors read. The properties are those
// of fuzz/FuzzLoaders.h: a refused input says why; an accepted one answers
// the queries later stages put to it and survives being written and read
// back.
//
// The seeds are made by the program: small sources of each language parsed
// with the production grammars and modelled as the model job does, a
// workspace that registers them, the production model definitions, object
// notation written from those models, and the sources themselves.
#include "fuzz/FuzzLoaders.h"

#include "base/StdPath.h"
#include "base/StdStream.h"
#include "languages/bms/BmsLanguage.h"
#include "languages/bms/BmsPreprocessor.h"
#include "languages/cobol/CobolLanguage.h"
#include "languages/jcl/JclLanguage.h"
#include "languages/jcl/JclPreprocessor.h"
#include "languages/sql/SqlLanguage.h"
#include "model/hyper/TorvaMdlInterpreter.h"
#include "model/hyper/TorvaSpec.h"
#include "model/kernel/TorvaLinkerView.h"
#include "model/lang/LangHyperModel.h"
#include "model/lang/LangLanguage.h"
#include "model/lang/LangModel.h"
#include "parser/RumaParser.h"
#include "preprocessor/QuarnIndexMap.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#ifndef MIGRIX_GRAMMAR_DIR
#define MIGRIX_GRAMMAR_DIR "production/0.1 - Grammars"
#endif

namespace FuzzLoaders {

namespace {

// ---- the languages and their sample sources ---------------------------------------------------

struct SLanguage
{
    int id;                 // TORVA_LANGUAGE_*
    const char* grammar;    // file title in the grammar folder
    const char* file;       // the sample's file name
    const char* source;     // the sample
};

const SLanguage kLanguages[] = {
    // In the preprocessor's output form: the indicator in column 1.
    {TORVA_LANGUAGE_COBOL, "Cobol", "FUZZPROG.cbl",
     " IDENTIFICATION DIVISION.\n"
     " PROGRAM-ID. FUZZPROG.\n"
     " DATA DIVISION.\n"
     " WORKING-STORAGE SECTION.\n"
     "* the record\n"
     " 01 WS-REC.\n"
     "    05 WS-A PIC X(4).\n"
     "    05 WS-B PIC 9(3) VALUE 7.\n"
     "    05 WS-C REDEFINES WS-B PIC X(3).\n"
     " PROCEDURE DIVISION.\n"
     " MAIN-PARA.\n"
     "* move and test\n"
     "     MOVE 'ABCD' TO WS-A\n"
     "     IF WS-B > 3\n"
     "        DISPLAY WS-A\n"
     "     END-IF\n"
     "     PERFORM SUB-PARA\n"
     "     CALL 'SUBPROG' USING WS-REC\n"
     "     STOP RUN.\n"
     " SUB-PARA.\n"
     "     ADD 1 TO WS-B.\n"},
    {TORVA_LANGUAGE_JCL, "IbmJcl", "FUZZJOB.jcl",
     "//FUZZJOB  JOB (ACCT),'FUZZ',CLASS=A\n"
     "//* the steps\n"
     "//STEP1    EXEC PGM=FUZZPROG,PARM='RUN 1'\n"
     "//IN       DD DSN=PROD.IN.DATA,DISP=SHR\n"
     "//OUT      DD DSN=PROD.OUT(+1),DISP=(NEW,CATLG)\n"
     "//SYSIN    DD *\n"
     "  SORT FIELDS=(1,10,CH,A)\n"
     "/*\n"
     "// IF (STEP1.RC = 0) THEN\n"
     "//STEP2    EXEC FUZZPROC\n"
     "// ENDIF\n"},
    {TORVA_LANGUAGE_SQL, "Db2Plsql", "FUZZ.sql",
     "CREATE TABLE ACCT (ID INTEGER NOT NULL, NAME VARCHAR(20), PRIMARY KEY (ID));\n"
     "CREATE INDEX ACCTX ON ACCT (NAME);\n"
     "CREATE VIEW ACCTV AS SELECT ID, NAME FROM ACCT WHERE ID > 10;\n"},
    {TORVA_LANGUAGE_BMS, "Bms", "FUZZSET.bms",
     "FUZZSET  DFHMSD TYPE=MAP,MODE=INOUT,LANG=COBOL\n"
     "FUZZMAP  DFHMDI SIZE=(24,80),LINE=1,COLUMN=1\n"
     "         DFHMDF POS=(1,1),LENGTH=10,ATTRB=ASKIP,INITIAL='HELLO'\n"
     "NAME     DFHMDF POS=(2,1),LENGTH=20,ATTRB=UNPROT\n"
     "         DFHMSD TYPE=FINAL\n"
     "         END\n"},
};

std::string GrammarPath(const char* title)
{
    return std::string(MIGRIX_GRAMMAR_DIR) + "/" + title;
}

// The language manager of the client edition's four front-end languages.
const CTorvaLanguageMgr& Languages()
{
    static const CTorvaLanguageMgr s_mgr = [] {
        CTorvaLanguageMgr mgr;
        mgr.Add(CCobolLanguage(TORVA_LANGUAGE_COBOL, CStdString("Cobol")));
        mgr.Add(CJclLanguage(TORVA_LANGUAGE_JCL, CStdString("Jcl")));
        mgr.Add(CSqlLanguage(TORVA_LANGUAGE_SQL, CStdString("Sql")));
        mgr.Add(CBmsLanguage(TORVA_LANGUAGE_BMS, CStdString("Bms")));
        return mgr;
    }();
    return s_mgr;
}

const CLangLanguage& LanguageOf(int id)
{
    CTorvaLanguageMgr& mgr = const_cast<CTorvaLanguageMgr&>(Languages());
    return *static_cast<const CLangLanguage*>(mgr.GetLanguage(mgr.FindIndexById(id)));
}

std::unique_ptr<CLangModel> NewModel(int languageId)
{
    return std::unique_ptr<CLangModel>(static_cast<CLangModel*>(LanguageOf(languageId).CreateModel()));
}

// The sample of the language modelled as the model job does: parsed with the
// production grammar, built, linked within itself and its views made.
bool BuildSample(const SLanguage& language, const std::string& folder, std::unique_ptr<CLangModel>& model,
                 std::string& error)
{
    CRumaParser parser;
    parser.SetPumpMessages(false);
    if (!parser.Load(CStdString(GrammarPath(language.grammar)), false))
    {
        error = std::string(language.grammar) + ": " + parser.GetMessage().Str();
        return false;
    }
    const std::string path = folder + language.file;
    CRumaParseTree tree;
    CStdArray<CStdString> errors;
    if (!LanguageOf(language.id)
             .ParseRecovering(parser, CStdString(language.source), CStdString(path), nullptr, tree, errors))
    {
        error = std::string(language.file) + ": " + (errors.IsEmpty() ? parser.GetMessage() : errors[0]).Str();
        return false;
    }
    CTorvaLanguageMgr mgr(Languages());
    model = NewModel(language.id);
    model->CreateFromParser(tree, mgr.FindIndexById(language.id), CStdString(path), true);
    model->OnModelCreated(mgr);
    model->UpdateViews();
    return true;
}

// ---- language models (.mod) -----------------------------------------------------------------

// What later stages ask of a model read back: its dump and checks, the views,
// its linker view, the object notation of its tree.
void QueryLanguageModel(CLangModel& model)
{
    CStdString dump;
    model.DumpTree(dump, model.GetRoot(), -1);
    CTorvaModel::CBoolArray fatal;
    CTorvaModel::CIntArray ids;
    CTorvaModel::CStringArray messages;
    (void)model.IsConsistent(fatal, ids, messages);
    (void)model.CheckConsistency(-1);
    (void)model.GetStructureText(model.GetRoot());
    std::unique_ptr<CTorvaLinkerView> view(model.BuildLinkerView());
    if (model.GetRoot() >= 0)
        (void)CTorvaSpec::FormatObject(model, model.GetRoot(), -1);
}

const char* RunLanguageModel(const uint8_t* data, size_t size)
{
    // The file is read as a model of each language: it may be any of them.
    const std::string path = WriteInput("input.mod", data, size);
    int accepted = 0;
    for (const SLanguage& language : kLanguages)
    {
        std::unique_ptr<CLangModel> model = NewModel(language.id);
        CStdSerializer reader;
        if (!reader.Load(*model, CStdString(path)))
        {
            if (model->GetObjectCount() != 0)
                return "a refused model file left objects behind";
            if (reader.GetError().IsEmpty())
                return "a model file was refused without a message";
            continue;
        }
        ++accepted;
        QueryLanguageModel(*model);
        const std::string again = WorkFolder() + "again.mod";
        CStdSerializer writer;
        if (!writer.Save(*model, CStdString(again)))
            return "an accepted model could not be written again";
        std::unique_ptr<CLangModel> reread = NewModel(language.id);
        CStdSerializer rereader;
        if (!rereader.Load(*reread, CStdString(again)))
            return "a model written from an accepted one is refused";
    }
    if (accepted == 0 && IsSeedCheck())
        return "a valid model file was refused by every language";
    return nullptr;
}

bool SeedLanguageModels(const std::string& folder, std::string& error)
{
    for (const SLanguage& language : kLanguages)
    {
        std::unique_ptr<CLangModel> model;
        if (!BuildSample(language, "C:\\src\\", model, error))
            return false;
        CStdSerializer writer;
        if (!writer.Save(*model, CStdString(folder + language.file + ".mod")))
        {
            error = writer.GetError().Str();
            return false;
        }
    }
    return true;
}

// ---- the workspace (Workspace.hm) --------------------------------------------------------------

// A workspace of the four samples in the folder (host path ending in '/'):
// the workspace file and the model files.
bool WriteWorkspace(const std::string& folder, std::string& error)
{
    CLangHyperModel hm;
    hm.InitWorkspace(CStdPath(CStdString(folder), true));
    hm.SetLanguageMgr(Languages());
    for (const SLanguage& language : kLanguages)
    {
        std::unique_ptr<CLangModel> model;
        if (!BuildSample(language, folder, model, error))
            return false;
        if (hm.AddModel(*model, CStdPath(CStdString(folder + language.file))) < 0)
        {
            error = "could not register " + std::string(language.file) + ": " + hm.GetLastError().Str();
            return false;
        }
    }
    for (int id = 0; id < hm.GetModelCount(); ++id)
    {
        if (!hm.SaveModel(id))
        {
            error = hm.GetLastError().Str();
            return false;
        }
    }
    if (!hm.SaveWorkspace(CStdPath()))
    {
        error = hm.GetLastError().Str();
        return false;
    }
    return true;
}

// The model files of the sample workspace, by name below the folder, made
// once per process and written afresh for every input (an accepted
// workspace may save its models over them).
const std::vector<std::pair<std::string, std::string>>& WorkspaceModelFiles()
{
    static const std::vector<std::pair<std::string, std::string>> s_files = [] {
        std::vector<std::pair<std::string, std::string>> files;
        const std::string folder = WorkFolder() + "sample-ws/";
        std::error_code code;
        std::filesystem::create_directories(folder, code);
        std::string error;
        if (code || !WriteWorkspace(folder, error))
        {
            std::fprintf(stderr, "migrix fuzz: no sample workspace: %s\n", error.c_str());
            std::abort();
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        {
            if (!entry.is_regular_file() || entry.path().extension() != ".mod")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            files.emplace_back(std::filesystem::relative(entry.path(), folder).string(), bytes.str());
        }
        return files;
    }();
    return s_files;
}

void QueryWorkspace(CLangHyperModel& hm)
{
    for (int id = 0; id < hm.GetModelCount(); ++id)
    {
        (void)hm.GetRelativeModelPath(id);
        (void)hm.GetModelLanguageId(id);
        CLangModel& model = hm.GetModel(id);
        if (model.GetModelId() != -1)
            QueryLanguageModel(model);
        for (int local = 0; local < 4; ++local)
        {
            (void)hm.GetGlobalSymbolId(id, local);
            (void)hm.GetGlobalValueId(id, local);
        }
        hm.UnloadModel(id);
    }
}

const char* RunWorkspace(const uint8_t* data, size_t size)
{
    const std::string folder = WorkFolder() + "ws/";
    for (const auto& [name, bytes] : WorkspaceModelFiles())
    {
        const std::filesystem::path file = std::filesystem::path(folder) / name;
        std::error_code code;
        std::filesystem::create_directories(file.parent_path(), code);
        if (code || !WriteHostFile(file.string(), bytes.data(), bytes.size()))
            std::abort();
    }
    WriteInput("ws/Workspace.hm", data, size);
    const CStdPath dir(CStdString(folder), true);
    {
        CLangHyperModel hm;
        if (!hm.OpenWorkspace(Languages(), dir))
        {
            // A file read whole whose models have languages the manager
            // does not know keeps its content; any other refusal leaves
            // nothing.
            if (hm.GetModelCount() != 0 && hm.MatchesLanguageMgr(Languages()))
                return "a refused workspace file left models behind";
            return Refused(hm.GetLastError());
        }
        QueryWorkspace(hm);
        const std::string againFolder = WorkFolder() + "ws-again/";
        std::error_code code;
        std::filesystem::create_directories(againFolder, code);
        if (!hm.SaveWorkspace(CStdPath(CStdString(againFolder), true)))
            return "an accepted workspace could not be written again";
        CLangHyperModel reread;
        if (!reread.OpenWorkspace(Languages(), CStdPath(CStdString(againFolder), true)))
            return "a workspace written from an accepted one is refused";
    }
    return nullptr;
}

bool SeedWorkspaces(const std::string& folder, std::string& error)
{
    // The workspace file alone: its models are the target's fixed files.
    const std::string work = folder + "work/";
    std::error_code code;
    std::filesystem::create_directories(work, code);
    if (code || !WriteWorkspace(work, error))
        return false;
    std::filesystem::rename(work + "Workspace.hm", folder + "Workspace.hm", code);
    std::filesystem::remove_all(work, code);
    return !code;
}

// ---- model definitions (.mdl) --------------------------------------------------------------------

// The samples' models, built once: the definitions are tried on them.
const std::vector<std::unique_ptr<CLangModel>>& SampleModels()
{
    static const std::vector<std::unique_ptr<CLangModel>> s_models = [] {
        std::vector<std::unique_ptr<CLangModel>> models;
        for (const SLanguage& language : kLanguages)
        {
            std::unique_ptr<CLangModel> model;
            std::string error;
            if (!BuildSample(language, "C:\\src\\", model, error))
            {
                std::fprintf(stderr, "migrix fuzz: no sample model: %s\n", error.c_str());
                std::abort();
            }
            models.push_back(std::move(model));
        }
        return models;
    }();
    return s_models;
}

const char* RunMdl(const uint8_t* data, size_t size)
{
    static CTorvaMdlInterpreter s_master = [] {
        CTorvaMdlInterpreter interpreter;
        if (!interpreter.CreateParser())
            std::abort();
        return interpreter;
    }();
    const std::string path = WriteInput("input.mdl", data, size);
    CTorvaMdlInterpreter& interpreter = s_master;
    if (!interpreter.LoadFile(CStdPath(CStdString(path))))
    {
        if (interpreter.IsReady())
            return "a refused definition left the interpreter ready";
        return Refused(interpreter.GetMessage());
    }
    for (const std::unique_ptr<CLangModel>& model : SampleModels())
    {
        CLangModel copy(*model);
        if (!interpreter.Validate(&copy))
            (void)interpreter.GetTrace().Format(0);
        interpreter.SetModel(nullptr);
    }
    return nullptr;
}

bool SeedMdl(const std::string& folder, std::string& error)
{
    // The production definitions, and one of every element form.
    for (const char* title : {"Cobol", "IbmJcl", "Db2Plsql", "Bms"})
    {
        std::error_code code;
        std::filesystem::copy_file(GrammarPath(title) + ".mdl", folder + title + ".mdl",
                                   std::filesystem::copy_options::overwrite_existing, code);
        if (code)
        {
            error = std::string(title) + ".mdl: " + code.message();
            return false;
        }
    }
    return true;
}

// ---- object notation texts -----------------------------------------------------------------------

// Whether the notation of the subtree reads back: the writer gives a
// compound reference without sub-objects (right-in-left, left-in-right,
// array, multiple) a value part, and a declared connection its "#", neither
// of which the grammar reads.
bool NotationReadsBack(const CTorvaModel& model, int object)
{
    const CTorvaObject& o = model.GetObjectConst(object);
    if ((o.IsCompoundReference() && o.GetSubObjectCount() == 0) || (o.IsConnection() && o.IsDeclaration()))
        return false;
    for (int i = 0; i < o.GetSubObjectCount(); ++i)
    {
        if (!NotationReadsBack(model, o.GetSubObject(i)))
            return false;
    }
    return true;
}

const char* RunOsl(const uint8_t* data, size_t size)
{
    static const CTorvaSpec s_master = [] {
        CTorvaSpec spec;
        if (!spec.CreateParser())
            std::abort();
        return spec;
    }();
    const CStdString text(std::string(reinterpret_cast<const char*>(data), size));
    CTorvaSpec spec(s_master);
    for (const std::unique_ptr<CLangModel>& sample : SampleModels())
    {
        CLangModel target(*sample);
        const int first = spec.InsertObjects(target, text, target.GetRoot(), -1);
        if (first == -1)
        {
            if (const char* fault = Refused(spec.GetMessage()))
                return fault;
            continue;
        }
        CTorvaModel::CBoolArray fatal;
        CTorvaModel::CIntArray ids;
        CTorvaModel::CStringArray messages;
        if (!target.IsConsistent(fatal, ids, messages))
        {
            for (int i = 0; i < fatal.GetSize(); ++i)
            {
                if (fatal[i])
                    return "inserted objects left the model inconsistent";
            }
        }
        // The inserted tree written in the notation reads back, where the
        // notation can express it.
        const CStdString written = CTorvaSpec::FormatObject(target, first, -1);
        CLangModel again(*sample);
        if (NotationReadsBack(target, first) && spec.InsertObjects(again, written, again.GetRoot(), -1) == -1)
            return "the notation of inserted objects does not read back";
        QueryLanguageModel(target);
    }
    return nullptr;
}

bool SeedOsl(const std::string& folder, std::string& error)
{
    const char* const texts[] = {
        "#program:(name=!<\"P\">, #data:(name=!<\"A\">, level=<\"01\">), stat::move(ref&<\"A\">, lit::string=<\"X\">))",
        "stat::call(name&<\"SUB\">, parm+)",
        "ref&^<\"A\">, ref&<, ref&>, ref&[], ref&...",
        "::sub=<\"v\\\"q\">, a::b:(c)",
    };
    int n = 0;
    for (const char* text : texts)
    {
        if (!WriteHostText(folder + "text" + std::to_string(n++) + ".osl", text))
        {
            error = "could not write an object notation text";
            return false;
        }
    }
    // The notation of every sample model.
    for (const std::unique_ptr<CLangModel>& model : SampleModels())
    {
        const CStdString text = CTorvaSpec::FormatObject(*model, model->GetRoot(), -1);
        if (!WriteHostText(folder + "model" + std::to_string(n++) + ".osl", text.GetString()))
        {
            error = "could not write an object notation text";
            return false;
        }
    }
    return true;
}

// ---- the JCL and BMS preprocessors -------------------------------------------------------------

// A preprocessed source: the written text is the index map's expanded text,
// the map is sound, every expanded position maps into the source or into a
// text an edit put in, and the written map reads back.
const char* CheckPreprocessed(CQuarnPreprocessor& pre, const std::string& output, const std::string& mapPath)
{
    // The bytes as written (a reader in text mode would take a line end
    // "\r\n" in the text for "\n").
    std::ifstream in(output, std::ios::binary);
    if (!in)
        return "the preprocessed source was not written";
    std::ostringstream written;
    written << in.rdbuf();
    CQuarnIndexMap& map = pre.indexMap;
    if (written.str() != map.GetExpText().Str())
        return "the written source is not the index map's text";
    if (!map.IsEmpty() && !map.CheckConsistency().IsEmpty())
        return "the index map of a preprocessed source is not sound";
    for (int p = 0; p < map.GetExpLength(); ++p)
    {
        int start = p;
        int span = 1;
        if (map.ExpToSrc(start, span) < 0)
            return "a position of the preprocessed source maps nowhere";
    }
    CQuarnIndexMap reread;
    reread.SetBasePath(CStdPath(CStdString(WorkFolder()), true));
    if (!reread.Import(CStdPath(CStdString(mapPath))))
        return "the index map of a preprocessed source is refused";
    return nullptr;
}

template <class PRE>
const char* RunPreprocessor(PRE& pre, const char* name, const uint8_t* data, size_t size)
{
    CStdPath source(CStdString(WriteInput(name, data, size)));
    const std::string output = WorkFolder() + name + ".exp";
    const std::string mapPath = WorkFolder() + name + ".ixm";
    std::remove(output.c_str());
    pre.SetBasePath(CStdPath(CStdString(WorkFolder()), true));
    const bool ok = pre.Preprocess(source, CStdPath(CStdString(output)), CStdPath(CStdString(mapPath)));
    if (!ok && pre.strMessage.IsEmpty())
        return "a source was refused without a message";
    if (!ok)
        return IsSeedCheck() ? Refused(pre.strMessage) : nullptr;
    return CheckPreprocessed(pre, output, mapPath);
}

const char* RunJclPreprocessor(const uint8_t* data, size_t size)
{
    static CJclPreprocessor s_pre = [] {
        CJclPreprocessor pre;
        if (!pre.Init(CStdString(GrammarPath("IbmJclPre")), CStdArray<CStdString>(), CStdPropValueTable(), false, true,
                      true))
            std::abort();
        return pre;
    }();
    return RunPreprocessor(s_pre, "input.jcl", data, size);
}

const char* RunBmsPreprocessor(const uint8_t* data, size_t size)
{
    static CBmsPreprocessor s_pre;
    return RunPreprocessor(s_pre, "input.bms", data, size);
}

bool SeedSources(const std::string& folder, int languageId, const char* const* more, std::string& error)
{
    for (const SLanguage& language : kLanguages)
    {
        if (language.id == languageId && !WriteHostText(folder + language.file, language.source))
        {
            error = "could not write a source";
            return false;
        }
    }
    for (int i = 0; more[i] != nullptr; ++i)
    {
        if (!WriteHostText(folder + "more" + std::to_string(i), more[i]))
        {
            error = "could not write a source";
            return false;
        }
    }
    return true;
}

bool SeedJclSources(const std::string& folder, std::string& error)
{
    // Continued statements of the three kinds, comment fields, columns 73
    // to 80 and in-stream data.
    const char* const more[] = {
        "//J2       JOB (ACCT),'TWO',                                               00000100\n"
        "//* A COMMENT BETWEEN\n"
        "//             CLASS=A                 COMMENT FIELD\n"
        "//S1       EXEC PGM=P,PARM='A STRING THAT GOES ON OVER THE END OF THE LINE X\n"
        "//             AND ENDS HERE'\n"
        "// IF (S1.RC = 0 &\n"
        "//     S1.RC < 8) THEN\n"
        "//D1       DD DSN=A.B.C,DISP=SHR                                          X\n"
        "//IN       DD DATA,DLM=$$\n"
        "// DATA LINE THAT LOOKS LIKE A STATEMENT\n"
        "$$\n"
        "// ENDIF   THE END\n",
        nullptr};
    return SeedSources(folder, TORVA_LANGUAGE_JCL, more, error);
}

bool SeedBmsSources(const std::string& folder, std::string& error)
{
    // A literal continued over three lines, sequence numbers.
    const char* const more[] = {"         DFHMDF POS=(1,1),LENGTH=60,INITIAL='FIRST PART OF THE LITERAL X00000100\n"
                                "               MIDDLE PART OF THE LITERAL THAT GOES ON AND ON AND X00000200\n"
                                "               END'                                                    00000300\n",
                                nullptr};
    return SeedSources(folder, TORVA_LANGUAGE_BMS, more, error);
}

const STarget kLanguageTargets[] = {
    {"LanguageModelFuzz", RunLanguageModel, SeedLanguageModels},
    {"WorkspaceFuzz", RunWorkspace, SeedWorkspaces},
    {"MdlFuzz", RunMdl, SeedMdl},
    {"OslFuzz", RunOsl, SeedOsl},
    {"JclPreprocessorFuzz", RunJclPreprocessor, SeedJclSources},
    {"BmsPreprocessorFuzz", RunBmsPreprocessor, SeedBmsSources},
};

} // namespace

const STarget* GetLanguageTargets(int& count)
{
    count = static_cast<int>(std::size(kLanguageTargets));
    return kLanguageTargets;
}

} // namespace FuzzLoaders
