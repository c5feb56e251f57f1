// A project for the pipeline job tests: a production directory and the
// groups of the preprocess, model, link, produce and patch jobs, all
// relative to it, on a temporary folder; test languages whose preprocessor
// is the COBOL preprocessor and whose models are plain language models read
// with a small grammar written by the fixture.
#pragma once

#include "jobs/JobPreprocess.h"
#include "languages/cobol/CobolPreprocessor.h"
#include "model/lang/LangLanguage.h"
#include "shell/core/KivIoGroup.h"
#include "shell/core/KivJob.h"
#include "shell/core/KivOption.h"
#include "shell/core/KivProject.h"
#include "shell/core/KivRunTimeInfo.h"
#include "tests/common/FileTestUtil.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace jobtest {

// A language whose preprocessor is the COBOL preprocessor.
class CPreLanguage : public CLangLanguage
{
public:
    CPreLanguage(int id, const char* name) : CLangLanguage(id, CStdString(name), -1) {}
    // Copies the whole object, so a copy made through the base class still has this class's
    // CreatePreprocessor.
    CTorvaLanguage* Clone() const override { return new CPreLanguage(*this); }
    CQuarnPreprocessor* CreatePreprocessor() const override { return new CCobolPreprocessor(); }
};

// The two languages differ only in id and name. "Cobol" and "Sql" are spelled the same way in the
// list the project constructor puts on the Sources group.
inline CTorvaLanguageMgr Languages()
{
    CTorvaLanguageMgr mgr;
    mgr.Add(CPreLanguage(TORVA_LANGUAGE_COBOL, "Cobol"));
    mgr.Add(CPreLanguage(TORVA_LANGUAGE_SQL, "Sql"));
    return mgr;
}

// Tokens and grammar of the test language: "name;" statements.
inline const char* Tokens()
{
    // The raw string keeps the backslashes, so the pattern holds \t as two characters instead of a
    // tab. The grammar refers to t_id and semi by these names, so a rename has to be made in both
    // texts.
    return R"(<?xml version="1.0" encoding="utf-8"?>
<tokens name="mini" language="mini" casesensitivity="false">
   <token name="t_id" type="identifier"><pattern regex='[a-z][a-z0-9]*'/></token>
   <token name="semi"><pattern regex=';'/></token>
   <token name="ws" type="comment"><pattern regex='[ \t\r\n]+'/></token>
</tokens>
)";
}

inline const char* Grammar()
{
    // The list is left-recursive and needs at least one statement: "a; b;" reduces a first and
    // then adds b, while a text without statements does not match prog.
    return "prog : stmts {program(0)} ;\n"
           "stmts : stmts stmt {0, 1} | stmt ;\n"
           "stmt : t_id semi {name=(0)} ;\n";
}

// The constructor builds the option tree, points the production directory at the temporary folder
// and writes the grammar files, so a test can start a job on the project straight away. The option
// paths below repeat the names used in BuildOptionTree and must change together with them.
class CJobTestProject : public CKivProject
{
public:
    static CKivOptionPath Prod() { return "\\Production Environment\\"; }
    static CKivOptionPath Sources() { return "\\Sources\\"; }
    static CKivOptionPath Copybooks() { return "\\Copybooks\\"; }
    static CKivOptionPath Copybooks2() { return "\\More Copybooks\\"; }
    static CKivOptionPath Expanded() { return "\\Expanded\\"; }
    static CKivOptionPath IndexMaps() { return "\\Index Maps\\"; }
    static CKivOptionPath Logging() { return "\\Logging\\"; }
    static CKivOptionPath Dump() { return "\\Dump\\"; }
    static CKivOptionPath Output() { return "\\Output\\"; }
    // Path of the boolean option that jobs take as their run switch; BuildOptionTree adds it
    // switched on.
    static CKivOptionPath Switch() { return "\\Steps\\Run\\"; }

    // Created before the constructor body, which already needs its path, and destroyed only after
    // the destructor body has run.
    migrix_test::TempDir temp{"migrix-jobs-"};

    CJobTestProject()
    {
        // The tree has to exist before the setters below can address its options by path. The call
        // reaches this class's BuildOptionTree because the base part is already complete here.
        Init(KIVPRJ_EXECPRO, "Job Test", "Project of the job tests", "1.0");
        BuildOptionTree();
        SetDefaults();
        CStdString root((temp.Path() + "/").c_str());
        SetPathOption(Prod(), CStdPath(root, true));
        // Group paths are relative to the production directory. The folder name may differ from
        // the option name: Copybooks lies in Copy, More Copybooks in Copy2 and Index Maps in Maps.
        SetGroupPath(Sources(), CStdString("Sources\\"));
        SetGroupPath(Copybooks(), CStdString("Copy\\"));
        SetGroupPath(Copybooks2(), CStdString("Copy2\\"));
        SetGroupPath(Expanded(), CStdString("Expanded\\"));
        SetGroupPath(IndexMaps(), CStdString("Maps\\"));
        SetGroupPath(Logging(), CStdString("Logging\\"));
        SetGroupPath(Dump(), CStdString("Dump\\"));
        SetGroupPath(Output(), CStdString("Output\\"));
        CKivStringArray names;
        names.Add("Cobol");
        names.Add("Sql");
        SetLanguages(Sources(), names);
        SetLanguage(Sources(), 0);
        SetSubDirectories(Sources(), true);
        SetSubDirectories(Copybooks(), true);
        // These folders are not made on disk here, unlike the input folders below; their groups
        // carry the create-path option instead.
        for (const CKivOptionPath& g : {Expanded(), IndexMaps(), Logging(), Dump(), Output()})
            SetCreatePath(g, true);
        std::filesystem::create_directories(temp / "Sources");
        std::filesystem::create_directories(temp / "Copy");
        std::filesystem::create_directories(temp / "Copy2");
        std::filesystem::create_directories(temp / "Grammar");
        Write("Grammar/mini.xml", Tokens());
        Write("Grammar/mini.bnf", Grammar());
        SetParserFileText(Sources(), CStdString((temp.Path() + "/Grammar/mini.xml").c_str()));
        // The shell is shared by the whole process and outlives a project, so it is reset here and
        // again in the destructor to keep one test's state out of the next.
        CKivRunTimeInfo::GetShell().ResetShell();
        StartApplication(1);
    }
    ~CJobTestProject() override { CKivRunTimeInfo::GetShell().ResetShell(); }

