// CLegacyModel and the legacy symbol vocabulary.
#include "model/lang/LegacyModel.h"

namespace {

// Positions 0-44: general constructs; 45-71: CICS; 72-124: embedded SQL.
const char* const kLegacySymbols[CLegacyModel::LEGACY_SYMBOL_COUNT] = {
    "bit", "condition", "expr::add", "expr::and", "expr::divide",                          // 0
    "expr::equal", "expr::greater-equal", "expr::greater-than", "expr::index", "expr::init", // 5
    "expr::less-equal", "expr::lhs", "expr::less-than", "expr::multiply", "expr::negative", // 10
    "expr::not-equal", "expr::not", "expr::or", "expr::positive", "expr::power",           // 15
    "expr::rhs", "expr::subtract", "from", "hexadecimal", "include",                       // 20
    "integer", "into", "level", "lit::bit", "lit::constant",                               // 25
    "lit::float", "lit::hex", "lit::integer", "lit::real", "lit::string",                  // 30
    "lit::z", "name", "op::access", "op::array", "op::call",                               // 35
    "order", "program", "stat::goto", "string", "variable",                                // 40
    "exec-cics", "cics::abcode", "cics-builtin", "dataset", "cics::length",                // 45
    "mapfail", "twa", "reload", "cics-stat::abend", "cics-stat::address",                  // 50
    "cics-stat::bif-deedit", "cics-stat::call", "cics-stat::cursor", "cics-stat::delete",  // 55
    "cics-stat::handle-condition",                                                         // 59
    "cics-stat::ignore", "cics-stat::link", "cics-stat::read", "cics-stat::read-next",     // 60
    "cics-stat::recieve-map",                                                              // 64
    "cics-stat::return", "cics-stat::rewrite", "cics-stat::send-map", "stat::service",     // 65
    "cics-stat::write",                                                                    // 69
    "cics-stat::write-queue", "cics-stat::xctl", "sql", "alias", "columns",                // 70
    "current-of", "cursor", "datatype", "database", "descriptor",                          // 75
    "exec-sql", "sql-expr::concat", "sql-expr::equal", "sql-expr::greater-equal",          // 80
    "sql-expr::greater",                                                                   // 84
    "sql-expr::in", "sql-expr::not-equal", "sql-expr::less-equal", "sql-expr::less",       // 85
    "sql-expr::parm-act",                                                                  // 89
    "sql-expr::set", "host", "indicator", "items", "sql-op::call",                         // 90
    "optimize", "select", "plsql-stat::call", "plsql-stat::close", "sql-stat::commit",     // 95
    "plsql-stat::continue", "sql-stat::create", "sql-stat::delete", "sql-stat::drop",      // 100
    "sql-stat::describe",                                                                  // 104
    "sql-stat::execute", "plsql-stat::fetch", "plsql-stat::goto", "sql-stat::insert",      // 105
    "plsql-stat::open",                                                                    // 109
    "sql-stat::perform", "plsql-stat::prepare", "sql-stat::rollback", "sql-stat::savepoint", // 110
    "sql-stat::select",                                                                    // 114
    "plsql-stat::set", "sql-stat::update", "sql-stat::values", "plsql-stat::whenever",     // 115
    "sql-statement",                                                                       // 119
    "table", "table-item", "using", "view", "where"                                        // 120
};

} // namespace

CLegacyModel::~CLegacyModel() = default;

const char* CLegacyModel::GetLegacySymbolName(int position) noexcept
{
    return position >= 0 && position < LEGACY_SYMBOL_COUNT ? kLegacySymbols[position] : nullptr;
}

void CLegacyModel::GetSymbolNames(CStringArray& names) const
{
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
