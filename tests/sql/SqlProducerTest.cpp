// The SQL producer: exact layouts, parentheses, and the round trip
// DDL -> model -> produced SQL -> model.
#include "SqlTestUtil.h"

#include "base/StdTextFile.h"
#include "platform/PlatformErrors.h"

using sql_test::Build;
using sql_test::Produce;
using sql_test::Shape;
using sql_test::Text;

namespace {

// The text of one produced statement of a one-statement source, without
// the ";" line that ends it in a whole source.
std::string ProduceOne(const char* source)
{
    // The source must hold exactly the statement wanted: only child 0 of the root is written, so a
    // second statement would be dropped without a failure.
    CSqlModel model;
    Build(model, source);
    CSqlProducer producer;
    // Run for its effect on the producer, not for its text: this call fills the precedence table,
    // which a new producer lacks. Writing a single statement comes after it.
    producer.ProduceModelText(model);
    return Text(producer.ProduceStatement(model.GetChild(model.GetRoot(), 0), 0));
}

// The expression of the first select column, written alone.
std::string ProduceColumn(const char* expression)
{
    CSqlModel model;
    // The expression is wrapped in a query because the grammar is given whole statements. Linking
    // is off, as T and the columns are declared nowhere. The joined temporary string lives until
    // Build returns, so its c_str() stays valid.
    Build(model, (std::string("SELECT ") + expression + " FROM T").c_str(), false);
    CSqlProducer producer;
    producer.ProduceModelText(model);
    // Takes the first column list in object order. Its child 0 is the first column, and that
    // column's child 1 is the expression.
    for (int i = 0; i < model.GetObjectCount(); ++i)
        if (model.GetSymbolId(i) == SQL_SYM_COLUMNS)
            return Text(producer.ProduceExpression(model.GetChild(model.GetChild(i, 0), 1)));
    // No expected text equals this one, so a model without a column list fails the comparison with
    // a readable message.
    return "no column";
}

} // namespace

// Each row is compared character by character, so blanks at line ends count. A single select
// column stays on the SELECT line, while two or more get a line each, indented by three blanks;
// INSERT values get their own line even when there is one. Spelling is normalised too: "T E"
// becomes "T AS E", "GO TO" becomes "GOTO", "FETCH C1" gains FROM and "hold" comes out in
// capitals.
TEST(SqlProducer, StatementLayouts)
{
    const struct
    {
        const char* source;
        const char* text;
    } cases[] = {
        // A statement's query, then a line end.
        {"SELECT A FROM T", "  SELECT A\n    FROM T\n    \n"},
        {"SELECT A INTO :X FROM T WHERE B = 1", "  SELECT A\n  INTO :X\n  FROM T\n  WHERE\n   B = 1  \n"},
        {"SELECT A, B AS C INTO :X, :Y:Z FROM Q.T E ORDER BY A DESC, C",
         "  SELECT\n   A,\n   B AS C\n  INTO\n   :X,\n   :Y:Z\n  FROM Q.T AS E\n    ORDER BY A DESC, C\n"},
        {"INSERT INTO T (A, B) VALUES (:X, 1)", "INSERT INTO T(A, B)\nVALUES(\n   :X,\n   1)\n"},
        {"INSERT INTO T VALUES (:X)", "INSERT INTO T\nVALUES(\n   :X)\n"},
        {"FETCH C1 INTO :A, :B", "FETCH FROM C1 INTO\n   :A,\n   :B\n"},
        {"FETCH NEXT FROM C1 INTO :S.A", "FETCH NEXT FROM C1 INTO\n   :S.A\n"},
        {"FETCH RELATIVE -2 C1 INTO :A", "FETCH RELATIVE - 2 FROM C1 INTO\n   :A\n"},
        {"FETCH C1 USING DESCRIPTOR :DA", "FETCH FROM C1 USING DESCRIPTOR :DA\n"},
        {"OPEN C1", "OPEN C1\n"},
        {"CLOSE C1", "CLOSE C1\n"},
        {"CONNECT TO LOC", "CONNECT TO LOC\n"},
        {"DECLARE C1 CURSOR WITH hold FOR SELECT A FROM T FOR UPDATE OF A",
         "DECLARE C1 CURSOR WITH HOLD FOR\n  SELECT A\n    FROM T\n    \nFOR UPDATE OF A\n"},
        {"UPDATE T SET A = :X, B = B + 1 WHERE C = 2", "UPDATE T\nSET\n   A = :X,\n   B = B + 1\nWHERE\n   C = 2\n"},
        {"UPDATE T SET A = :X WHERE CURRENT OF C1", "UPDATE T\nSET\n   A = :X\nWHERE CURRENT OF C1\n"},
        {"DELETE FROM T E WHERE E.A = 1", "DELETE FROM T AS E\nWHERE\n   E.A = 1\n"},
        {"WHENEVER SQLERROR GO TO ERR-PARA", "WHENEVER SQLERROR GOTO ERR-PARA\n"},
        {"CREATE TABLE Q.T (A CHAR(10) NOT NULL, B DECIMAL(9, 2)) IN D.S",
         "CREATE TABLE Q.T\n(\n   A CHAR(10) NOT NULL,\n   B DECIMAL(9, 2)\n)\n   IN D.S\n"},
    };
    // EXPECT_EQ lets the remaining rows run after a mismatch, and the streamed source tells which
    // row failed.
    for (const auto& c : cases)
        EXPECT_EQ(ProduceOne(c.source), c.text) << c.source;
}