    // Runs from the constructor before any path is set, so it uses only the static option paths
    // and not the temporary folder.
    void BuildOptionTree() override
    {
        CKivProject::BuildOptionTree();
        const CKivOptionPath root("\\");
        CKivOption option;
        option.SetDirectory("Production Environment", CKivOptionPath(), CStdString());
        AddOption(root, option, false);

        // Kind 0 is an input directory, 2 an input and output directory, and any other value an
        // output directory. The members flags select the options the group offers.
        auto add = [&](const char* name, int kind, int members) {
            CKivIoGroup group;
            if (kind == 0)
                group.DefineInputDirectory(name, members);
            else if (kind == 2)
                group.DefineIoDirectory(name, members);
            else
                group.DefineOutputDirectory(name, members);
            group.SetBasePath(Prod());
            group.SetParserBasePath(Prod());
            AddIoGroup(root, group, false);
        };
        // The flags must cover what the constructor sets on this group: sub-directories, languages
        // and the parser file.
        add("Sources", 0,
            KIVIO_SUBDIRS | KIVIO_INCLUDE | KIVIO_EXCLUDE | KIVIO_LANGUAGE | KIVIO_PARSER_FILE | KIVIO_QUICK_LOAD);
        add("Copybooks", 0, KIVIO_SUBDIRS | KIVIO_LABEL);
        add("More Copybooks", 0, KIVIO_SUBDIRS | KIVIO_LABEL);
        for (const char* name : {"Expanded", "Logging", "Dump", "Output"})
            add(name, 1, KIVIO_CREATE_PATH | KIVIO_CLEANUP_PATH);
        add("Index Maps", 2, KIVIO_CREATE_PATH);
        {
            // Built apart from the helper because this group gets no parser base path.
            CKivIoGroup group;
            group.DefineInputDirectory("Workspace", KIVIO_INCLUDE | KIVIO_EXCLUDE);
            group.SetBasePath(Prod());
            AddIoGroup(root, group, false);
        }
        // AddGroup returns the path of the new group, and Run goes beneath it, which gives the
        // path in Switch().
        const CKivOptionPath steps = AddGroup(root, "Steps", false);
        option.SetBoolean("Run", true);
        AddOption(steps, option, false);
    }

    // Makes missing parent folders and replaces an existing file. Binary mode keeps line ends as
    // given, and the file is closed on return, so a script can be run at once.
    void Write(const std::string& relative, const std::string& text) const
    {
        const std::filesystem::path path = temp / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    // A missing file reads as an empty string; use Exists to tell the two apart.
    std::string Read(const std::string& relative) const
    {
        std::ifstream in(temp / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& relative) const { return std::filesystem::exists(temp / relative); }
    // Takes the folder without a closing slash and adds it: "Maps" becomes the temporary path
    // followed by "/Maps/".
    CStdPath Dir(const std::string& relative) const
    {
        return CStdPath(CStdString((temp.Path() + "/" + relative + "/").c_str()), true);
    }
};

// A preprocess job over the project's sources with the given include groups,
// writing into its expanded, index-map and logging folders, set up with the
// base path; false when the job does not take the project's run switch.
inline bool SetUpPreprocess(CJobPreprocess& job, CJobTestProject& project, CTorvaLanguageMgr& languages,
                            const CStdPath& base, bool bReports,
                            std::initializer_list<CKivOptionPath> includeGroups = {CJobTestProject::Copybooks()})
{
    // The result is only kept here, so groups and languages are set up even when Init returns
    // false; the caller has to check the returned value.
    const bool bInit = job.Init(&project, CJobTestProject::Switch(), -1);
    CStdArray<CKivOptionPath> includes;
    for (const CKivOptionPath& group : includeGroups)
        includes.Add(group);
    job.SetGroups(CJobTestProject::Sources(), includes, CJobTestProject::Expanded(), CJobTestProject::IndexMaps(),
                  CJobTestProject::Logging());
    job.SetUp(languages, base, bReports);
    return bInit;
}

// Every message text of the shell's store, one per line, without time stamps.
inline std::string Messages()
{
    CStdRunTimeMessageArray messages;
    CKivRunTimeInfo::GetShell().GetMessages(0, messages, true);
    std::string all;
    for (const CStdRunTimeMessage& m : messages)
    {
        // "[10:15:00] Running" becomes "Running". Only a text that starts with '[' is cut, after
        // its first "] ", so brackets further inside a message stay.
        std::string text = m.GetText().Str();
        const size_t close = text.find("] ");
        if (!text.empty() && text[0] == '[' && close != std::string::npos)
            text = text.substr(close + 2);
        all += text + "\n";
    }
    return all;
}

// An empty part is found in every text and gives true.
inline bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A fixed-format COBOL line: six sequence columns, the indicator, the text.
inline std::string Cobol(const std::string& text, char indicator = ' ')
{
    // Cobol("A.", '*') gives "000100*A." and a line end. The text starts in column 8 and is
    // neither padded nor cut, so more than 65 characters run past column 72.
    return std::string("000100") + indicator + text + "\n";
}

} // namespace jobtest
