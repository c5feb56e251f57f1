#include "shell/core/KivIoStructure.h"

#include "shell/core/KivConsole.h"

#include "shell/core/KivOption.h"
#include "shell/core/KivOptionTree.h"
#include "shell/core/KivProject.h"

void CKivIoStructure::Collect(const CKivProject& project, CKivIoEntryArray& entries)
{
    entries.RemoveAll();
    const CKivOptionTree& tree = project.GetOptionTree();
    const int subtypes[] = {KIVSUB_INPUT, KIVSUB_IO, KIVSUB_OUTPUT};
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
            // An empty relative value would stand for its base folder.
            if (!entry.directory.IsDirPath() || project.GetGroupPathValue(entry.optionPath).IsEmpty())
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

CStdString CKivIoStructure::FormatConsoleEntry(const CKivProject& project, const SKivIoEntry& entry)
{
    return CStdString::StdFormat("%s: '%s' (%s)", GetSubtypeName(entry.nSubtype).GetString(),
                                 CKivConsole::PathText(entry.directory).GetString(),
                                 project.GetGroupPathOption(entry.optionPath).GetText().GetString());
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

// ---- output folders ------------------------------------------------------------------

namespace {

// ASCII letters folded: the program finds names regardless of case, so two
// places that differ only there are one folder to it.
CStdString FoldCase(const CStdString& text)
{
    CStdString folded(text);
    folded.MakeLower();
    return folded;
}

// True when inner lies below outer (both resolved, without trailing '/').
bool LiesBelow(const CStdString& inner, const CStdString& outer)
{
    if (outer == "/")
        return inner.GetLength() > 1 && inner.StartsWith("/");
    return inner.GetLength() > outer.GetLength() && inner.StartsWith(outer.GetString()) &&
           inner.GetAt(outer.GetLength()) == '/';
}

// The place a folder resolves to, folded: empty when it cannot be resolved.
CStdString FoldedPlace(const CStdPath& folder)
{
    return FoldCase(CStdPath(folder.GetDirectory()).ResolvePlace());
}

// RelateFolders of two places FoldedPlace gave.
int RelateFoldedPlaces(const CStdString& a, const CStdString& b)
{
    if (a.IsEmpty() || b.IsEmpty())
        return CKivIoStructure::PLACE_APART;
    if (a == b)
        return CKivIoStructure::PLACE_SAME;
    if (LiesBelow(a, b))
        return CKivIoStructure::PLACE_INSIDE;
    if (LiesBelow(b, a))
        return CKivIoStructure::PLACE_CONTAINS;
    return CKivIoStructure::PLACE_APART;
}

} // namespace

CStdString CKivIoStructure::ResolveFolderPlace(const CStdPath& folder)
{
    return FoldedPlace(folder);
}

int CKivIoStructure::RelatePlaces(const CStdString& place, const CStdString& other)
{
    return RelateFoldedPlaces(place, other);
}

int CKivIoStructure::RelateFolders(const CStdPath& folder, const CStdPath& other)
{
    return RelateFoldedPlaces(FoldedPlace(folder), FoldedPlace(other));
}

int CKivIoStructure::CheckOutputFolders(const CKivProject& project, CStdString::CStringArray& problems)
{
    problems.RemoveAll();
    CKivIoEntryArray entries;
    Collect(project, entries);
    // Each folder is resolved once, not once for every pair it is in.
    CStdString::CStringArray places;
    for (const SKivIoEntry& entry : entries)
        places.Add(FoldedPlace(entry.directory));
    const CStdPath projectFile = project.GetFile();
    const CStdString projectPlace =
        projectFile.IsEmpty() ? CStdString() : FoldedPlace(CStdPath(projectFile.GetDirectory(), true));
    for (int o = 0; o < entries.GetSize(); ++o)
    {
        const SKivIoEntry& output = entries[o];
        if (output.nSubtype != KIVSUB_IO && output.nSubtype != KIVSUB_OUTPUT)
            continue;
        const CStdString outputText = CKivConsole::PathText(output.directory);
        const CStdString outputOption = project.GetGroupPathOption(output.optionPath).GetText();
        for (int i = 0; i < entries.GetSize(); ++i)
        {
            const SKivIoEntry& input = entries[i];
            if (input.nSubtype != KIVSUB_INPUT)
                continue;
            const CStdString inputText = CKivConsole::PathText(input.directory);
            const CStdString inputOption = project.GetGroupPathOption(input.optionPath).GetText();
            switch (RelateFoldedPlaces(places[o], places[i]))
            {
            case PLACE_SAME:
                problems.Add(CStdString::StdFormat("Output folder '%s' of '%s' is the input folder '%s' of '%s'!",
                                                   outputText.GetString(), outputOption.GetString(),
                                                   inputText.GetString(), inputOption.GetString()));
                break;
            case PLACE_INSIDE:
                problems.Add(CStdString::StdFormat(
                    "Output folder '%s' of '%s' lies inside the input folder '%s' of '%s'!", outputText.GetString(),
                    outputOption.GetString(), inputText.GetString(), inputOption.GetString()));
                break;
            case PLACE_CONTAINS:
                problems.Add(CStdString::StdFormat("Output folder '%s' of '%s' contains the input folder '%s' of '%s'!",
                                                   outputText.GetString(), outputOption.GetString(),
                                                   inputText.GetString(), inputOption.GetString()));
                break;
            default:
                break;
            }
        }
        if (projectFile.IsEmpty() || !project.GetCleanupPath(output.optionPath))
            continue;
        const int nPlace = RelateFoldedPlaces(places[o], projectPlace);
        if (nPlace == PLACE_SAME || nPlace == PLACE_CONTAINS)
            problems.Add(CStdString::StdFormat("Output folder '%s' of '%s' is emptied and holds the project file '%s'!",
                                               outputText.GetString(), outputOption.GetString(),
                                               CKivConsole::PathText(projectFile).GetString()));
    }
    return problems.GetSize();
}
