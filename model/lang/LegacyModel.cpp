// CLegacyModel and the legacy symbol vocabulary.
#include "model/lang/LegacyModel.h"

#include <iterator>

namespace {

// The include expands each entry of the list to its text alone, so an entry's place in
// LegacySymbols.def becomes its position here.
const char* const kLegacySymbols[] = {
#define LEGACY_SYMBOL(id, text) text,
#include "model/lang/LegacySymbols.def"
#undef LEGACY_SYMBOL
};

// Saved models hold ids into this list: its length is fixed.
static_assert(std::size(kLegacySymbols) == CLegacyModel::LEGACY_SYMBOL_COUNT, "the legacy vocabulary has 125 names");

} // namespace

CLegacyModel::~CLegacyModel() = default;

const char* CLegacyModel::GetLegacySymbolName(int position) noexcept
{
    return position >= 0 && position < LEGACY_SYMBOL_COUNT ? kLegacySymbols[position] : nullptr;
}

void CLegacyModel::GetSymbolNames(CStringArray& names) const
{
    // Each name is checked against the whole list, including those this loop has just added. In an
    // empty list distinct names therefore land at the positions GetLegacySymbolName uses.
    for (const char* name : kLegacySymbols)
    {
        bool bPresent = false;
        for (const CStdString& existing : names)
            if (existing == name)
            {
                bPresent = true;
                break;
            }
        if (!bPresent)
            names.Add(CStdString(name));
    }
}
