// CLegacyModel: the model base of the legacy (mainframe) source languages.
//
// Its one contribution is the first part of the ordered symbol-name list of
// every legacy model: 125 names for the constructs COBOL shares with the
// embedded languages (expressions, literals, CICS commands, embedded SQL),
// listed in LegacySymbols.def.
// A model's symbol table is filled in the order of that list and the
// conversion rules address symbols by position, so the order and the exact
// texts are part of the stored data and of every rule. A language appends
// its own names behind them (COBOL from position 125 on).
#pragma once

#include "model/lang/LangModel.h"

class CLegacyModel : public CLangModel
{
public:
    // Number of names in the legacy vocabulary.
    static constexpr int LEGACY_SYMBOL_COUNT = 125;

    CLegacyModel() = default;
    CLegacyModel(const CLegacyModel& other) = default;
    CLegacyModel& operator=(const CLegacyModel& other) = default;
    ~CLegacyModel() override;

    // Appends, in position order, every legacy name the list does not hold
    // yet (exact comparison); names already present keep their place.
    void GetSymbolNames(CStringArray& names) const override;

    // The legacy name at the position; null outside 0..124.
    static const char* GetLegacySymbolName(int position) noexcept;
};
