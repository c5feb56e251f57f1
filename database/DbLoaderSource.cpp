// CDbLoader: the source-level rows of a model (Sources, McCabe, DataTypes,
// SymbolAlias, Includes) and the original-source registry with its word
// index (OrgSources, WordLocation, Words).
#include "database/DbLoader.h"

#include "base/StdTextFile.h"
#include "model/lang/LangHyperModel.h"
#include "model/lang/LangLanguage.h"

namespace {

// Word characters of the word index: '#' to '&', the digits, '@' and the
// capital letters, '_', '`' and the small letters, and DEL. Every other
// byte (controls, blanks, other punctuation, bytes from 128 on) separates
// words.
bool IsWordChar(unsigned char ch)
{
    return (ch >= '#' && ch <= '&') || (ch >= '0' && ch <= '9') || (ch >= '@' && ch <= 'Z') ||
           (ch >= '_' && ch <= 'z') || ch == 127;
}

// A path without its first folder: the numbered folder of the layout.
CStdString WithoutFirstFolder(const CStdPath& path)
{
    // Works on a copy, so the caller's path keeps its first folder.
    CStdPath shortened(path);
    shortened.RemoveLeadingDirs(1);
    return shortened.GetPath();
}

// With an empty base the path is returned unchanged.
CStdPath RelativeTo(const CStdPath& path, const CStdPath& base)
{
    CStdPath relative(path);
    if (!base.IsEmpty())
        relative.MakeRelative(base);
    return relative;
}

} // namespace

// Counts line feeds but not those at the very end: "a\nb\n\n" has three, two of them trailing, and
// gives 2. Empty text gives 1, and so does text made only of feeds; WriteSource relies on a result
// above zero when it divides by it.
int CDbLoader::CountLines(const CStdString& text)
{
    int nFeeds = 0;
    for (int i = 0; i < text.GetLength(); ++i)
        nFeeds += text[i] == '\n' ? 1 : 0;
    for (int i = text.GetLength() - 1; i >= 0 && text[i] == '\n'; --i)
        --nFeeds;
    return 1 + nFeeds;
}

// Fills two parallel lists, the words and the offsets where they start. "IF A-B" gives IF, A and B
// at 0, 3 and 5. Earlier contents of both lists are dropped.
void CDbLoader::SplitWords(const CStdString& text, CStdArray<CStdString>& words, CStdArray<int>& offsets)
{
    words.RemoveAll();
    offsets.RemoveAll();
    const char* p = text.GetString();
    const int n = text.GetLength();
    int start = -1;
    // One step past the end closes a word the text ends with.
    for (int i = 0; i <= n; ++i)
    {
        const bool bWord = i < n && IsWordChar(static_cast<unsigned char>(p[i]));
        if (bWord && start < 0)
            start = i;
        // Goes on while inside a word or between words; what follows runs only at the first
        // character after a word.
        if (bWord || start < 0)
            continue;
        // A word longer than WORD_WIDTH is stored cut. Its remaining characters are skipped and do
        // not start a second word.
        const int length = i - start < WORD_WIDTH ? i - start : WORD_WIDTH;
        words.Add(CStdString(p + start, length));
        offsets.Add(start);
        start = -1;
    }
}

// ---- the rows of one source ------------------------------------------------------------------

