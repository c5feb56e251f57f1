// CQuarnIncludeCache: what a preprocessing run learns once about its members
// and then reuses for every COPY statement that names them again.
//
// A large program copies the same few members thousands of times. Without a
// cache every COPY lists the include directories, reads the member and
// tokenizes and parses it again. The cache keeps, for the whole run:
//  - include lookups: directories, library and name -> the path found (or
//    that none was found);
//  - member texts by path;
//  - parsed members: the parse tree of a member text, by path, handed out
//    only when the text is the same as the one parsed, and only to
//    preprocessors with the same grammar (the preprocessors that share a
//    cache are copies of one prototype).
// The REPLACING and REPLACE pairs in force never reach a cached parse: they
// are applied to the member's index map after the parse, as before. The
// cache holds each member once, as it is in its file: never an expansion,
// which would hold the members it copies again (the expansions a source
// reuses are kept by its preprocessor, for that source only, and bounded).
//
// A preprocessor and its copies share one cache (workers of one run clone the
// prototype), so every operation locks. The cache is read far more often than
// it is written (a member is stored once and found for every later COPY of
// it), so lookups share the lock and only stores take it alone. A store of a
// key that another worker stored meanwhile replaces it with the same result.
// Changing a preprocessor's grammar or include directories gives it a fresh
// cache.
#pragma once

#include "base/StdString.h"
#include "parser/RumaParseTree.h"

#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>

class CQuarnIncludeCache
{
public:
    // ---- include lookups -------------------------------------------------------
    // True when the lookup of the key was stored; then found tells whether a
    // file was found, and path is its path.
    bool FindPath(const std::string& key, CStdString& path, bool& found) const;
    void StorePath(const std::string& key, const CStdString& path, bool found);

    // ---- member texts ----------------------------------------------------------
    bool FindText(const CStdString& path, CStdString& text) const;
    void StoreText(const CStdString& path, const CStdString& text);

    // ---- parsed members ----------------------------------------------------------
    // The tree parsed from exactly this text under this path; null when none.
    std::shared_ptr<const CRumaParseTree> FindTree(const CStdString& path, const CStdString& text) const;
    void StoreTree(const CStdString& path, std::shared_ptr<const CRumaParseTree> tree);

private:
    struct SLookup
    {
        CStdString path;
        bool bFound = false;
    };
    mutable std::shared_mutex m_mutex;
    std::unordered_map<std::string, SLookup> m_lookups;
    std::unordered_map<std::string, CStdString> m_texts;
    std::unordered_map<std::string, std::shared_ptr<const CRumaParseTree>> m_trees;
};
