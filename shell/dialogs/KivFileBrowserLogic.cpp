/*
 * Turns a set of file kind bits into filter lists, and a chosen filter back into a kind and an
 * extension. Both list builders and KindOfFilter walk the same table in the same order, which is
 * what makes a list index map back to the right kind. PrepareStart serves the opening of the
 * dialog, ApplyKindExtension the end of a save.
 */
#include "shell/dialogs/KivFileBrowserLogic.h"

// Keep KIND_COUNT equal to the number of rows: a missing row would be zero-filled, and kind 0
// would then match it in ApplyKindExtension.
const SKivFileKind CKivFileBrowserLogic::FILE_KINDS[KIND_COUNT] = {
    {KIVFILE_BAT, "Batch files", "*.bat"},
    {KIVFILE_BNF, "Syntax specifications", "*.bnf"},
    {KIVFILE_CSC, "Configuration files", "*.csc"},
    {KIVFILE_CSV, "Comma Separated Value files", "*.csv"},
    {KIVFILE_MDB, "Database files", "*.mdb"},
    {KIVFILE_DLL, "DLL files", "*.dll"},
    {KIVFILE_EXE, "Executable files", "*.exe"},
    {KIVFILE_GRAMMAR, "Grammar files", "*.xml;*.bnf;*.par"},
    {KIVFILE_IXM, "Index-Map files", "*.ixm"},
    {KIVFILE_MDL, "MDL files", "*.mdl"},
    {KIVFILE_PAR, "Parser files", "*.par"},
    {KIVFILE_TXT, "Text files", "*.txt"},
    {KIVFILE_TOKENS, "Token configurations", "*.xml"},
    {KIVFILE_XML, "XML files", "*.xml"},
};

CStdString CKivFileBrowserLogic::BuildFilter(int nKinds)
{
    CStdString filter;
    for (const SKivFileKind& kind : FILE_KINDS)
        if ((nKinds & kind.nBit) != 0)
            filter.AppendFormat("%s (%s)|%s|", kind.description, kind.pattern, kind.pattern);
    filter += ALL_FILES;
    return filter;
}

std::vector<CStdString> CKivFileBrowserLogic::BuildNameFilters(int nKinds)
{
    std::vector<CStdString> filters;
    for (const SKivFileKind& kind : FILE_KINDS)
        if ((nKinds & kind.nBit) != 0)
        {
            CStdString patterns(kind.pattern);
            patterns.Replace(';', ' ');
            filters.push_back(CStdString::StdFormat("%s (%s)", kind.description, patterns.GetString()));
        }
    filters.push_back("All files (*)");
    return filters;
}

// Counts only the kinds in the set. For 0x2001, index 0 gives 0x1, index 1 gives 0x2000, and index
// 2, "All files", gives 0.
int CKivFileBrowserLogic::KindOfFilter(int nKinds, int nFilterIndex)
{
    int nIndex = 0;
    for (const SKivFileKind& kind : FILE_KINDS)
        if ((nKinds & kind.nBit) != 0)
        {
            if (nIndex == nFilterIndex)
                return kind.nBit;
            ++nIndex;
        }
    return 0;
}

void CKivFileBrowserLogic::PrepareStart(const CStdPath& initial, CStdString& defaultName, CStdPath& directory)
{
    defaultName = initial.IsFileNameEmpty() ? CStdString() : initial.GetFullPath();
    directory = initial;
    // The file name goes first so that the loop tests the folder and not the file.
    directory.SetFileName(CStdString());
    while (directory.GetDirDepth() > 1 && !directory.Exists())
    {
        CStdString dir = directory.GetDirPart();
        // Drop the last level: "\a\b\" becomes "\a\".
        const int nCut = dir.Left(dir.GetLength() - 1).ReverseFind('\\');
        directory.SetDir(dir.Left(nCut + 1));
        defaultName.Empty();
    }
    directory = CStdPath(directory.GetDirectory());
}

void CKivFileBrowserLogic::ApplyKindExtension(CStdPath& chosen, int nKind)
{
    for (const SKivFileKind& kind : FILE_KINDS)
        if (kind.nBit == nKind)
        {
            const CStdString pattern(kind.pattern);
            // The last dot decides, so the grammar pattern "*.xml;*.bnf;*.par" gives "par".
            chosen.SetExtension(pattern.Mid(pattern.ReverseFind('.') + 1));
            return;
        }
}
