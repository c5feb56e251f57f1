/*
 * Keeps three independent tables, for lookups, texts and parse trees, behind one mutex. The find
 * methods copy a result out while they hold the lock shared, and the store methods overwrite an
 * entry while they hold it alone.
 */
#include "preprocessor/QuarnIncludeCache.h"

#include <mutex>

bool CQuarnIncludeCache::FindPath(const std::string& key, CStdString& path, bool& found) const
{
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    const auto it = m_lookups.find(key);
    // On a miss, path and found keep the values the caller gave them.
    if (it == m_lookups.end())
        return false;
    path = it->second.path;
    found = it->second.bFound;
    return true;
}

void CQuarnIncludeCache::StorePath(const std::string& key, const CStdString& path, bool found)
{
    std::lock_guard<std::shared_mutex> lock(m_mutex);
    SLookup& lookup = m_lookups[key];
    lookup.path = path;
    lookup.bFound = found;
}

bool CQuarnIncludeCache::FindText(const CStdString& path, CStdString& text) const
{
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    const auto it = m_texts.find(path.Str());
    if (it == m_texts.end())
        return false;
    text = it->second;
    return true;
}

void CQuarnIncludeCache::StoreText(const CStdString& path, const CStdString& text)
{
    std::lock_guard<std::shared_mutex> lock(m_mutex);
    m_texts[path.Str()] = text;
}

std::shared_ptr<const CRumaParseTree> CQuarnIncludeCache::FindTree(const CStdString& path, const CStdString& text) const
{
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    const auto it = m_trees.find(path.Str());
    // A tree parsed from another text counts as a miss. The tree is dereferenced here, so
    // StoreTree must not be given null.
    if (it == m_trees.end() || it->second->GetSourceText().Str() != text.Str())
        return nullptr;
    // The shared pointer keeps the tree alive for the caller even if a later store replaces the
    // entry.
    return it->second;
}

void CQuarnIncludeCache::StoreTree(const CStdString& path, std::shared_ptr<const CRumaParseTree> tree)
{
    std::lock_guard<std::shared_mutex> lock(m_mutex);
    m_trees[path.Str()] = std::move(tree);
}
