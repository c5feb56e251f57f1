// CLegacyOoSqlConverter: the embedded SQL of a legacy program as text with
// parameter markers and as the call chains that bind and receive the host
// variables.
//
// An EXEC SQL block reaches the conversion as a subtree: the block
// ("exec-sql") over one statement ("sql-stat::select", ...). A host
// variable is a data reference ("variable", or "sql-op::access" for a
// qualified :A.B); a host variable with its indicator variable is a "host"
// object holding both. GetSqlText gives the statement's source text with
// every host variable (or pair) replaced by "?" and the INTO clause taken
// out; AddBindCalls and AddIntoCalls chain one call per host variable onto
// a call, so the runtime binds the values in the order of the markers.
//
// The text is the content of Java string literals, which the producer
// escapes (backslash and quote) where it writes them, so no character of
// the SQL can end a literal or change what the runtime receives. Host
// values are never written into the text; they are always bound.
//
// The converter keeps no state between calls; a rule makes one for its
// parameters and the current target model.
#pragma once

#include "base/StdString.h"
#include "base/StdArray.h"
#include "conversion/engine/UvoRuleSet.h"

#include <vector>

class CLegacyOoConversionRule;
class CLegacyOoConversionParm;
class COoModel;
class CTorvaModel;

class CLegacyOoSqlConverter
{
public:
    explicit CLegacyOoSqlConverter(const CLegacyOoConversionRule& rule);

    // The SQL text of the statement, host variables as "?", without its
    // "--" comments (its lines are joined into one) and without the
    // program's comment lines between its lines; the host list
    // gets one entry per marker in document order (a host variable or a
    // "host" pair), the INTO list the items of the statement's INTO clause.
    CStdString GetSqlText(int statement, CStdArray<int>& hosts, CStdArray<int>& intos) const;
    // The SQL text of an expression of a statement, host variables as "?"
    // (the host list as for a statement); a lone host variable is "?".
    CStdString GetExpressionText(int expression, CStdArray<int>& hosts) const;
    // The text under the parent as string literals, one per source line
    // (trimmed, empty lines dropped, a blank between lines), joined by
    // "expr::add": line 1 + (line 2 + line 3).
    void AddSqlTextArgument(int parent, const CStdString& text) const;
    // Chains a bind call per host entry onto the call (the chain's new end
    // returned in call). The host variables are moved into the calls, or
    // copied with bCopy.
    void AddBindCalls(int& call, const CStdArray<int>& hosts, bool bCopy = false) const;
    // Chains an into call per INTO item onto the call.
    void AddIntoCalls(int& call, const CStdArray<int>& intos) const;
    // The statement's EXEC SQL block becomes the expression statement
    // method(text).bind(..)...into(..)...execute(); the statement goes.
    void ConvertToCallChain(int statement, const CStdString& method) const;
    // Declares under the parent (at the end) a DbSelect variable of the
    // name initialised by dbSelect(text); the declaration.
    int AddDbSelectVariable(int parent, const CStdString& name, const CStdString& text) const;
    // The Java names of the bind call and of the call that copies a
    // selected value into the host expression, by its type.
    CStdString GetBindMethodName(int expression) const;
    CStdString GetSetFieldMethodName(int expression) const;

    // The source's "exec-sql" block of the statement (a source object id),
    // else the statement's own source object.
    int FindSourceBlock(int statement) const;
    // The query of a cursor declaration (DECLARE C CURSOR FOR query); -1.
    int FindCursorQuery(int cursor) const;
    // FOR UPDATE OF columns the cursor's select list lacks, as the text to
    // insert after its last item (at position, relative to base); "" when
    // none is missing or the list is "*".
    CStdString AddForUpdateColumns(int cursor, int query, int base, int& position) const;

    // The object is a host variable of the statement: a data reference, or
    // a qualified one, not inside another host variable.
    bool IsHostVariable(int object) const;

    // The Java variable of a prepared statement, from the object that names
    // it (its declaration in PREPARE or a reference): the name as the program
    // wrote it followed by "_prep", as a variable name. PREPARE assigns it;
    // the cursors over the statement, EXECUTE and DESCRIBE use it.
    CStdString GetPreparedStatementName(int name) const;
    // Reports in the conversion log (file and line of the block) a statement
    // ("PREPARE", "EXECUTE IMMEDIATE") whose SQL text is what the data item
    // operand holds when the program runs: that text runs as it stands.
    void ReportTextFromData(int block, int operand, const char* statement) const;

private:
    // A "?" record per host variable below the root (outside the INTO
    // clause into, -1 for none), the host list in document order. Records
    // are positioned relative to the start of the text.
    void CollectHostEdits(int root, int into, int base, const CStdString& text, CStdArray<int>& hosts,
                          CUvoRuleSet& edits) const;
    // Resolves the records and applies them from the end of the text
    // towards its start.
    static void ApplyEdits(CStdString& text, CUvoRuleSet& edits);
    // Every "!!" of a concatenation below the root (itself included) in the
    // text (positions relative to base) becomes "||".
    void ReplaceDb2Concatenation(int root, int base, CStdString& text) const;
    // The variable and indicator of a host entry (indicator -1 without).
    void SplitHost(int entry, int& variable, int& indicator) const;
    int AddParameter(int call, int object) const;

    const CLegacyOoConversionRule& m_rule;
    COoModel& m_target;
    CTorvaModel& m_source;
    int m_symHost = -1;
    int m_symVariable = -1;
    int m_symSqlAccess = -1;
    int m_symSelect = -1;
    int m_symInto = -1;
    int m_symConcat = -1;
};
