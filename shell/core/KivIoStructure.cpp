/*
 * Lists the directories of a project's path groups and finds folder clashes before a run writes.
 * Collect feeds the counting, formatting and creating methods as well as CheckOutputFolders. The
 * check first turns each folder into a place, a resolved and lower-cased string, and from then on
 * compares strings only. RelateFoldedPlaces is the single rule for how two places lie to each
 * other, and the Describe... helpers turn its answer into a message or an empty string. No state
 * is kept between calls.
 */
#include "shell/core/KivIoStructure.h"

#include "shell/core/KivConsole.h"

#include "shell/core/KivOption.h"
#include "shell/core/KivOptionTree.h"
#include "shell/core/KivProject.h"

#include <climits>
#include <vector>

void CKivIoStructure::Collect(const CKivProject& project, CKivIoEntryArray& entries)
{
    // The result replaces what the array held, so one array can be used for several calls.
    entries.RemoveAll();
    const CKivOptionTree& tree = project.GetOptionTree();
    // The order of this list is the order of the result: inputs first, then I/O, then outputs,
    // whatever their order in the tree.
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
            if (!entry.directory.IsDirPath() || !project.IsGroupPathSet(entry.optionPath))
                continue;
            // For an array group GetArrayIndex tells the array node from its elements: a position
            // that stays below 0 is the array itself, which is skipped, while elements have 0 or
            // more and are listed.
            int nPosition = -1;
            int nCount = 0;
            if (tree.IsArrayNode(node) && tree.GetArrayIndex(node, nPosition, nCount) && nPosition < 0)
                continue;
            // A snapshot: CreateDirectory takes the entry as const and does not update the flag,
            // so Collect has to run again before a new count.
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
    // Derived from CountMissing so that both counts add up to the array's size: 5 entries with 2
    // missing give 3.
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
    // Names the group itself by its option path; FormatConsoleEntry names the path option below
    // the group instead, which is why that one needs the project.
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
    // Emptied first, so after success no message from an earlier call is left in it.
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
    // The root already ends in its separator, so the test below would fail for it: with inner "/a"
    // and outer "/" the character at index 1 is 'a', not '/'. The length test keeps the root from
    // lying below itself.
    if (outer == "/")
        return inner.GetLength() > 1 && inner.StartsWith("/");
    // The character after the prefix must be a separator. "/out2" starts with "/out" but has '2'
    // at index 4, so it is a sibling; "/out/a" has '/' there and lies below.
    return inner.GetLength() > outer.GetLength() && inner.StartsWith(outer.GetString()) &&
           inner.GetAt(outer.GetLength()) == '/';
}

// The place a folder resolves to, folded: empty when it cannot be resolved.
CStdString FoldedPlace(const CStdPath& folder)
{
    // Resolving comes before folding, since the file system may tell upper from lower case and
    // needs the real spelling.
    return FoldCase(CStdPath(folder.GetDirectory()).ResolvePlace());
}

// RelateFolders of two places FoldedPlace gave.
int RelateFoldedPlaces(const CStdString& a, const CStdString& b)
{
    // This has to come before the comparison: two folders that cannot be resolved both give an
    // empty place and would otherwise count as the same folder.
    if (a.IsEmpty() || b.IsEmpty())
        return CKivIoStructure::PLACE_APART;
    if (a == b)
        return CKivIoStructure::PLACE_SAME;
    // The answer is told from the side of a: "/p/out" against "/p" is PLACE_INSIDE, and with the
    // arguments swapped it is PLACE_CONTAINS.
    if (LiesBelow(a, b))
        return CKivIoStructure::PLACE_INSIDE;
    if (LiesBelow(b, a))
        return CKivIoStructure::PLACE_CONTAINS;
    return CKivIoStructure::PLACE_APART;
}

// A folder the check compares: where it resolves to, its text for the
// console and the option that names it.
struct SCheckedFolder
{
    CStdString place;
    CStdString text;
    CStdString option;
    bool bCleaned = false; // an output folder that is emptied
};

SCheckedFolder MakeCheckedFolder(const CStdPath& folder, const CStdString& option)
{
    // bCleaned keeps its default of false; the caller sets it for folders that are emptied.
    return {FoldedPlace(folder), CKivConsole::PathText(folder), option};
}

// The folders of the project's configuration options (a file option gives
// its file's folder); options without a value are left out.
void CollectConfigurationFolders(const CKivProject& project, std::vector<SCheckedFolder>& inputs)
{
    CKivOptionPathArray options;
    project.CollectConfigurationOptions(options);
    for (const CKivOptionPath& path : options)
    {
        CKivOption option;
        // An option without a value has to go before its path is read, because an empty relative
        // value would stand for its base folder and report clashes nobody configured.
        if (!project.GetOption(path, option) || !option.IsPath() || option.GetValueText().IsEmpty())
            continue;
        const CStdPath value = project.GetPathOption(path);
        // The check compares folders, so a file option such as "/cfg/a.xml" counts as "/cfg"; an
        // output folder "/cfg" then clashes with it.
        const CStdPath folder = value.IsDirPath() ? value : CStdPath(value.GetDirectory(), true);
        inputs.push_back(MakeCheckedFolder(folder, path.GetText()));
    }
}

