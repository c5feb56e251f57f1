// CSqlProducer: writes SQL text from an SQL model.
//
// The COBOL producer asks it for the text of each EXEC SQL block
// (ProduceModelText on a temporary SQL model); the text of a whole SQL
// source (a model whose root is "sql") is its statements, each followed by
// ";". It writes the data definitions of the grammar (CREATE TABLE, INDEX,
// VIEW, ALIAS, SYNONYM, TABLESPACE, DATABASE, STOGROUP, DECLARE TABLE,
// COMMENT ON) and the statements of embedded SQL (SELECT, DECLARE CURSOR,
// OPEN, FETCH, CLOSE, INSERT, UPDATE, DELETE, CONNECT, DISCONNECT, COMMIT,
// ROLLBACK, WHENEVER, INCLUDE and statements stored as text), as text that
// parses back to the same model.
//
// Expressions are written with operators and host-variable markers;
// parentheses follow precedence and associativity: an operand gets them
// when its operator binds less tightly than its parent's, and a right
// operand also when it binds equally (A - (B - C), A + (B + C)), so the
// parse gives the tree back. Addition and subtraction bind equally, as do
// multiplication and division; the precedence table keeps the values of
// the SQL vocabulary's operators.
//
// A source producer (CTorvaProducer): the current model is the base's, and
// its settings are copied with the producer. Only the text of a model is
// asked of it; the files of a model's include nodes are the base's, which
// it leaves as they are, since no SQL source is written back to files.
#pragma once

#include "base/StdArray.h"
#include "base/StdString.h"
#include "model/hyper/TorvaProducer.h"

class CTorvaModel;

class CSqlProducer : public CTorvaProducer
{
public:
    CSqlProducer();
    // The settings of the other producer; the precedence table is not
    // copied (it follows the model of the next ProduceModelText).
    CSqlProducer(const CSqlProducer& other);
    CSqlProducer& operator=(const CSqlProducer& other);
    ~CSqlProducer() override;

    // Makes the model current, fills the precedence table and writes the
    // model's root statement (width 0).
    CStdString ProduceModelText(CTorvaModel& model);
    // Nothing per object.
    CStdString ProduceObject(int object) override;

    CStdString ProduceStatement(int object, int width);
    // SET and VALUES INTO assignments, PREPARE, EXECUTE, DESCRIBE and
    // RELEASE SAVEPOINT; empty for any other statement.
    CStdString ProduceDynamicStatement(int object);
    CStdString ProduceSelect(int object, int width);
    CStdString ProduceDeclareCursor(int cursor, int width);
    CStdString ProduceFetch(int object, int width);
    CStdString ProduceInsert(int object);
    CStdString ProduceUpdate(int object);
    CStdString ProduceDelete(int object);
    CStdString ProduceCreate(int object);
    CStdString ProduceFromItem(int object, int width);
    CStdString ProduceExpression(int object);
    CStdString ProduceBinary(int object, const char* op, bool bBreak);
    CStdString ProduceUnary(int object, const char* prefix, const char* suffix);
    CStdString ProduceAccess(int object);
    int GetPrecedence(int object) const;
    // Width 0: the text unchanged; else every line padded by max(width, 3)
    // spaces and trailing spaces removed.
    static CStdString IndentBlock(const CStdString& text, int width);
    // One entry per symbol of the current model; fewer than 87 symbols is a
    // caller error (CInvalidArgException).
    void InitPrecedence();

    const CStdArray<int>& GetPrecedenceTable() const noexcept { return m_aPrecedence; }

private:
    CStdString Operand(int operand, int parentLevel, bool bRight);
    int Level(int object) const;
    CStdString ProduceList(int holder, const char* separator, int first = 0);
    // " USING" and its host variables, or " USING DESCRIPTOR" and the
    // descriptor; nothing without the clause (-1).
    CStdString ProduceUsing(int usingList);
    // The names the holder declares from its sub-object first on, separated
    // by ", " (DECLARE S1, S2 STATEMENT).
    CStdString ProduceNames(int holder, int first);
    CStdString ProduceOrderBy(int orderBy);
    // "FETCH FIRST n ROWS ONLY".
    CStdString ProduceFetchFirst(int fetchFirst);
    CStdString ProduceQuery(int object, int width);
    CStdString ProduceColumnDef(int field);
    CStdString ProduceDataType(int datatype);
    CStdString ProduceOptions(int attributes);
    CStdString ProduceConstraint(int constraint);
    CStdString QualifiedName(int declaration);
    CStdString ProduceTableElements(int table);
    CStdString ChildValue(int object, int symbol) const;
    int Child(int object, int symbol) const;
    int Symbol(const char* text) const;

    CStdArray<int> m_aPrecedence;
};
