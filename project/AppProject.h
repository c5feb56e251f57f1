// CAppProject: the project base of an edition with a production environment.
//
// On top of the shell's project it holds three directories every run needs
// (the production environment root, the grammar directory and the logging
// directory) and the project's language manager. Each directory lives in a
// member and, when the edition's tree has the option, in that option: an
// empty option path means the member alone is the setting; otherwise
// defaults and saves write the option and LoadSettings refreshes the member.
//
// The option builders give every edition's tree the same conventions:
// directories relative to "Production Environment", "Language" choices
// taken from the language manager (display names, index order) and parser
// files relative to "Grammars".
//
// A language id that no registered language has is an error: the group
// setters leave "Language" without a choice and keep a text naming the id
// (GetLanguageErrors) and the id for the group (GetUnregisteredLanguageId),
// instead of silently picking the first language. A job that reads such a
// group says so when it runs.
//
// It wraps every run. The start gives every job of the chain the logging
// directory as its work directory (CKivJob::SetDumpPath): its logs,
// telemetry and dumps go there; then it prepares the directory of the
// "Logging" group and starts the run-time CSV log in it. The stop writes,
// for a command-line run, the summary file next to the program (or next to
// the project file when the program's folder is not writable), never over
// an input of the project.
#pragma once

#include "base/StdPath.h"
#include "base/StdString.h"
#include "model/hyper/TorvaLanguage.h"
#include "shell/core/KivIoGroup.h"
#include "shell/core/KivOptionPath.h"
#include "shell/core/KivProject.h"

class CAppProject : public CKivProject
{
public:
    CAppProject();
    ~CAppProject() override;

    // Every job's work directory becomes the logging directory, then the
    // shell's start, then the run's log; a log that cannot start stops the
    // run.
    void StartApplication(int nJobCount) override;
    // The shell's stop, then the summary file of a command-line run.
    void StopApplication(bool bCompleted) override;
    // Members into their options (empty option paths skipped).
    virtual void SaveSettings();
    // Options into their members (empty option paths skipped).
    virtual void LoadSettings();

    // Directories and option paths emptied, every language removed.
    void Reset();
    void SetDirectories(const CStdString& production, const CStdString& grammars, const CStdString& logging);

    // Group setters (a member the group lacks is skipped). The language is
    // an id; false when no registered language has it.
    bool SetSourceGroup(const CKivOptionPath& group, const CStdString& directory, const CStdString& parserFile,
                        int idLanguage, bool bQuickLoad, bool bSubDirectories);
    bool SetExpandedGroup(const CKivOptionPath& group, const CStdString& directory, const CStdString& parserFile,
                          int idLanguage, bool bQuickLoad, bool bSubDirectories, bool bCreate, bool bCleanup);
    void SetIncludeGroup(const CKivOptionPath& group, const CStdString& directory, bool bSubDirectories);
    void SetOutputGroup(const CKivOptionPath& group, const CStdString& directory, bool bSubDirectories, bool bCreate,
                        bool bCleanup);
    void SetGroupDirectory(const CKivOptionPath& group, const CStdString& directory, bool bCreate, bool bCleanup);
    // Sets "Language" to the language with the id; false, no choice and an
    // error naming the id and the group when none has it.
    bool SetLanguageById(const CKivOptionPath& group, int idLanguage);
    // One text per failed language setting since the last Reset or Clear.
    const CStdString::CStringArray& GetLanguageErrors() const noexcept { return m_astrLanguageErrors; }
    // The id that the group's language was last set to without a registered
    // language having it; -1 when its setting succeeded or none was made.
    int GetUnregisteredLanguageId(const CKivOptionPath& group) const;
    void ClearLanguageErrors();