// The message for an output folder inside another that is emptied.
CStdString DescribeNested(const SCheckedFolder& inner, const SCheckedFolder& outer)
{
    return CStdString::StdFormat("Output folder '%s' of '%s' lies inside the output folder '%s' of '%s', which is "
                                 "emptied!",
                                 inner.text.GetString(), inner.option.GetString(), outer.text.GetString(),
                                 outer.option.GetString());
}

// The message for an output folder that clashes with an input folder; empty
// when they lie apart.
CStdString DescribeClash(const SCheckedFolder& output, const SCheckedFolder& input)
{
    const char* relation = nullptr;
    // The output goes in first, so the cases read as the sentence does: output, relation, input.
    // Unlike two outputs, an output and an input clash whether or not the output is emptied.
    switch (RelateFoldedPlaces(output.place, input.place))
    {
    case CKivIoStructure::PLACE_SAME:
        relation = "is";
        break;
    case CKivIoStructure::PLACE_INSIDE:
        relation = "lies inside";
        break;
    case CKivIoStructure::PLACE_CONTAINS:
        relation = "contains";
        break;
    default:
        return CStdString();
    }
    return CStdString::StdFormat("Output folder '%s' of '%s' %s the input folder '%s' of '%s'!",
                                 output.text.GetString(), output.option.GetString(), relation, input.text.GetString(),
                                 input.option.GetString());
}

// The message for two output folders that clash: one folder, or one inside
// another that its job empties (which would move the inner folder's output
// away, or have it read as the outer one's); empty when they may stand so.
CStdString DescribeOutputClash(const SCheckedFolder& first, const SCheckedFolder& second)
{
    // Sharing one folder is reported in any case, while nesting matters only if the outer folder
    // is emptied. "/out/a" inside "/out" passes as long as "/out" is not cleaned.
    switch (RelateFoldedPlaces(first.place, second.place))
    {
    case CKivIoStructure::PLACE_SAME:
        return CStdString::StdFormat("Output folder '%s' of '%s' is the output folder '%s' of '%s'!",
                                     first.text.GetString(), first.option.GetString(), second.text.GetString(),
                                     second.option.GetString());
    case CKivIoStructure::PLACE_INSIDE:
        if (second.bCleaned)
            return DescribeNested(first, second);
        break;
    case CKivIoStructure::PLACE_CONTAINS:
        // Here second is the inner folder, so the arguments are swapped: DescribeNested wants the
        // inner one first.
        if (first.bCleaned)
            return DescribeNested(second, first);
        break;
    default:
        break;
    }
    return CStdString();
}

// The message for a file a run writes that lies in an input folder; empty
// when it lies apart.
CStdString DescribeFileInInput(const SKivOutputFile& file, const SCheckedFolder& folder, const SCheckedFolder& input)
{
    const int nPlace = RelateFoldedPlaces(folder.place, input.place);
    // PLACE_CONTAINS is no clash: a file "/p/run.log" has the folder "/p", which contains an input
    // "/p/src", yet the file itself lies outside that input. An unresolved folder is apart and
    // gives no message either.
    if (nPlace != CKivIoStructure::PLACE_SAME && nPlace != CKivIoStructure::PLACE_INSIDE)
        return CStdString();
    return CStdString::StdFormat("%s '%s' of '%s' lies in the input folder '%s' of '%s'!", file.kind.GetString(),
                                 CKivConsole::PathText(file.file).GetString(), file.optionText.GetString(),
                                 input.text.GetString(), input.option.GetString());
}

} // namespace

CStdString CKivIoStructure::ResolveFolderPlace(const CStdPath& folder)
{
    return FoldedPlace(folder);
}

CStdString CKivIoStructure::ResolveNamePlace(const CStdPath& file)
{
    // Only the folder is resolved. The last name is added as text, so a link of that name stands
    // for itself and not for its target.
    const CStdString folder = FoldedPlace(CStdPath(file.GetDirectory(), true));
    if (folder.IsEmpty() || file.IsFileNameEmpty())
        return CStdString();
    CStdString name = file.GetFileName();
    name.MakeLower();
    // A folder that is the root already ends with '/', so "/" and "a" give "/a" and not "//a",
    // which would never equal another place.
    return folder + (folder.EndsWith("/") ? "" : "/") + name;
}

