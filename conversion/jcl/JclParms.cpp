// CJclParms: reading "JclParms.txt".
#include "conversion/jcl/JclParms.h"

#include "base/StdTextFile.h"

// Gathers KEY=VALUE settings from a project's text and then from a defaults text into one ordered
// list, which the lookups scan from the front. Load clears the list first, so a second call
// replaces the settings. The project's text has to be added before the defaults, because a default
// is taken only for a key that has no entry yet. A file that cannot be read adds nothing.
void CJclParms::Load(const CStdPath& projectFolder, const CStdPath& defaultsFolder)
{
    Clear();
    CStdString text;
    if (ReadFile(projectFolder, text))
        AddText(text);
    if (ReadFile(defaultsFolder, text))
        AddText(text, true);
}

bool CJclParms::ReadFile(const CStdPath& folder, CStdString& text)
{
    text.Empty();
    if (folder.IsEmpty())
        return false;
    CStdPath path(folder);
    path.SetFileName(FILE_NAME);
    CStdTextFile file;
    if (!path.Exists() || !file.Read(path, false, true))
        return false;
    text = file.GetText();
    return true;
}

void CJclParms::AddText(const CStdString& text, bool bNewKeysOnly)
{
    // The keys given before this text.
    const int given = m_entries.GetSize();
    // Looks only at the entries that stood before this call, so two "import" lines of the defaults
    // text both go in when the project gave none.
    const auto givenBefore = [&](const CStdString& key) {
        for (int i = 0; i < given; ++i)
        {
            if (m_entries[i].key.CompareNoCase(key) == 0)
                return true;
        }
        return false;
    };
    CStdString::CStringArray lines;
    text.Split('\n', lines);
    for (CStdString line : lines)
    {
        line.Trim();
        const int equals = line.Find('=');
        if (line.IsEmpty() || line[0] == COMMENT_MARK || equals < 0)
            continue;
        SEntry entry;
        entry.key = line.Left(equals);
        entry.value = line.Mid(equals + 1);
        entry.key.Trim();
        entry.value.Trim();
        // A line "=X" has no key and is dropped. "X=" stays as an entry with an empty value: Has
        // finds it, GetList gives no item for it.
        if (entry.key.IsEmpty() || (bNewKeysOnly && givenBefore(entry.key)))
            continue;
        m_entries.Add(entry);
    }
}

bool CJclParms::Has(const CStdString& key) const
{
    for (const SEntry& entry : m_entries)
    {
        if (entry.key.CompareNoCase(key) == 0)
            return true;
    }
    return false;
}

CStdString CJclParms::Get(const CStdString& key) const
{
    for (const SEntry& entry : m_entries)
    {
        if (entry.key.CompareNoCase(key) == 0)
            return entry.value;
    }
    return CStdString();
}

void CJclParms::GetList(const CStdString& key, CStdArray<CStdString>& items) const
{
    items.RemoveAll();
    for (const SEntry& entry : m_entries)
    {
        if (entry.key.CompareNoCase(key) != 0)
            continue;
        CStdString::CStringArray parts;
        entry.value.Split(LIST_SEPARATOR, parts);
        for (CStdString part : parts)
        {
            part.Trim();
            if (!part.IsEmpty())
                items.Add(part);
        }
    }
}
