// CKivIoGroup: the description of an input, input/output or output group.
//
// Such a group of the option tree describes one place where a job reads its
// inputs or writes its outputs: a path option named after the group (" Path",
// " Directory" or " File") and optional members chosen by bits. The tree
// builds the group from the description (CKivOptionTree::AddIoGroup).
#pragma once

#include "base/StdArray.h"
#include "base/StdString.h"
#include "shell/core/KivOption.h"
#include "shell/core/KivOptionPath.h"

// Member bits, in the order the members are added under the group.
enum : int
{
    KIVIO_PATH = 1,             // the path option (always there; in the read-only set: read-only path)
    KIVIO_SUBDIRS = 2,          // "Sub-directories"
    KIVIO_INCLUDE = 4,          // "Include Filter"
    KIVIO_EXCLUDE = 8,          // "Exclude Filter"
    KIVIO_LANGUAGE = 16,        // "Language"
    KIVIO_PARSER_FILE = 32,     // "Parser File"
    KIVIO_QUICK_LOAD = 64,      // "Quick-load"
    KIVIO_CREATE_PATH = 128,    // "Create Path"
    KIVIO_CLEANUP_PATH = 256,   // "Cleanup Path"
    KIVIO_LABEL = 512           // "Label"
};

class CKivIoGroup
{
public:
    // Members that input groups cannot have, and output groups.
    static constexpr int NOT_INPUT = KIVIO_CREATE_PATH | KIVIO_CLEANUP_PATH;
    static constexpr int NOT_OUTPUT =
        KIVIO_SUBDIRS | KIVIO_INCLUDE | KIVIO_EXCLUDE | KIVIO_PARSER_FILE | KIVIO_QUICK_LOAD;

    CKivIoGroup() = default;
    CKivIoGroup(const CKivIoGroup& other) = default;
    CKivIoGroup& operator=(const CKivIoGroup& other) = default;
    virtual ~CKivIoGroup() = default;

    void Reset();

    // Reset, then the name, the path option's name (name + " Path",
    // " Directory" or " File"), the group's and the path's subtypes and the
    // members the kind of group may have. DefineInputPath, DefineIoFile,
    // DefineOutputPath and DefineOutputFile are kept for the class's
    // interface; the program itself does not call them.
    void DefineInputPath(const CStdString& name, int members);
    void DefineInputDirectory(const CStdString& name, int members);
    void DefineInputFile(const CStdString& name, int members);
    void DefineIoPath(const CStdString& name, int members);
    void DefineIoDirectory(const CStdString& name, int members);
    void DefineIoFile(const CStdString& name, int members);
    void DefineOutputPath(const CStdString& name, int members);
    void DefineOutputDirectory(const CStdString& name, int members);
    void DefineOutputFile(const CStdString& name, int members);

    bool HasMember(int bit) const noexcept { return (m_nMembers & bit) != 0; }
    void AddMember(int bits) noexcept { m_nMembers |= bits; }
    void RemoveMember(int bits) noexcept { m_nMembers &= ~bits; }
    bool IsMemberReadOnly(int bit) const noexcept { return (m_nReadOnly & bit) != 0; }
    void SetMemberReadOnly(int bits) noexcept { m_nReadOnly |= bits; }
    void ClearMemberReadOnly(int bits) noexcept { m_nReadOnly &= ~bits; }

    void SetBasePath(const CKivOptionPath& path) { m_basePath = path; }
    void SetParserBasePath(const CKivOptionPath& path) { m_parserBasePath = path; }
    void SetLanguages(const CKivStringArray& languages) { m_astrLanguages = languages; }

    int GetMembers() const noexcept { return m_nMembers; }
    int GetReadOnlyMembers() const noexcept { return m_nReadOnly; }
    int GetGroupSubtype() const noexcept { return m_nGroupSubtype; }
    int GetPathSubtype() const noexcept { return m_nPathSubtype; }
    const CStdString& GetName() const noexcept { return m_strName; }
    const CStdString& GetPathOptionName() const noexcept { return m_strPathName; }
    const CKivStringArray& GetLanguages() const noexcept { return m_astrLanguages; }
    const CKivOptionPath& GetBasePath() const noexcept { return m_basePath; }
    const CKivOptionPath& GetParserBasePath() const noexcept { return m_parserBasePath; }

    // The member option of one bit (KIVIO_SUBDIRS .. KIVIO_LABEL) as the
    // group gets it, read-only flag included; false for any other bit.
    bool DefineMember(int bit, CKivOption& option) const;
    // The path option as the group gets it.
    void DefinePathOption(CKivOption& option) const;

private:
    void Define(const CStdString& name, const char* suffix, int groupSubtype, int pathSubtype, int members);

    int m_nMembers = 0;
    int m_nReadOnly = 0;
    int m_nGroupSubtype = -1;
    int m_nPathSubtype = -1;
    CStdString m_strName;
    CStdString m_strPathName;
    CKivStringArray m_astrLanguages;
    CKivOptionPath m_basePath;
    CKivOptionPath m_parserBasePath;
};