    // ---- option builders (each returns the new node's option path) ----
    CKivOptionPath AddSwitch(const CKivOptionPath& parent, const CStdString& name, bool bReadOnly);
    CKivOptionPath AddIntegerOption(const CKivOptionPath& parent, const CStdString& name);
    CKivOptionPath AddStringOption(const CKivOptionPath& parent, const CStdString& name);
    CKivOptionPath AddChoiceOption(const CKivOptionPath& parent, const CStdString& name,
                                   const CKivStringArray& choices);
    // A path option of any subtype. Kept for the class's interface; the
    // program itself does not call it.
    CKivOptionPath AddPathOption(const CKivOptionPath& parent, const CStdString& name, const CKivOptionPath& base);
    CKivOptionPath AddDirectoryOption(const CKivOptionPath& parent, const CStdString& name, const CKivOptionPath& base);
    CKivOptionPath AddFileOption(const CKivOptionPath& parent, const CStdString& name, const CKivOptionPath& base);
    CKivOptionPath AddProductionEnvironment(const CKivOptionPath& parent);
    CKivOptionPath AddGrammarsOption(const CKivOptionPath& parent);
    CKivOptionPath AddLoggingGroup(const CKivOptionPath& parent);
    // Read-only sets of -1 are skipped.
    CKivOptionPath AddInputDirectory(const CKivOptionPath& parent, const CStdString& name, int members, int readOnlyAdd,
                                     int readOnlyRemove, bool bArray);
    CKivOptionPath AddSourceDirectory(const CKivOptionPath& parent, const CStdString& name, bool bFull);
    CKivOptionPath AddIoDirectory(const CKivOptionPath& parent, const CStdString& name, int members, int readOnlyAdd,
                                  int readOnlyRemove);
    CKivOptionPath AddExpandedDirectory(const CKivOptionPath& parent, const CStdString& name);
    // Kept for the class's interface; the program itself does not call it.
    CKivOptionPath AddOutputDirectory(const CKivOptionPath& parent, const CStdString& name, int members,
                                      int readOnlyAdd, int readOnlyRemove);

    // Members of the full source groups and of the expanded groups.
    static constexpr int SOURCE_MEMBERS =
        KIVIO_SUBDIRS | KIVIO_INCLUDE | KIVIO_EXCLUDE | KIVIO_LANGUAGE | KIVIO_PARSER_FILE | KIVIO_QUICK_LOAD;
    static constexpr int SOURCE_READ_ONLY = KIVIO_LANGUAGE | KIVIO_PARSER_FILE | KIVIO_QUICK_LOAD;
    static constexpr int EXPANDED_MEMBERS = SOURCE_MEMBERS | KIVIO_CREATE_PATH | KIVIO_CLEANUP_PATH;

    const CStdPath& GetProductionDirectory() const noexcept { return m_productionDir; }
    const CStdPath& GetGrammarDirectory() const noexcept { return m_grammarDir; }
    const CStdPath& GetLoggingDirectory() const noexcept { return m_loggingDir; }
    const CKivOptionPath& GetProductionOption() const noexcept { return m_productionOption; }
    const CKivOptionPath& GetGrammarsOption() const noexcept { return m_grammarsOption; }
    const CKivOptionPath& GetLoggingOption() const noexcept { return m_loggingOption; }
    CTorvaLanguageMgr& GetLanguageMgr() noexcept { return m_languageMgr; }
    const CTorvaLanguageMgr& GetLanguageMgr() const noexcept { return m_languageMgr; }
    // The display names of the registered languages, in index order.
    CKivStringArray GetLanguageChoices() const;

    // Where the summary goes when the program's folder is not writable:
    // the program's summary file name next to the project file. Empty
    // without a project file.
    CStdPath GetFallbackSummaryPath() const;
    // True when the file is one a run reads: the project file, a file of an
    // input group (as its job collects them) or of a configuration option (a
    // file option's file, any file below a folder option's folder). The name
    // is compared, not what a link of that name reaches.
    bool IsProjectInput(const CStdPath& file) const override;

protected:
    // The steps every group builder shares: base of the directory, language
    // choices, base of "Parser File", read-only sets, insertion.
    CKivOptionPath InsertIoGroup(const CKivOptionPath& parent, CKivIoGroup& group, int readOnlyAdd, int readOnlyRemove,
                                 bool bArray);

    CStdPath m_productionDir;
    CStdPath m_grammarDir;
    CStdPath m_loggingDir;
    CKivOptionPath m_productionOption;
    CKivOptionPath m_grammarsOption;
    CKivOptionPath m_loggingOption;
    CTorvaLanguageMgr m_languageMgr;

private:
    // The place of the group among the failed settings, or -1.
    int FindLanguageError(const CKivOptionPath& group) const;
    void SetLanguageError(const CKivOptionPath& group, int idLanguage, const CStdString& text);
    void ForgetLanguageError(const CKivOptionPath& group);

    CStdString::CStringArray m_astrLanguageErrors;
    // Per failed language setting: the group and the id (the last setting
    // of a group counts).
    CKivOptionPathArray m_aLanguageErrorGroups;
    CStdArray<int> m_aidLanguageErrors;
};