void CDbLoader::WriteSource(CLangModel& model, CQuarnIndexMap& map)
{
    const int idModel = model.GetModelId();
    const int iLanguage = model.GetLanguageIndex();
    WriteIncludes(model, map);
    // This is a reference to the model's own text, so the replacement of empty text further down
    // also changes the token stream.
    CStdString& text = model.GetTokenStream().strText;
    const int nLines = CountLines(text);
    const CStdString sourceName = WithoutFirstFolder(RelativeTo(CStdPath(model.GetSourceFilePath()), m_baseDir));

    // Each decision object gets a McCabe row, and the Sources row gets one more than their number:
    // three decisions give a complexity of 4.
    int nDecisions = 0;
    for (int k = 0; k < model.GetObjectCount(); ++k)
        if (model.GetObjectConst(k).IsUsed() && model.IsDecision(k))
        {
            Row(DBT_MCCABE, CDbField(GetGlobalObjectId(idModel, k)));
            ++nDecisions;
        }

    const auto* pLanguage = dynamic_cast<const CLangLanguage*>(m_pHyper->GetModelLanguage(idModel));
    // The type names belong to the language and not to the model, so the first model of a language
    // writes them and the flag stops the later ones. A language index outside the flag array
    // writes none.
    if (pLanguage != nullptr && iLanguage >= 0 && iLanguage < m_abDataTypesWritten.GetSize() &&
        !m_abDataTypesWritten[iLanguage])
    {
        m_abDataTypesWritten[iLanguage] = true;
        const CStdArray<CStdString>& names = pLanguage->GetNames();
        for (int i = 0; i < names.GetSize(); ++i)
            Row(DBT_DATA_TYPES, CDbField(iLanguage), CDbField(i), CDbField(&names[i]));
    }

    // Empty text is stored as a single blank. The line count was taken before this and would be 1
    // either way.
    if (text.IsEmpty())
        text = " ";
    const int nObjects = model.GetObjectCount();
    const int nCarriers = model.GetDataView().GetCarrierCount();
    const int nSequences = model.GetSeqList().GetCount();
    const int idOrgSource = GetOrgSrcId(model, map, 0);
    const CStdString& key = model.GetModelText();
    // Carriers and sequences are counted without one entry, so 5 becomes 4, while an empty list
    // stays at 0. The cast keeps the fraction of objects per line: 30 objects on 20 lines give
    // 1.5.
    Row(DBT_SOURCES, CDbField(idModel), CDbField(idOrgSource), CDbField(&text), CDbField(&sourceName), CDbField(&key),
        CDbField(iLanguage), CDbField(nLines), CDbField(nCarriers > 0 ? nCarriers - 1 : 0),
        CDbField(nSequences > 0 ? nSequences - 1 : 0), CDbField(nObjects),
        CDbField(static_cast<double>(nObjects) / nLines), CDbField(1 + nDecisions), CDbField(model.IsSelected()));
    WriteSymbolAliases(model);
}

void CDbLoader::WriteIncludes(CLangModel& model, CQuarnIndexMap& map)
{
    const int idModel = model.GetModelId();
    const CStdString none;
    // The first row ties the model to its main source, with -1 for the including one. It is
    // written even when the map is empty and nothing else follows.
    Row(DBT_INCLUDES, CDbField(idModel), CDbField(-1), CDbField(&none), CDbField(GetOrgSrcId(model, map, 0)),
        CDbField(&none), CDbField(-1), CDbField(-1), CDbField(-1), CDbField(-1));
    if (map.IsEmpty())
        return;
    const CQuarnIndexMapTree& tree = map.GetTree();
    for (int node = 0; node < tree.GetSlotCount(); ++node)
    {
        const int child = tree.FirstChild(node);
        // Free slots of the tree and nodes without children describe no inclusion. For the others
        // the first child supplies the included resource.
        if (!tree.IsNode(node) || child == -1)
            continue;
        const CQuarnIndexMapNode& item = tree.ItemAt(node);
        const int iResourceChild = tree.ItemAt(child).iResource;
        const int idIncluding = GetOrgSrcId(model, map, item.iResource);
        if (idIncluding == -1)
            continue;
        const int idIncluded = GetOrgSrcId(model, map, iResourceChild);
        // A pair is dropped when the included source has no id or when both ends are the same
        // source, so no source is listed as including itself.
        if (idIncluded == -1 || idIncluded == idIncluding)
            continue;
        const CStdString pathBase = WithoutFirstFolder(map.GetResourcePath(item.iResource));
        const CStdString path = WithoutFirstFolder(map.GetResourcePath(iResourceChild));
        Row(DBT_INCLUDES, CDbField(idModel), CDbField(idIncluding), CDbField(&pathBase), CDbField(idIncluded),
            CDbField(&path), CDbField(item.iExpStart), CDbField(item.iExpLength), CDbField(item.iSrcStart),
            CDbField(item.iSrcLength));
    }
}

