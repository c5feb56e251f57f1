#include "shell/core/KivIoStructure.h"

#include "shell/core/KivConsole.h"

#include "shell/core/KivOption.h"
#include "shell/core/KivOptionTree.h"
#include "shell/core/KivProject.h"

void CKivIoStructure::Collect(const CKivProject& project, CKivIoEntryArray& entries)
{
    entries.RemoveAll();
    const CKivOptionTree& tree = project.GetOptionTree();
    const int subtypes[] = { KIVSUB_INPUT, KIVSUB_IO, KIVSUB_OUTPUT };
    for (int nSubtype : subtypes)
    {
        CKivNodeArray nodes;
        tree.FindOptions(nodes, KIVOPT_GROUP, nSubtype);
        for (int node : nodes)
        {
            SKivIoEntry entry;
            entry.nSubtype = nSubtype;
            entry.optionPath = tree.GetPath(node);
            entry.directory = project.GetGroupPath(entry.optionPath);
            if (!entry.directory.IsDirPath())
                continue;
            int nPosition = -1;
            int nCount = 0;
            if (tree.IsArrayNode(node) && tree.GetArrayIndex(node, nPosition, nCount) && nPosition < 0)
                continue;
            entry.bExists = entry.directory.Exists();
            entries.Add(entry);
        }
    }
}

int CKivIoStructure::CountMissing(const CKivIoEntryArray& entries)
{
    int nMissing = 0;
    for (const SKivIoEntry& entry : entries)
        if (!entry.bExists)
            ++nMissing;
    return nMissing;
}

int CKivIoStructure::CountExisting(const CKivIoEntryArray& entries)
{
    return entries.GetSize() - CountMissing(entries);
}

int CKivIoStructure::CountMissing(const CKivProject& project)
{
    CKivIoEntryArray entries;
    Collect(project, entries);
    return CountMissing(entries);
}

CStdString CKivIoStructure::GetSubtypeName(int nSubtype)
{
    switch (nSubtype)
    {
    case KIVSUB_INPUT:
        return "Input";
    case KIVSUB_IO:
        return "I/O";
    case KIVSUB_OUTPUT:
        return "Output";
    default:
        return CStdString();
    }
}

CStdString CKivIoStructure::FormatEntry(const SKivIoEntry& entry)
{
    return CStdString::StdFormat("%s: '%s' (%s)", GetSubtypeName(entry.nSubtype).GetString(),
                                 CKivConsole::PathText(entry.directory).GetString(),
                                 entry.optionPath.GetText().GetString());
}

bool CKivIoStructure::CreateDirectory(const SKivIoEntry& entry, CStdString& error)
{
    error.Empty();
    CStdPath directory(entry.directory);
    if (directory.CreateDir())
        return true;
    error.Format("Could not create '%s'!", CKivConsole::PathText(entry.directory).GetString());
    return false;
}
