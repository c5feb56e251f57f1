/*
 * Holds the description of one path group and turns it into options on request. The input, I/O and
 * output variants all funnel into Define, which starts from Reset, so read-only bits, languages
 * and base paths have to be set after that call or they are lost. DefinePathOption and
 * DefineMember are const: they read the stored state and fill an option the caller passes in.
 */
#include "shell/core/KivIoGroup.h"

void CKivIoGroup::Reset()
{
    // These values match the member initialisers in the class, so a reset object equals a newly
    // constructed one; -1 marks a subtype not yet defined.
    m_nMembers = 0;
    m_nReadOnly = 0;
    m_nGroupSubtype = -1;
    m_nPathSubtype = -1;
    m_strName.Empty();
    m_strPathName.Empty();
    m_astrLanguages.RemoveAll();
    m_basePath.Clear();
    m_parserBasePath.Clear();
}

void CKivIoGroup::Define(const CStdString& name, const char* suffix, int groupSubtype, int pathSubtype, int members)
{
    Reset();
    m_strName = name;
    m_strPathName = name + suffix;
    m_nGroupSubtype = groupSubtype;
    m_nPathSubtype = pathSubtype;
    m_nMembers = members;
}

void CKivIoGroup::DefineInputPath(const CStdString& name, int members)
{
    // Bits an input group cannot have are dropped silently. Members 130 (KIVIO_SUBDIRS 2 +
    // KIVIO_CREATE_PATH 128) is stored as 2.
    Define(name, " Path", KIVSUB_INPUT, KIVSUB_ANY, members & ~NOT_INPUT);
}

void CKivIoGroup::DefineInputDirectory(const CStdString& name, int members)
{
    Define(name, " Directory", KIVSUB_INPUT, KIVSUB_DIR, members & ~NOT_INPUT);
}

void CKivIoGroup::DefineInputFile(const CStdString& name, int members)
{
    Define(name, " File", KIVSUB_INPUT, KIVSUB_FILE, members & ~NOT_INPUT);
}

void CKivIoGroup::DefineIoPath(const CStdString& name, int members)
{
    // I/O groups are read and written, so no bit is masked out here.
    Define(name, " Path", KIVSUB_IO, KIVSUB_ANY, members);
}

void CKivIoGroup::DefineIoDirectory(const CStdString& name, int members)
{
    Define(name, " Directory", KIVSUB_IO, KIVSUB_DIR, members);
}

void CKivIoGroup::DefineIoFile(const CStdString& name, int members)
{
    Define(name, " File", KIVSUB_IO, KIVSUB_FILE, members);
}

void CKivIoGroup::DefineOutputPath(const CStdString& name, int members)
{
    // NOT_OUTPUT is 110 (2 + 4 + 8 + 32 + 64), so members 146 (2 + 16 + 128) is stored as 144: the
    // language and create bits stay.
    Define(name, " Path", KIVSUB_OUTPUT, KIVSUB_ANY, members & ~NOT_OUTPUT);
}

void CKivIoGroup::DefineOutputDirectory(const CStdString& name, int members)
{
    Define(name, " Directory", KIVSUB_OUTPUT, KIVSUB_DIR, members & ~NOT_OUTPUT);
}

void CKivIoGroup::DefineOutputFile(const CStdString& name, int members)
{
    Define(name, " File", KIVSUB_OUTPUT, KIVSUB_FILE, members & ~NOT_OUTPUT);
}

void CKivIoGroup::DefinePathOption(CKivOption& option) const
{
    option.SetPath(m_strPathName, CKivOptionPath(), CStdString());
    option.SetPathSubtype(m_nPathSubtype);
    option.SetBasePath(m_basePath);
    // The read-only set is separate from the member set, so KIVIO_PATH counts here even if it was
    // not passed in members.
    option.SetReadOnly(IsMemberReadOnly(KIVIO_PATH));
}

bool CKivIoGroup::DefineMember(int bit, CKivOption& option) const
{
    // Takes exactly one bit; a combination such as 6 matches no case. HasMember is not consulted,
    // so the caller decides which members the group gets.
    switch (bit)
    {
    case KIVIO_SUBDIRS:
        option.SetBoolean("Sub-directories", false);
        break;
    case KIVIO_INCLUDE:
        option.SetString("Include Filter", CStdString());
        break;
    case KIVIO_EXCLUDE:
        option.SetString("Exclude Filter", CStdString());
        break;
    case KIVIO_LANGUAGE:
        option.SetChoice("Language", m_astrLanguages, 0);
        break;
    case KIVIO_PARSER_FILE:
        option.SetFile("Parser File", m_parserBasePath, CStdString());
        break;
    case KIVIO_QUICK_LOAD:
        option.SetBoolean("Quick-load", false);
        break;
    case KIVIO_CREATE_PATH:
        option.SetBoolean("Create Path", false);
        break;
    case KIVIO_CLEANUP_PATH:
        option.SetBoolean("Cleanup Path", false);
        break;
    case KIVIO_LABEL:
        option.SetString("Label", CStdString());
        break;
    default:
        // Leaves before the read-only flag is set, so option stays as the caller passed it.
        return false;
    }
    option.SetReadOnly(IsMemberReadOnly(bit));
    return true;
}
