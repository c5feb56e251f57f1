// Helpers of the JCL conversion tests: a JCL member modelled as the model
// job models it, its Java target made as the engine makes it, the rules run
// on the pair, the statements of a model as an outline, and the Java the
// producer writes.
#pragma once

#include "conversion/engine/UvoConversionRule.h"
#include "conversion/jcl/JclJavaConverter.h"
#include "languages/java/JavaModel.h"
#include "languages/java/JavaProducer.h"
#include "languages/java/JavaRuntimeStub.h"
#include "languages/jcl/JclModel.h"
#include "languages/jcl/JclPreprocessor.h"
#include "model/lang/LangHyperModel.h"
#include "model/lang/LangHyperModelHandler.h"
#include "tests/common/FileTestUtil.h"
#include "tests/java/JavaToolTestUtil.h"
#include "tests/jcl/JclGrammarTestUtil.h"
#include "tests/kernel/ModelTestUtil.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace jclconv {

using migrix_test::TempDir;
using modeltest::CTestStore;

// The member modelled from the text, its source file <dir>/<name>.
inline std::unique_ptr<CJclModel> BuildJcl(const std::string& text, const TempDir& dir,
                                           const std::string& name = "PAYJOB.jcl")
{
    CRumaParser& parser = jcl_test::Grammar("IbmJcl");
    EXPECT_TRUE(parser.Parse(CStdString(text.c_str()))) << parser.GetMessage().Str();
    CRumaParseTree tree;
    parser.GetParseTree(tree);
    const CStdPath path(dir.File(name));
    tree.tokens.strName = path.GetPath();
    auto model = std::make_unique<CJclModel>();
    model->CreateFromParser(tree, 0, path.GetPath(), false);
    model->GetIncludeTree().InitRoot(CStdPath(CStdString(dir.Path()), true), path);
    return model;
}

// The member as the preprocess and model jobs make it: written to
// <dir>/src/<name>, normalised by the JCL preprocessor (text and index map
// below <dir>/expanded) and modelled from the normalised text, the model
// knowing its index map. The preprocessor's message, when it has one,
// goes to pMessage.
inline std::unique_ptr<CJclModel> BuildNormalisedJcl(const std::string& member, const TempDir& dir,
                                                     const std::string& name = "PAYJOB.jcl",
                                                     std::string* pMessage = nullptr)
{
    std::filesystem::create_directories(dir / "src");
    std::filesystem::create_directories(dir / "expanded");
    std::ofstream(dir / "src" / name, std::ios::binary) << member;
    CJclPreprocessor pre;
    pre.SetBasePath(CStdPath(CStdString(dir.Path()), true));
    CStdPath source(dir.File("src/" + name));
    const CStdPath map(dir.File("expanded/" + name + ".map"));
    pre.Preprocess(source, CStdPath(dir.File("expanded/" + name)), map);
    if (pMessage != nullptr)
        *pMessage = pre.GetMessage().Str();
    auto model = BuildJcl(pre.indexMap.GetExpText().Str(), dir, name);
    model->SetIndexMapPath(CQuarnIndexMap::ExportPath(map));
    return model;
}

// The Java target as the engine makes it: a copy of the source whose
// objects keep their tokens, its file below <dir>/java.
inline std::unique_ptr<CJavaModel> MakeTarget(const CJclModel& source, const TempDir& dir)
{
    auto target = std::make_unique<CJavaModel>();
    target->CopyFrom(source, CStdString(), true);
    target->GetTokenStream() = source.GetTokenStream();
    for (int id = 0; id < target->GetObjectCount(); ++id)
    {
        CTorvaObject& object = target->GetObject(id);
        const CTorvaObject& original = source.GetObjectConst(object.GetExternalId());
        object.SetTokenRange(original.GetTokenBegin(), original.GetTokenEnd());
    }
    const CStdPath file(dir.File("java/" + source.GetSourceFileName().Str() + ".jcl"));
    target->GetIncludeTree().InitRoot(CStdPath(dir.File("java/"), true), file);
    return target;
}

// The statements of the object's subtree: "name label" per statement
// (symbol without "stat::", a step's, statement's or DD's name after a
// blank), its statements in brackets, siblings joined with "; "; the
// statements below other objects (an in-stream document) stand as the
// statements of the object above them.
inline std::string Outline(const CTorvaModel& model, int object)
{
    std::string out;
    for (int child : model.GetObjectConst(object).GetSubObjects())
    {
        std::string symbol = model.GetSymbolText(child).Str();
        const bool bStatement = symbol == "step" || symbol.rfind("stat::", 0) == 0 || symbol.rfind("text::", 0) == 0 ||
                                symbol.rfind("prep::", 0) == 0 || symbol == "data";
        if (!bStatement)
        {
            const std::string below = Outline(model, child);
            out += below.empty() ? "" : (out.empty() ? "" : "; ") + below;
            continue;
        }
        if (symbol.rfind("stat::", 0) == 0)
            symbol = symbol.substr(6);
        std::string name = model.GetChildValueText(child, JCL_SYM_LABEL).Str();
        if (name.empty())
            name = model.GetChildValueText(child, JCL_SYM_LOG_FILE).Str();
        if (name.empty() && symbol.rfind("text::", 0) == 0)
            name = model.GetValueText(child).Str();
        const std::string inner = Outline(model, child);
        out += (out.empty() ? "" : "; ") + symbol + (name.empty() ? "" : " " + name) +
               (inner.empty() ? "" : "[" + inner + "]");
    }
    return out;
}

