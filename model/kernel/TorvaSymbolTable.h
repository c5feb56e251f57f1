// CTorvaSymbolTable: the symbols of a model (or of the workspace).
//
// A symbol names what an object is ("stat::move", "expr::and", a level name):
// a pair of interned texts, a name and an optional sub-name, written
// name::sub-name. The table gives every distinct pair an id (its position),
// keeps the objects that carry each symbol (its users), and answers lookups
// by text and by id. A language fixes its vocabulary as an ordered list of
// texts, so positions in that list are fixed symbol ids (SetSymbolNames).
//
// Names and sub-names share one case-sensitive pool of texts. A text given
// as a whole "name::sub" (with an empty sub-name) is split at its first "::"
// by every operation, so what was added under that text is found under it.
// The rules of a valid symbol are only reported (CheckSymbol), never
// enforced when a symbol is added.
#pragma once

#include "base/StdArray.h"
#include "base/StdArrayEx.h"
#include "base/StdStream.h"
#include "base/StdString.h"
#include "model/kernel/TorvaSymbol.h"

#include <vector>

class CTorvaObject;

class CTorvaSymbolTable : public CStdSerializableObject
{
public:
    using CStringArray = CStdArray<CStdString>;

    // Longest symbol: name and sub-name together, "::" not counted.
    static constexpr int MAX_SYMBOL_LENGTH = 30;

    CTorvaSymbolTable() = default;
    CTorvaSymbolTable(const CTorvaSymbolTable& other);
    CTorvaSymbolTable& operator=(const CTorvaSymbolTable& other);
    ~CTorvaSymbolTable() override;

    // ---- interning and lookup -------------------------------------------------
    // Id of the pair, added when new. An empty sub-name with a name that
    // holds "::" splits the name at its first "::".
    int FindOrAddSymbol(const CStdString& name, const CStdString& subname);
    // Id of the pair or -1, adding nothing; splits like FindOrAddSymbol. An
    // empty name never matches.
    int FindSymbol(const CStdString& name, const CStdString& subname) const;
    // Appends the id (or -1) of each "name" or "name::sub" text; returns the
    // number of texts without symbol. The id list is not emptied.
    int FindSymbols(const CStringArray& texts, CStdArray<int>& ids) const;
    // The same for parallel lists of names and sub-names (no splitting).
    int FindSymbolPairs(const CStringArray& names, const CStringArray& subnames, CStdArray<int>& ids) const;
    // Empties ids, then appends every symbol with that name, any sub-name,
    // in id order; returns the count.
    int FindSymbolsByName(const CStdString& name, CStdArray<int>& ids) const;
    int FindSymbolsByNameId(int nameId, CStdArray<int>& ids) const;

    // ---- texts (empty for an invalid id) ----------------------------------------
    CStdString GetName(int id) const;
    CStdString GetSubname(int id) const;
    // name, or name::sub-name.
    CStdString GetSymbolText(int id) const;

    // ---- entries and users ---------------------------------------------------------
    int GetCount() const noexcept { return m_aEntries.GetSize(); }
    bool IsValidId(int id) const noexcept { return id >= 0 && id < m_aEntries.GetSize(); }
    // The entry; for an invalid id the scratch entry, cleared first.
    CTorvaSymbol& GetSymbol(int id);
    // The entry; for an invalid id the scratch entry as it is.
    const CTorvaSymbol& GetSymbolConst(int id) const;
    CStdArray<int> GetUsers(int id) const;
    const CStringArray& GetPool() const noexcept { return m_aPool.aElements; }
    // Position of the text in the name pool (binary search); -1 when absent.
    int FindNameId(const CStdString& text) const;
    // True when the name id is that of the text: FindNameId(text) == nameId
    // for a valid id, without a search.
    bool IsNameText(int nameId, const char* text) const noexcept
    {
        return nameId >= 0 && nameId < m_aPool.GetSize() && m_aPool.aElements.GetData()[nameId] == text;
    }

    // Gives the object the symbol, moving it from its old symbol's users to
    // the new one's. Nothing for an object without id or for an unchanged
    // symbol; an invalid new id leaves the object without symbol.
    void SetObjectSymbol(CTorvaObject& object, int id);
    // Takes the object out of its symbol's users; its symbol id becomes -1.
    void RemoveObjectSymbol(CTorvaObject& object);
    // Renames the one symbol: it takes the pair (name, sub-name) with the
    // same splitting as FindOrAddSymbol; an empty new sub-name keeps the
    // current one, and a symbol without sub-name keeps having none. Other
    // symbols that share a text are not touched. False, and nothing changed,
    // for an invalid id or when another symbol already has the new pair.
    bool RenameSymbol(int id, const CStdString& name, const CStdString& subname);

    // ---- whole table ----------------------------------------------------------------
    // Empties the table, then adds each "name" or "name::sub" text in order,
    // a repeated pair only once: distinct texts get their list positions.
    void SetSymbolNames(const CStringArray& texts);
    // Empties pool (back to case-sensitive) and entries.
    void RemoveAll();
    // Keeps the first entries and the first texts of the pool: the table as
    // it was when it held that many of each (the entries kept name no text
    // beyond them).
    void Truncate(int entries, int texts);
    // "Symbol table:\n", then "%05d = %s (%d[::%d]) [users]\n" per entry.
    CStdString Dump() const;

    // ---- validity -----------------------------------------------------------------------
    // Position of the first character that breaks the symbol alphabet
    // (lower-case letters; digits not first; '-' neither first nor last),
    // -1 when the whole text keeps it.
    static int FindInvalidSymbolChar(const CStdString& text);
    // The empty text for a valid symbol, else the message of the first rule
    // it breaks.
    static CStdString CheckSymbol(const CStdString& name, const CStdString& subname);
    // Splits "name::sub" at the first "::"; without "::" the whole text is
    // the name and the sub-name is empty.
    static void SplitSymbolText(const CStdString& text, CStdString& name, CStdString& subname);

    // Object stream: the pool, int32 count, each entry.
    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;

private:
    // Id of the first entry with the pair, -1 when none. The const form
    // scans unless the slots hold every entry; the other places the new
    // entries first (a table of a few dozen entries is only scanned).
    int FindPair(int nameId, int subnameId) const noexcept;
    int FindPairPlacing(int nameId, int subnameId);
    int FindPlaced(int nameId, int subnameId) const noexcept;
    void PlaceEntries();
    void ForgetPlaces() noexcept;

    CStdStringArrayEx m_aPool;
    CStdArray<CTorvaSymbol> m_aEntries;
    mutable CTorvaSymbol m_scratch;
    // Entry ids by pair: open addressing over a power-of-two number of
    // slots, -1 free. Entries [0, m_nPlaced) are placed; an append is placed
    // on the next search, any other change of the entries forgets them all.
    std::vector<int> m_aSlots;
    int m_nPlaced = 0;
};