// Parentheses by precedence and associativity: a right operand on the same
// level keeps them, so A - (B - C) is no longer written A - B - C.
TEST(SqlProducer, ParenthesesFollowPrecedenceAndAssociativity)
{
    // A left operand on the same level loses its parentheses: "(A - B) + C" becomes "A - B + C". A
    // right one keeps them even where the value would be the same, as in "A + (B - C)". A sign is
    // written with a blank after it, so "-(A + B)" becomes "- (A + B)".
    const struct
    {
        const char* expression;
        const char* text;
    } cases[] = {
        {"(A + B) * C", "(A + B) * C"},     {"A * (B + C)", "A * (B + C)"},    {"A - (B - C)", "A - (B - C)"},
        {"(A - B) + C", "A - B + C"},       {"(A + B) - C", "A + B - C"},      {"A + (B - C)", "A + (B - C)"},
        {"A / (B * C)", "A / (B * C)"},     {"A * B / C", "A * B / C"},        {"-(A + B)", "- (A + B)"},
        {"A || (B || C)", "A || (B || C)"}, {"(A - B) * -C", "(A - B) * - C"}, {"CASE_A + F(B, 1)", "CASE_A + F(B, 1)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProduceColumn(c.expression), c.text) << c.expression;

    CSqlModel model;
    // AND binds tighter than OR, so the first pair needs no parentheses, but the OR under NOT must
    // keep its own or NOT would cover only C = 3. Lines break after each AND and OR, inside
    // parentheses as well. Only this part of the text is searched for; the layout around it is not
    // checked here.
    Build(model, "SELECT A FROM T WHERE A = 1 AND B = 2 OR NOT (C = 3 OR D = 4) AND E IS NULL", false);
    EXPECT_NE(Produce(model).find("   A = 1 AND\n   B = 2 OR\n   NOT (C = 3 OR\n   D = 4) AND\n   E IS NULL"),
              std::string::npos)
        << Produce(model);
}

TEST(SqlProducer, IndentAndPrecedenceTable)
{
    // The indent is not simply the number of blanks: 0 adds none, 2 gives three and 5 gives five.
    // The final line end is not followed by an indented empty line.
    EXPECT_EQ(Text(CSqlProducer::IndentBlock("A\nB\n", 0)), "A\nB\n");
    EXPECT_EQ(Text(CSqlProducer::IndentBlock("A\nB\n", 2)), "   A\n   B\n");
    EXPECT_EQ(Text(CSqlProducer::IndentBlock("A\nB\n", 5)), "     A\n     B\n");

    CSqlModel model;
    Build(model, "COMMIT", false);
    CSqlProducer producer;
    producer.ProduceModelText(model);
    const CStdArray<int>& table = producer.GetPrecedenceTable();
    // The table is indexed by symbol id and has an entry for every symbol, not just those this
    // small model uses. ASSERT stops the test on a wrong size, before the lookups below could read
    // past the end.
    ASSERT_EQ(table.GetSize(), model.GetSymbolTable().GetCount());
    // A higher number binds tighter, from OR at 0 up to access at 10; SELECT, which is no
    // operator, has -1.
    EXPECT_EQ(table[SQL_SYM_EXPR_OR], 0);
    EXPECT_EQ(table[SQL_SYM_EXPR_SUBTRACT], 5);
    EXPECT_EQ(table[SQL_SYM_SQL_OP_ACCESS], 10);
    EXPECT_EQ(table[SQL_SYM_SELECT], -1);

    // A model without the SQL vocabulary is a caller error.
    CTorvaModel plain;
    CSqlProducer other;
    EXPECT_THROW(other.ProduceModelText(plain), CInvalidArgException);
}

// The SQL producer is a source producer: reached through the producer base
// it writes nothing per object, and a copy or an assignment takes the base's
// settings (model, include node, indentation) but not the precedence table.
TEST(SqlProducer, IsASourceProducerWithTheBaseSettings)
{
    CSqlModel model;
    Build(model, "SELECT A FROM T", false);
    CSqlProducer producer;
    CTorvaProducer& base = producer;
    // Although the text is empty, the call still records the model in the producer, as the next
    // check shows.
    EXPECT_EQ(Text(base.ProduceObjectOf(model, model.GetRoot())), "");
    EXPECT_EQ(base.GetModel(), &model);
    base.SetIndent(5);
    base.SetIncludeNode(2);
    producer.ProduceModelText(model);
    // The table must be filled here, or the zero sizes expected of the copy and the assigned
    // producer would prove nothing.
    ASSERT_GT(producer.GetPrecedenceTable().GetSize(), 0);

    const CSqlProducer copy(producer);
    EXPECT_EQ(copy.GetModel(), &model);
    EXPECT_EQ(copy.GetIndent(), 5);
    EXPECT_EQ(copy.GetIncludeNode(), 2);
    EXPECT_EQ(copy.GetPrecedenceTable().GetSize(), 0);

    CSqlProducer assigned;
    EXPECT_EQ(assigned.GetModel(), nullptr);
    EXPECT_EQ(assigned.GetIndent(), CTorvaProducer::DEFAULT_INDENT);
    assigned = producer;
    EXPECT_EQ(assigned.GetModel(), &model);
    EXPECT_EQ(assigned.GetIndent(), 5);
    EXPECT_EQ(assigned.GetIncludeNode(), 2);
    EXPECT_EQ(assigned.GetPrecedenceTable().GetSize(), 0);
    // The assigned producer starts without a table, yet its own run builds one and, with the
    // indentation taken over, writes the same text as its source.
    EXPECT_EQ(Text(assigned.ProduceModelText(model)), Text(producer.ProduceModelText(model)));
}

// DDL and embedded statements: the produced text parses back to the model
// it was written from.
TEST(SqlProducer, RoundTripGivesTheSameModel)
{
    // Commas separate the sources; adjacent literals without one are joined into a single source.
    // Each source gets its own model, so names declared in one are unknown to the others.
    const char* sources[] = {
        "CREATE STOGROUP SG VOLUMES ('*', 'V1') VCAT CAT;"
        "CREATE DATABASE D STOGROUP SG BUFFERPOOL BP1;"
        "CREATE TABLESPACE S IN D USING STOGROUP SG PRIQTY 720 SECQTY -1 LOCKSIZE PAGE;"
        "CREATE TABLE Q.T (A CHAR(10) NOT NULL, B DECIMAL(9, 2) NOT NULL WITH DEFAULT, C DATE,"
        "  D VARCHAR(30) FOR BIT DATA, E INT DEFAULT 0, PRIMARY KEY (A)) IN D.S;"
        "CREATE TABLE Q.U (A CHAR(10), F LONG VARCHAR, FOREIGN KEY (A) REFERENCES Q.T (A));"
        "CREATE UNIQUE INDEX Q.X ON Q.T (A ASC, C DESC) USING STOGROUP SG CLUSTER;"
        "CREATE VIEW Q.V (A, N) AS SELECT A, B * 2 FROM Q.T WHERE C > CURRENT DATE;"
        "CREATE ALIAS Q.AL FOR Q.T; CREATE SYNONYM SY FOR Q.T;"
        "COMMENT ON TABLE Q.T IS 'Accounts';"
        "DECLARE Q.W TABLE (A CHAR(10) NOT NULL, B SMALLINT)",
        "DECLARE C1 CURSOR WITH HOLD FOR SELECT DISTINCT A, B + 1 AS N FROM Q.T E, Q.U"
        "  WHERE E.A = :KEY AND (B > 0 OR C IS NOT NULL) AND D LIKE 'X%' AND E IN (1, 2)"
        "  AND A BETWEEN :LO AND :HI ORDER BY N DESC, A FOR UPDATE OF B;"
        "OPEN C1; FETCH C1 INTO :WS-A, :WS-N:WS-NI; FETCH ABSOLUTE :N FROM C1 INTO :WS-A;"
        "FETCH PRIOR C1 USING DESCRIPTOR :DA; OPEN C1 USING DESCRIPTOR :DA; CLOSE C1;"
        "SELECT COUNT(*), MAX(B) INTO :CNT, :MX FROM Q.T WHERE A - (B - C) > :S.F GROUP BY A HAVING COUNT(*) > 1;"
        "INSERT INTO Q.T (A, B) VALUES (:WS-A, 'it''s');"
        "INSERT INTO Q.U SELECT A, D FROM Q.T;"
        "UPDATE Q.T SET B = B - :AMT, C = NULL WHERE A = :KEY;"
        "UPDATE Q.T SET B = 0 WHERE CURRENT OF C1;"
        "DELETE FROM Q.T E WHERE NOT EXISTS (SELECT A FROM Q.U WHERE A = E.A);"
        "SELECT A FROM Q.T UNION SELECT A FROM Q.U ORDER BY A;"
        "COMMIT; ROLLBACK; ROLLBACK TO SAVEPOINT P1; WHENEVER NOT FOUND CONTINUE;"
        "WHENEVER SQLERROR GO TO ERR-EXIT; INCLUDE SQLCA; CONNECT TO LOC1; DISCONNECT LOC1",
        "CREATE TABLE Q.W (A INT REFERENCES Q.T ON DELETE SET NULL, B INT, CONSTRAINT PK PRIMARY KEY (A),"
        "  FOREIGN KEY FK1 (B) REFERENCES Q.T (A) ON DELETE NO ACTION ON UPDATE RESTRICT);"
        "CREATE INDEX Q.Y ON Q.W (B) USING STOGROUP SG ERASE NO CLOSE NO;"
        "DECLARE C2 CURSOR FOR SELECT A FROM Q.W ORDER BY A FETCH FIRST 5 ROWS ONLY FOR FETCH ONLY;"
        "SELECT A INTO :WS-A FROM Q.W ORDER BY A FETCH FIRST ROW ONLY;"
        "SELECT A FROM Q.W FETCH FIRST 2 ROWS ONLY",
        // Delimited identifiers with doubled quotation marks.
        "CREATE TABLE \"Q\"\"X\".\"A\"\"B\" (\"C\"\"D\" CHAR(1));"
        "SELECT \"C\"\"D\" INTO :WS-A FROM \"Q\"\"X\".\"A\"\"B\"",
        // Assignments and dynamic SQL.
        "SET :WS-ID = IDENTITY_VAL_LOCAL(); SET CURRENT SQLID = 'ADM'; VALUES :B + 1 INTO :C;"
        "VALUES (:B, 2) INTO :C, :D; PREPARE S1 FROM :TXT; PREPARE S2 INTO :DA FROM :TXT;"
        "DECLARE S1, S2 STATEMENT; EXECUTE S1 USING :A, :B; EXECUTE S1 USING DESCRIPTOR :DA; EXECUTE S1; EXECUTE IMMEDIATE :TXT; DESCRIBE S1 INTO :DA; RELEASE SAVEPOINT P1",
    };
    for (const char* source : sources)
    {
        CSqlModel first;
        Build(first, source);
        const std::string text = Produce(first);
        CSqlModel second;
        Build(second, text.c_str());
        // Equal shapes show that nothing was lost or changed on the way through text.
        EXPECT_EQ(Shape(second), Shape(first)) << text;
        // Producing again must give identical text, so the producer's own layout is a fixed point.
        EXPECT_EQ(Produce(second), text);
    }
}

TEST(SqlProducer, SampleDdlRoundTrips)
{
    CStdTextFile file;
    // Without the file there is nothing worth comparing, so the test stops here.
    ASSERT_TRUE(file.ReadFile(MIGRIX_SAMPLES_DIR "/portfolio/1.4 - DDL/BANK.sql"));
    CSqlModel first;
    Build(first, file.GetText().GetString());
    CSqlModel second;
    // The string returned by Produce lives until this statement ends, which covers the whole Build
    // call.
    Build(second, Produce(first).c_str());
    EXPECT_EQ(Shape(second), Shape(first));
}