// Runs the rule on the pair of models with the parameter: the models are
// the parameter's source (id 0) and target (id 1), handed out through an
// empty workspace's handler as the engine hands out the models it holds.
inline bool RunRule(CUvoConversionRule& rule, CUvoConversionParm& parm, CTorvaModel& source, CTorvaModel& target)
{
    static CLangHyperModel workspace;
    static CLangHyperModelHandler handler(&workspace);
    parm.SetHandler(&handler);
    source.SetModelId(0);
    target.SetModelId(1);
    parm.SetModels(0, &source, 1, &target);
    return rule.Execute(parm);
}

// The source refactored by the JCL converter's refactoring rules, in their
// order, and the Java target then made from it, as the converter runs them.
inline std::unique_ptr<CJavaModel> RefactorAndMakeTarget(CJclModel& source, const TempDir& dir,
                                                         CUvoConversionParm& parm)
{
    auto target = MakeTarget(source, dir);
    CJclJavaConverter converter;
    converter.RegisterRefactoringRules();
    EXPECT_EQ(converter.GetRefactoringRuleCount(), 3);
    for (int i = 0; i < converter.GetRefactoringRuleCount(); ++i)
        EXPECT_TRUE(RunRule(*converter.GetRefactoringRule(i), parm, source, *target));
    return MakeTarget(source, dir);
}

// The text of a file.
inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The model's Java files below <dir>/java (MakeTarget's folder), written by
// the producer; the text of the first, or "" when none was written.
inline std::string Produce(CJavaModel& target, const TempDir& dir, std::vector<std::string>* pFiles = nullptr)
{
    CJavaProducer producer;
    producer.ProduceAll(target);
    std::vector<std::string> files;
    const std::filesystem::path root = dir / "java";
    if (std::filesystem::exists(root))
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        {
            if (entry.path().extension() == ".java")
                files.push_back(entry.path().string());
        }
    }
    if (pFiles != nullptr)
        *pFiles = files;
    return files.empty() ? std::string() : ReadText(files[0]);
}

// The texts of the store's messages.
inline std::vector<std::string> Messages(const CTestStore& store)
{
    CStdRunTimeMessageArray messages;
    store.GetMessages(0, messages, false);
    std::vector<std::string> texts;
    for (const auto& message : messages)
        texts.push_back(message.GetText().Str());
    return texts;
}

// The Java without its line breaks and the blanks after them, so a check
// can ask for a call chain however the producer wrapped it.
inline std::string Joined(const std::string& java)
{
    std::string out;
    bool bSkip = false;
    for (char ch : java)
    {
        if (ch == '\n')
        {
            bSkip = true;
            continue;
        }
        if (bSkip && ch == ' ')
            continue;
        bSkip = false;
        out += ch;
    }
    return out;
}

// javac's errors over the Java below <dir>/java, compiled by the compile
// gate (tools/CompileGate.java) against the stub of the runtime that the
// list of runtime names makes; empty when every file compiles, and when no
// JDK is there to compile them.
inline std::string StubCompileErrors(const TempDir& dir)
{
    if (!javatest::HaveJdk())
        return std::string();
    std::vector<SJavaStubFile> stub;
    std::string error;
    if (!MakeJavaRuntimeStub(stub, error))
        return "javastub: " + error;
    const std::filesystem::path stubDir = dir / "stub";
    for (const SJavaStubFile& file : stub)
    {
        std::filesystem::create_directories((stubDir / file.path).parent_path());
        std::ofstream(stubDir / file.path, std::ios::binary) << file.text;
    }
    const javatest::SToolRun gate =
        javatest::RunTool({"java", MIGRIX_COMPILE_GATE, "--stub", stubDir.string(), "--sources",
                           (dir / "java").string(), "--work", (dir / "gate").string()},
                          (dir / "gate.log").string());
    return gate.nExitCode == 0 ? std::string() : gate.output.empty() ? std::string("the gate failed") : gate.output;
}

// A class of the given package and name below <dir>/java, for a produced
// class to refer to (a program a step runs).
inline void WriteJavaClass(const TempDir& dir, const std::string& package, const std::string& name)
{
    std::filesystem::path folder = dir / "java";
    std::string path = package;
    for (char& ch : path)
        ch = ch == '.' ? '/' : ch;
    folder /= path;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / (name + ".java")) << "package " << package << ";\n\npublic class " << name << " {}\n";
}

// A job as written: two apostrophes inside a string stand for one (its JOB
// card, a PARM, a DSN and a SET value), and the PARM of step LKED goes on
// from column 16 of the next line after blanks there, as a procedure
// library writes it.
inline constexpr const char* kQuotedJob = "//BADQ6 JOB (ACCT),'O''BRIEN',CLASS=A\n"
                                          "//  SET NAME='IT''S'\n"
                                          "//S1 EXEC PGM=IEFBR14,PARM='A''B'\n"
                                          "//IN DD DSN='O''BRIEN.DATA',DISP=SHR\n"
                                          "//LKED EXEC PGM=HEWL,REGION=0M,PARM='LIST,XREF,LET,MAP,AMODE(31),\n"
                                          "//                                 RMODE(ANY)'\n";
// That PARM's value: its first line up to column 71 with the blanks it
// leaves out, then the next line from column 16.
inline std::string QuotedJobLkedParm()
{
    return "LIST,XREF,LET,MAP,AMODE(31)," + std::string(71 - 65, ' ') + std::string(20, ' ') + "RMODE(ANY)";
}

// The number of times the text occurs.
inline int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

} // namespace jclconv