void CDbLoader::WriteSymbolAliases(CLangModel& model)
{
    const int iLanguage = model.GetLanguageIndex();
    if (iLanguage < 0)
        return;
    // The list grows before a reference to its element is taken below, since resizing can move the
    // elements.
    if (iLanguage >= m_aAliasNames.GetSize())
        m_aAliasNames.SetSize(iLanguage + 1);
    const CStdPropValueTable& aliases = model.GetMetaInfo().otherPairs;
    CStdStringArrayEx& written = m_aAliasNames[iLanguage];
    for (int i = 0; i < aliases.GetCount(); ++i)
    {
        CStdString name, alias;
        aliases.GetAt(i, name, alias);
        const int nBefore = written.GetSize();
        // An index below the old size means the name was already there. The first alias written
        // for a name in a language stays, and later models cannot add a second one.
        if (written.FindOrAdd(name) < nBefore)
            continue;
        Row(DBT_SYMBOL_ALIAS, CDbField(iLanguage), CDbField(&name), CDbField(&alias));
    }
}

// ---- original sources and words --------------------------------------------------------------

int CDbLoader::RegisterOrgSource(const CStdPath& path, int iLanguage, int idModel, int iType)
{
    const CStdPath relative = RelativeTo(path, m_baseDir);
    const int nBefore = m_orgSourcePaths.GetSize();
    // The id is the index of the relative path in this list. A path seen before returns its id at
    // once, without reading the file or writing its rows again.
    const int id = m_orgSourcePaths.FindOrAdd(relative.GetPath());
    if (id < nBefore)
        return id;
    CStdTextFile file;
    if (!file.Read(path, false, true))
        return -1;
    const CStdString& text = file.GetText();
    const CStdString name = path.GetFileName();
    const CStdString shortened = WithoutFirstFolder(relative);
    Row(DBT_ORG_SOURCES, CDbField(id), CDbField(idModel), CDbField(&name), CDbField(&shortened), CDbField(&text),
        CDbField(iType), CDbField(iLanguage), CDbField(CountLines(text)));
    // The words are indexed under the id just written, so each registered source adds its
    // locations once.
    WriteWordLocations(text, id);
    return id;
}

int CDbLoader::RegisterUnusedCopybook(const CStdPath& path, int iLanguage)
{
    // No model uses this file, so the model id is -1.
    return RegisterOrgSource(path, iLanguage, -1, DB_ORG_INCLUDE);
}

// Writes one row per word and links it to the word before it in the same text. With the next
// location at 50, three words get 50, 51 and 52 with the predecessors -1, 50 and 51.
void CDbLoader::WriteWordLocations(const CStdString& text, int idOrgSource)
{
    CStdArray<CStdString> words;
    CStdArray<int> offsets;
    SplitWords(text, words, offsets);
    int idPrevious = -1;
    for (int i = 0; i < words.GetSize(); ++i)
    {
        const int idWord = m_words.FindOrAdd(words[i]);
        Row(DBT_WORD_LOCATION, CDbField(m_nNextLocation), CDbField(idWord), CDbField(idOrgSource), CDbField(offsets[i]),
            CDbField(idPrevious));
        // The counter runs on across sources, which keeps location ids unique, while the chain of
        // predecessors starts again at -1 for each text.
        idPrevious = m_nNextLocation++;
    }
}

// Word ids are indexes into m_words, which grows with each registered source. This has to run
// after the last of them, or words added later would have locations but no Words row.
void CDbLoader::WriteWords()
{
    for (int i = 0; i < m_words.GetSize(); ++i)
        Row(DBT_WORDS, CDbField(i), CDbField(&m_words.GetAt(i)));
}
