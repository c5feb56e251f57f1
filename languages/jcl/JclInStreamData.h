// CJclInStreamData: where the in-stream data of a DD statement ends.
//
// A DD statement announces in-stream data with its positional operand "*"
// or "DATA"; its records follow it, one a line, up to the record that ends
// them:
//  - DD *: a "/*" record, or a record that begins with "//" (a statement or
//    comment, which is no data); with DLM=xx a record that begins with xx,
//    or with "//" ("/*" records are data then);
//  - DD DATA: a "/*" record, with DLM=xx a record that begins with xx ("//"
//    and "/*" records are data).
// The delimiter record itself is no data. Data that no DD statement
// announces (records after another statement) ends as DD * does.
//
// Every record in between is data as written: no statement rule,
// continuation or comment field applies to it. The JCL preprocessor reads
// the data of a member by this rule (CJclPreprocessor::Normalize), and the
// job writers take the records from the member by the same rule.
#pragma once

#include <cstddef>
#include <string>

class CJclInStreamData
{
public:
    // The delimiter without DLM=.
    static constexpr const char* DEFAULT_DELIMITER = "/*";

    // Data that no DD statement announces.
    CJclInStreamData() = default;
    // The data a statement line announces (one statement on one line, its
    // comment field may follow): none unless it is a DD statement with the
    // positional operand "*" or "DATA".
    static CJclInStreamData FromStatement(const std::string& line);

    bool IsAnnounced() const noexcept { return m_bAnnounced; }
    // Records that begin with "//" are data (DD DATA).
    bool KeepsStatements() const noexcept { return m_bKeepsStatements; }
    const std::string& GetDelimiter() const noexcept { return m_delimiter; }
    // The record (without its line end) is no data: it ends the data.
    bool EndsAt(const char* record, size_t length) const;
    bool EndsAt(const std::string& record) const { return EndsAt(record.data(), record.size()); }
    // The record that ends the data is its delimiter (which belongs to the
    // data), not a statement after it.
    bool IsDelimiter(const std::string& record) const;
    // The record begins like a statement, comment or delimiter ("//" or
    // "/*"), which the JCL grammar would read as such.
    static bool LooksLikeStatement(const char* record, size_t length);

private:
    // The operand field of a DD statement: its positional operands and DLM=.
    void ReadOperands(const std::string& operands);

    bool m_bAnnounced = false;
    bool m_bKeepsStatements = false;
    std::string m_delimiter = DEFAULT_DELIMITER;
};
