// CKivFileBrowserLogic: the file browser's filters, start place and saved
// extension, without the toolkit.
//
// The file browser offers a filter per file kind of a bit set (the table
// FILE_KINDS, in the order the list shows them) and always "All files"
// last. The filter list has two forms: the program's own text
// ("XML files (*.xml)|*.xml|All files (*.*)|*.*||", as stored and compared)
// and the toolkit's name filters ("XML files (*.xml)", "All files (*)"):
// the toolkit reads the patterns from the parentheses, separated by blanks,
// and "*" takes names without a dot too, which "*.*" would hide here.
//
// The dialog opens in the initial path's directory, or in its nearest
// existing ancestor (down to one directory level; the default file name is
// then dropped). A save with a kind's filter chosen gives the file that
// kind's extension.
#pragma once

#include "base/StdPath.h"
#include "base/StdString.h"

#include <vector>

struct SKivFileKind
{
    int nBit;
    const char* description;
    const char* pattern; // patterns separated by ';'
};

// File kinds (bits of CKivFileBrowserLogic's kinds).
enum : int
{
    KIVFILE_BAT = 0x1,
    KIVFILE_BNF = 0x2,
    KIVFILE_CSC = 0x4,
    KIVFILE_CSV = 0x8,
    KIVFILE_MDB = 0x10,
    KIVFILE_DLL = 0x20,
    KIVFILE_EXE = 0x40,
    KIVFILE_GRAMMAR = 0x80,
    KIVFILE_IXM = 0x100,
    KIVFILE_MDL = 0x200,
    KIVFILE_PAR = 0x400,
    KIVFILE_TXT = 0x800,
    KIVFILE_TOKENS = 0x1000,
    KIVFILE_XML = 0x2000
};

class CKivFileBrowserLogic
{
public:
    static constexpr int KIND_COUNT = 14;
    static const SKivFileKind FILE_KINDS[KIND_COUNT];
    static constexpr const char* ALL_FILES = "All files (*.*)|*.*||";

    // The program's filter text: "%s (%s)|%s|" per kind, then ALL_FILES.
    static CStdString BuildFilter(int nKinds);
    // The toolkit's name filters, one per kind and "All files (*)" last.
    static std::vector<CStdString> BuildNameFilters(int nKinds);
    // The kind bit of the filter at the index of either list, 0 for
    // "All files" or an index outside.
    static int KindOfFilter(int nKinds, int nFilterIndex);

    // Default file name and start directory for an initial path.
    static void PrepareStart(const CStdPath& initial, CStdString& defaultName, CStdPath& directory);
    // After a save with the filter of kind bit nKind: the text after the last
    // '.' of its pattern becomes the file's extension (nothing for 0).
    static void ApplyKindExtension(CStdPath& chosen, int nKind);
};
