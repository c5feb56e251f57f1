// CCobolModel: the COBOL symbol names (positions 125-396, CobolSymbols.def)
// and the predefined value names (positions 0-96, CobolValues.def).
#include "languages/cobol/CobolModel.h"

namespace {

const char* const kCobolSymbols[] = {
#define COBOL_SYMBOL(id, text) text,
#include "languages/cobol/CobolSymbols.def"
#undef COBOL_SYMBOL
};

const char* const kCobolValues[] = {
#define COBOL_VALUE(id, text) text,
#include "languages/cobol/CobolValues.def"
#undef COBOL_VALUE
};

// Saved models hold ids into these lists: their lengths are fixed.
static_assert(CCobolModel::COBOL_SYMBOL_COUNT == 397 && CCobolModel::COBOL_VALUE_COUNT == 97,
              "the COBOL vocabulary has 397 symbols and 97 values");

void AppendMissing(CTorvaModel::CStringArray& names, const char* name)
{
    for (const CStdString& existing : names)
        if (existing == name)
            return;
    names.Add(CStdString(name));
}

// The same for each name of a list.
template <size_t N>
void AppendMissing(CTorvaModel::CStringArray& names, const char* const (&list)[N])
{
    for (const char* name : list)
        AppendMissing(names, name);
}

// Appends the names of `all` that names lacks, in order (all of them to an
// empty list).
void AppendAllMissing(CTorvaModel::CStringArray& names, const CTorvaModel::CStringArray& all)
{
    if (names.IsEmpty())
    {
        names = all;
        return;
    }
    for (const CStdString& name : all)
        AppendMissing(names, name.GetString());
}

} // namespace

void CCobolModel::GetSymbolNames(CStringArray& names) const
{
    // The vocabulary is fixed: the whole list is made once.
    static const CStringArray s_all = [this] {
        CStringArray all;
        CLegacyModel::GetSymbolNames(all);
        AppendMissing(all, kCobolSymbols);
        return all;
    }();
    AppendAllMissing(names, s_all);
}

void CCobolModel::GetValueNames(CStringArray& names) const
{
    static const CStringArray s_all = [this] {
        CStringArray all;
        CLegacyModel::GetValueNames(all);
        AppendMissing(all, kCobolValues);
        return all;
    }();
    AppendAllMissing(names, s_all);
}