int CKivIoStructure::RelatePlaces(const CStdString& place, const CStdString& other)
{
    return RelateFoldedPlaces(place, other);
}

int CKivIoStructure::RelateFolders(const CStdPath& folder, const CStdPath& other)
{
    return RelateFoldedPlaces(FoldedPlace(folder), FoldedPlace(other));
}

int CKivIoStructure::FolderDepth(const CStdPath& folder)
{
    const CStdString place = FoldedPlace(folder);
    // The largest value keeps a folder without a place apart from real depths, which start at 1
    // for the root.
    if (place.IsEmpty())
        return INT_MAX;
    int nNames = 0;
    // Counts the separators that are followed by a name. "/a/b" has two, at 0 and 2, and gives 3;
    // in "/" the one separator is also the last character, so the result is 1.
    for (int i = 0; i < place.GetLength(); ++i)
        nNames += place.GetAt(i) == '/' && i + 1 < place.GetLength() ? 1 : 0;
    return nNames + 1;
}

int CKivIoStructure::CheckOutputFolders(const CKivProject& project, CStdString::CStringArray& problems)
{
    problems.RemoveAll();
    CKivIoEntryArray entries;
    Collect(project, entries);
    // Each folder is resolved once, not once for every pair it is in.
    std::vector<SCheckedFolder> inputs;
    std::vector<SCheckedFolder> outputs;
    for (const SKivIoEntry& entry : entries)
    {
        // The message text and option are fixed here, because later steps see only the checked
        // folders and no longer the entries. An I/O group goes into outputs alone; listed in both,
        // it would clash with itself.
        SCheckedFolder folder =
            MakeCheckedFolder(entry.directory, project.GetGroupPathOption(entry.optionPath).GetText());
        folder.bCleaned = project.GetCleanupPath(entry.optionPath);
        (entry.nSubtype == KIVSUB_INPUT ? inputs : outputs).push_back(folder);
    }
    CKivFixedOutputArray fixed;
    project.CollectFixedOutputs(fixed);
    for (const SKivFixedOutput& output : fixed)
    {
        SCheckedFolder folder = MakeCheckedFolder(output.directory, output.name);
        // Fixed outputs have no "Cleanup Path" option to ask, and their job empties them, so
        // another output inside one is a clash.
        folder.bCleaned = true;
        outputs.push_back(folder);
    }
    // From here on configuration folders are treated like input groups; this must happen before
    // the loops below read inputs.
    CollectConfigurationFolders(project, inputs);
    const CStdPath projectFile = project.GetFile();
    // Without a project file the place stays empty, and the loop below skips the test for it.
    const CStdString projectPlace =
        projectFile.IsEmpty() ? CStdString() : FoldedPlace(CStdPath(projectFile.GetDirectory(), true));
    for (size_t i = 0; i < outputs.size(); ++i)
    {
        // Starting at i + 1 visits each pair once and never a folder with itself: three outputs
        // give the pairs 0-1, 0-2 and 1-2. DescribeOutputClash handles either order of nesting.
        for (size_t j = i + 1; j < outputs.size(); ++j)
        {
            const CStdString clash = DescribeOutputClash(outputs[i], outputs[j]);
            if (!clash.IsEmpty())
                problems.Add(clash);
        }
    }
    for (const SCheckedFolder& output : outputs)
    {
        for (const SCheckedFolder& input : inputs)
        {
            const CStdString clash = DescribeClash(output, input);
            if (!clash.IsEmpty())
                problems.Add(clash);
        }
        if (projectFile.IsEmpty() || !output.bCleaned)
            continue;
        // Only an output at or above the project file's folder would take the file with it. With
        // the project in "/p", an emptied "/p" is reported, while "/p/out" is PLACE_INSIDE and
        // passes.
        const int nPlace = RelateFoldedPlaces(output.place, projectPlace);
        if (nPlace == PLACE_SAME || nPlace == PLACE_CONTAINS)
            problems.Add(CStdString::StdFormat("Output folder '%s' of '%s' is emptied and holds the project file '%s'!",
                                               output.text.GetString(), output.option.GetString(),
                                               CKivConsole::PathText(projectFile).GetString()));
    }
    CKivOutputFileArray files;
    project.CollectOutputFiles(files);
    for (const SKivOutputFile& file : files)
    {
        // The place is that of the file's folder; the file need not exist yet, as the check runs
        // before anything is written.
        const SCheckedFolder folder = MakeCheckedFolder(CStdPath(file.file.GetDirectory(), true), file.optionText);
        for (const SCheckedFolder& input : inputs)
        {
            const CStdString clash = DescribeFileInInput(file, folder, input);
            if (!clash.IsEmpty())
                problems.Add(clash);
        }
    }
    // Counts messages, not folders: an output that clashes with two inputs adds two.
    return problems.GetSize();
}
