// CTorvaProducer: base of the producers that turn a model back into source
// text.
//
// A model keeps the include structure of its source in its include tree:
// one include node per file (the main source and every included copybook),
// and every object knows the node it came from. The producer writes one
// output file per include node holding the text of the objects of that
// file, with a reference in place of each nested include, so produced
// copybooks stay separate files; "Produced-copybooks.csv" lists every
// produced copybook beside its source. Derived producers supply the text of
// single objects and of include references.
//
// Files are written only below the include tree's base directory: an
// include file whose registered path climbs out of it, is rooted or names a
// drive is refused with a warning and nothing is written for it.
#pragma once

#include "base/StdArray.h"
#include "base/StdPath.h"
#include "base/StdString.h"

#include <vector>

class CTorvaModel;

// A file a producer made and holds back instead of writing: producing side
// by side, each model's files are written in the models' order by one
// producer, as when that producer goes through the list alone.
struct STorvaHeldFile
{
    CStdPath path;
    CStdString text;
    CStdString source;    // the first file of the model it came from
    CStdString origin;    // the source the model was made from; empty when not known
    CStdString name;      // what it holds, for messages ("package.Class")
    bool bEmpty = false;  // it declares nothing
    int nBroken = 0;      // constructs written that are not the language
    int nUnsupported = 0; // constructs written as comment markers
};
using CTorvaHeldFiles = std::vector<STorvaHeldFile>;

class CTorvaProducer
{
public:
    // Name of the list of produced copybooks in its folder.
    static constexpr const char* PRODUCED_COPYBOOKS = "Produced-copybooks.csv";
    // Indentation per level unless set otherwise.
    static constexpr int DEFAULT_INDENT = 3;

    CTorvaProducer() = default;
    // Settings copied, lists and path left empty.
    CTorvaProducer(const CTorvaProducer& other);
    CTorvaProducer& operator=(const CTorvaProducer& other) = delete;

    // ---- virtual operations, in slot order --------------------------------------
    virtual ~CTorvaProducer();
    // Writes include node a of the model to its file.
    virtual bool ProduceModel(CTorvaModel& model, int includeNode);
    // Every include node of the model; false without registered files or
    // when any node failed (all are tried).
    virtual bool ProduceAll(CTorvaModel& model);
    // The text of one object of the producer's model; here the model's
    // consistency report for it.
    virtual CStdString ProduceObject(int objectId);
    // Sets the model, then ProduceObject.
    virtual CStdString ProduceObjectOf(CTorvaModel& model, int objectId);
    // The banner lines of a generated file. The description is text, never a
    // format.
    virtual CStdString Banner(const CStdString& description, const CStdString& tool, bool withDate, bool upperCase);
    // The text as a comment line; here unchanged.
    virtual CStdString FormatCommentLine(const CStdString& text, int kind);
    // What stands for a nested include node (a direct sub-node of the node
    // being written), asked for every top-level object that comes from it;
    // here nothing.
    virtual CStdString ProduceIncludeReference(int includeNode, int nestedNode);
    // The text of an include node without objects; here nothing.
    virtual CStdString ProduceEmptyInclude(int includeNode);
    // The producer can hold its files back (HoldFiles); here not.
    virtual bool CanHoldFiles() const;
    // Writes files another producer of the language held, with this
    // producer's checks, counts and messages, as its ProduceAll would have
    // written them; false when one was refused, not written or broken.
    virtual bool WriteHeldFiles(const CTorvaHeldFiles& files);

    // ---- settings and helpers --------------------------------------------------------
    void ResetSettings();
    void CopySettings(const CTorvaProducer& other);
    // Every line of the text indented by level x the indentation width.
    CStdString IndentLines(const CStdString& text, int level) const;
    // The object's include node is another used node of the model's tree.
    bool IsFromSeparateInclude(int objectId) const;
    // The text of include node a: every top object of the node (see the
    // .cpp) by ProduceObjectOf, and an include reference for the top
    // objects of a nested node.
    CStdString ProduceTopObjects(CTorvaModel& model, int a);
    // Starts the list of produced copybooks in the folder.
    bool InitProducedCopybooks(const CStdPath& dir);
    // Lines without trailing blanks, trailing blank lines dropped, every
    // line ended by a line feed.
    static CStdString TidyLines(const CStdString& text);
    // A relative path that stays below its base folder.
    static bool StaysInside(const CStdPath& relative);

    int GetIncludeNode() const noexcept { return m_iIncludeNode; }
    void SetIncludeNode(int node) noexcept { m_iIncludeNode = node; }
    int GetIndent() const noexcept { return m_nIndent; }
    void SetIndent(int n) noexcept { m_nIndent = n; }
    CTorvaModel* GetModel() const noexcept { return m_pModel; }
    void SetModel(CTorvaModel* pModel) noexcept { m_pModel = pModel; }
    // The folder a producer may write into (the job's output folder);
    // empty when the job set none.
    const CStdPath& GetOutputDir() const noexcept { return m_outputDir; }
    void SetOutputDir(const CStdPath& dir) { m_outputDir = dir; }
    const CStdPath& GetProducedCopybooksPath() const noexcept { return m_pathProduced; }
    const CStdArray<int>& GetInconsistentObjects() const noexcept { return m_aidInconsistent; }
    const CStdArray<CStdString>& GetInconsistencies() const noexcept { return m_astrInconsistent; }

    // ---- files written ---------------------------------------------------------------
    // The files written since the last ClearWrittenFiles, in order, and how
    // many of them came out empty (a file that declares nothing).
    const CStdPathArray& GetWrittenFiles() const noexcept { return m_aWritten; }
    int GetEmptyFileCount() const noexcept { return m_nEmpty; }
    void ClearWrittenFiles();

    // ---- producing side by side ------------------------------------------------------
    // On (when CanHoldFiles), ProduceAll writes nothing: it keeps the files
    // it made, and the checks that depend on the files of other models, for
    // TakeHeldFiles; its answer covers only what was decided without them.
    void HoldFiles(bool bHold) noexcept { m_bHoldFiles = bHold; }
    bool IsHoldingFiles() const noexcept { return m_bHoldFiles; }
    CTorvaHeldFiles TakeHeldFiles() noexcept { return std::move(m_held); }

protected:
    // Notes a file written.
    void NoteWrittenFile(const CStdPath& path, bool bEmpty);

    CStdPathArray m_aWritten;
    int m_nEmpty = 0;
    CStdArray<bool> m_abInconsistent;
    CStdArray<int> m_aidInconsistent;
    CStdArray<CStdString> m_astrInconsistent;
    CStdPath m_pathProduced;
    CStdPath m_outputDir;
    int m_iIncludeNode = -1;
    int m_nIndent = DEFAULT_INDENT;
    CTorvaModel* m_pModel = nullptr;
    bool m_bHoldFiles = false;
    CTorvaHeldFiles m_held;
};
