// CQuarnImplosion: the reverse of a preprocessor's expansion.
//
// From an index map it writes the base source and every included file into
// a target directory, each with the text it had in its own file and with the
// include statements of nested inclusions standing where they stood. A file
// included several times is written once as long as every expansion gives
// the same text; an expansion with a different text is written as a numbered
// variant, and the statement that led to it is rewritten to point to it. The
// map's naming operations (ImplodeFirstFile, ImplodeIdenticalFile,
// ImplodeVariationFile) decide the file names and statements, so a class
// derived from the map can change them.
//
// Every file is written below the target directory: a path that the map
// holds as absolute loses its drive and root there, and ".." steps are
// dropped, so that neither a map file nor a naming operation can make the
// implosion overwrite the sources or write elsewhere.
#pragma once

#include "base/StdArray.h"
#include "base/StdPath.h"
#include "base/StdString.h"
#include "preprocessor/QuarnIndexMap.h"

class CQuarnImplosion
{
public:
    explicit CQuarnImplosion(CQuarnIndexMap& map) : m_map(map) {}
    CQuarnImplosion(const CQuarnImplosion&) = delete;
    CQuarnImplosion& operator=(const CQuarnImplosion&) = delete;

    // Writes the files; returns the message, empty when every file was
    // written. Files written before a failure stay on disk.
    CStdString Implode(const CStdPath& targetDirectory);

    // Where a path of the map is written: below the directory, drive, root
    // and ".." steps removed.
    static CStdPath GetContainedPath(const CStdPath& directory, const CStdPath& path);

    // The records of the files written, one per included resource.
    const CStdArray<CQuarnImplodedResource>& GetImploded() const { return m_aImploded; }

private:
    // Walks the sibling run from first; statement is the include statement
    // text of the level (in/out), content receives the level's text.
    bool WalkLevel(int first, CStdString& statement, bool& bFile, CStdString& content);
    bool ImplodeResource(int resource, const CStdString& content, CStdString& statement);
    bool WriteContent(const CStdPath& path, const CStdString& content, const char* step);
    int FindRecord(int resource) const;

    CQuarnIndexMap& m_map;
    const CQuarnIndexMapTree* m_pTree = nullptr;
    CStdPath m_pathDirectory;
    CStdArray<CQuarnImplodedResource> m_aImploded;
    CStdString m_strMessage;
};
