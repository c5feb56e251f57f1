// CKivDirBrowserLogic: the directory browser without the toolkit.
//
// A tree of the machine's drives and directories, filled lazily: a drive or
// directory that may have sub-directories carries one placeholder child "*"
// until it is opened, and only then its directory is read. Below the tree a
// text field shows the chosen path ("C:\Data\In\") and may override it.
//
// Drives are the letters the file-system layer maps (CHostFileSystem; on
// this platform C: is the host's root unless configured otherwise).
// Directories are read through the layer's file finder, so their names come
// sorted without regard to case, as the tree sorts them.
//
// Use: set m_path (the start path, in the program's or the host's form) and
// m_caption, then Init; the view mirrors Items() (opening an item in the
// view calls Items().Expand, which fills it) and shows m_path in its text
// field. The text field shows the host's form of the path ("/data/in/"), as
// the user types it; OnOk takes its content as the result, and the dialog
// then ends with OK. The opener takes the result back into the program's
// form (KivTakePath).
#pragma once

#include "base/StdString.h"
#include "shell/dialogs/KivItemTree.h"

#include <functional>
#include <vector>

class CKivDirBrowserLogic
{
public:
    static constexpr int DIALOG_ID = 3005;
    static constexpr const char* CAPTION = "Select Location";
    static constexpr const char* PLACEHOLDER = "*";
    static constexpr int IMAGE_COUNT = 7;
    // Icon resource of each image index.
    static const int DIR_ICON_IDS[IMAGE_COUNT];
    // Image indexes.
    enum : int
    {
        IMAGE_FIXED = 0,
        IMAGE_REMOTE = 1,
        IMAGE_UNUSED = 2,
        IMAGE_REMOVABLE = 3,
        IMAGE_CDROM = 4,
        IMAGE_DIRECTORY = 5,
        IMAGE_SELECTED = 6
    };

    using TextHook = std::function<void()>;

    CKivDirBrowserLogic();
    CKivDirBrowserLogic(const CKivDirBrowserLogic&) = delete;
    CKivDirBrowserLogic& operator=(const CKivDirBrowserLogic&) = delete;

    CKivItemTree& Items() noexcept { return m_items; }
    const CKivItemTree& Items() const noexcept { return m_items; }

    // Drives, then the start path selected as far as it exists.
    void Init();
    void AddDrives();
    void SelectPath();
    // Replaces a placeholder by the item's sub-directories.
    void FillItem(int nItem);
    // Adds the directories of path under the item: at depth 0 each with a
    // placeholder when it has sub-directories, at depth 1 one placeholder.
    void AddSubDirectories(int nParentItem, const CStdString& path, int nDepth);
    // Names of the item and its ancestors from the top, each followed by
    // '\' (the program's form, "C:\Data\In\"). A drive's item shows the
    // host's folder of the drive ("/" for C:) and is named by its letter.
    CStdString GetItemPath(int nItem) const;
    CStdString ItemName(int nItem) const;
    // The text field's content becomes the path (a typed path wins).
    void OnOk(const CStdString& typed) { m_path = typed; }

    // The drive roots ("C:\") in letter order.
    static std::vector<CStdString> GetDriveRoots();

    // Called when m_path changed through a selection (the view updates its
    // text field).
    void SetTextHook(TextHook hook) { m_textChanged = std::move(hook); }

    CStdString m_path;    // start path, then the chosen path in the host's form
    CStdString m_caption; // replaces "Select Location" when not empty

private:
    void OnSelected(int nItem);

    CKivItemTree m_items;
    TextHook m_textChanged;
};
