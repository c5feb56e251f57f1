// CCobolModel: the COBOL symbol names (positions 125-396) and the
// predefined value names (positions 0-96).
#include "languages/cobol/CobolModel.h"

namespace {

constexpr int kCobolNameCount = CCobolModel::COBOL_SYMBOL_COUNT - CLegacyModel::LEGACY_SYMBOL_COUNT;

const char* const kCobolSymbols[kCobolNameCount] = {
    "access-mode", "add", "after", "after-advancing", "after-key", "all", "author", "before",             // 125
    "before-advancing", "block", "builtin", "by", "characters", "class", "code-block", "column",         // 133
    "condition-other", "constant", "contains", "content", "control", "converting", "corresponding",      // 141
    "data-item",
    "data-record", "date-written", "decimal-point", "declaratives", "delimited", "depending",            // 149
    "division::data", "division::environment",
    "division::identification", "division::procedure", "divide", "else", "entry", "exception",          // 157
    "exception::at-end", "exception::invalid",
    "exception::overflow", "exception::size-error", "expression", "expr::address", "expr::and-equal",    // 165
    "expr::and-greater-equal", "expr::and-greater-than", "expr::and-less-equal",
    "expr::and-less-than", "expr::and-not-equal", "expr::and-not-greater-equal",                        // 173
    "expr::and-not-less-equal", "expr::b-and", "expr::b-not", "expr::b-or", "expr::b-xor",
    "expr::by", "expr::down-by", "expr::from", "expr::giving", "expr::indexed", "expr::interval",        // 181
    "expr::into", "expr::is",
    "expr::is-not", "expr::length", "expr::not-greater-equal", "expr::not-less-equal", "expr::occurs",   // 189
    "expr::or-equal", "expr::or-greater-equal", "expr::or-greater-than",
    "expr::or-less-equal", "expr::or-less-than", "expr::or-not-equal", "expr::or-not-greater-equal",     // 197
    "expr::or-not-less-equal", "expr::up-by", "external", "file",
    "file::control", "file-status", "first", "first-detail", "footing", "for", "from-key", "function",   // 205
    "giving", "global", "group-indicate", "heading", "initial", "input", "item", "key",                  // 213
    "label-record", "leading", "length-of", "like", "line", "lines", "log-file", "mode",                 // 221
    "multiply", "next", "next-page", "object-computer", "on-key", "on-ascending-key",                    // 229
    "on-descending-key", "op::substring",
    "organization", "output", "page", "paragraph", "parm-actual", "parm-formal", "parameters",          // 237
    "perform::test",
    "picture", "pointer", "position", "previous", "program-id", "property", "real", "recording-mode",   // 245
    "record", "record-key", "redefines", "reference", "relative-key", "remainder", "replace",            // 253
    "replacing",
    "report", "report-group-description-entry", "returning", "rounded", "section",                       // 261
    "section::configuration", "section::file", "section::input-output",
    "section::linkage", "section::report", "section::schema", "section::working-storage", "separate",    // 269
    "sign", "source-computer", "special-names",
    "source", "stat::accept", "stat::add", "stat::call", "stat::cancel", "stat::close", "stat::comment", // 277
    "stat::compute",
    "stat::continue", "stat::copy", "stat::delete", "stat::display", "stat::divide",                     // 285
    "stat::end-program", "stat::enter", "stat::evaluate",
    "stat::examine", "stat::exit", "stat::exit-perform", "stat::exit-perform-cycle",                     // 293
    "stat::exit-program", "stat::exit-section", "stat::generate", "stat::go-back",
    "stat::if", "stat::initialize", "stat::initiate", "stat::inspect", "stat::move", "stat::multiply",   // 301
    "stat::next-sentence", "stat::open",
    "stat::perform", "stat::rewrite", "stat::read", "stat::release", "stat::return",                     // 309
    "stat::return-out", "stat::search", "stat::select",
    "stat::set", "stat::sort", "stat::start", "stat::stop-run", "stat::string", "stat::subtract",        // 317
    "stat::terminate", "stat::unstring",
    "stat::verbatim", "stat::write", "subtract", "sum", "switch", "switch-state", "symb-cond",            // 325
    "symbolic",
    "tallying", "test", "then", "through", "times", "to", "trailing", "type",                            // 333
    "unit", "until", "unstring", "upon", "unisys::find", "unisys::find-key", "invoke", "usage",          // 341
    "value", "varying", "when", "with-duplicates", "when-other", "sql-builtin", "current", "field",      // 349
    "ident", "values", "stat::sql", "stat::sql-whenever", "command", "dli::exec", "psb", "area",         // 357
    "currency", "dbkey", "empty", "index", "location", "lock", "member", "members",                      // 365
    "object", "schema", "set", "subschema", "map", "within", "idms::accept", "idms::commit-all",         // 373
    "idms::connect", "idms::disconnect", "idms::transfer", "idms::record", "idms::bind", "idms::erase",  // 381
    "idms::find", "idms::finish",
    "idms::get", "idms::obtain", "idms::modify", "idms::ready", "idms::return", "idms::rollback",        // 389
    "idms::store", "supra::delete"};

const char* const kCobolValues[CCobolModel::COBOL_VALUE_COUNT] = {
    "ALPHABETIC", "ABS", "any", "CALC", "comma", "CHARACTERS", "CURRENT", "CURRENT-DATE",                // 0
    "DATE", "DAY", "DAY-OF-WEEK", "DB-KEY", "dynamic", "extend", "false", "FAILURE",                     // 8
    "HIGH-VALUE", "LOW-VALUE", "NULL", "OMITTED", "QUOTE", "QUOTES", "SPACE", "SPACES",                  // 16
    "ZERO", "ZEROES", "FILLER", "FIRST", "indexed", "INTEGER", "INTEGER-PART", "input",                  // 24
    "input-output", "KEEP", "leading", "LOWER-CASE", "NEGATIVE", "NEXT", "NUMERIC", "NUMVAL",            // 32
    "output", "OWNER", "random", "REM", "RETURN-CODE", "size", "sequential", "SQL",                      // 40
    "TIME", "trailing", "true", "binary", "computational", "computational-1", "computational-2",         // 48
    "computational-3",
    "computational-4", "computational-5", "computational-6", "computational-7", "computational-9",       // 56
    "computational-11", "computational-12", "display",
    "file-description", "index", "native-2", "native-4", "native-8", "packed-decimal", "pointer",        // 64
    "sort-description",
    "UPPER-CASE", "USING", "WHEN-COMPILED", "WITHIN", "SCHD", "DEC", "IDENTITY_VAL_LOCAL", "LENGTH",     // 72
    "MAX", "MIN", "STRIP", "UCASE", "DFHCOMMAREA", "DFHEIBLK", "DFHEIBP", "DFHEICAP",                    // 80
    "DFHEISTG", "DFHRESP", "DFHVALUE", "EIBCALEN", "EIBDATE", "EIBFN", "EIBRCODE", "EIBTASKN",           // 88
    "EIBTIME"};                                                                                          // 96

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

const char* CCobolModel::GetCobolSymbolName(int position) noexcept
{
    if (position >= 0 && position < CLegacyModel::LEGACY_SYMBOL_COUNT)
        return CLegacyModel::GetLegacySymbolName(position);
    if (position >= CLegacyModel::LEGACY_SYMBOL_COUNT && position < COBOL_SYMBOL_COUNT)
        return kCobolSymbols[position - CLegacyModel::LEGACY_SYMBOL_COUNT];
    return nullptr;
}

const char* CCobolModel::GetCobolValueName(int position) noexcept
{
    return position >= 0 && position < COBOL_VALUE_COUNT ? kCobolValues[position] : nullptr;
}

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
