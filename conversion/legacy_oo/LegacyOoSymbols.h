// The positions of the legacy vocabulary (model/lang/LegacySymbols.def) as
// the legacy-to-OO rules address them: LEGACY_SYM_<name>. Every legacy
// source model's symbol list starts with these names, so a position is the
// symbol id in the source model and, through
// CLegacyOoConversionRule::GetSymbolId, leads to the target model's id.
#pragma once

enum : int
{
#define LEGACY_SYMBOL(id, text) LEGACY_SYM_##id,
#include "model/lang/LegacySymbols.def"
#undef LEGACY_SYMBOL
    LEGACY_SYM_COUNT
};
