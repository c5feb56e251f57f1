// The shapes the SQL grammar "Db2Plsql" promises (see Db2Plsql-shapes.md in
// the grammar folder): one golden tree per shape. A change of a node name or
// of the nesting breaks the stages that walk the model, so it must show here.
#include "SqlTestUtil.h"

#include "languages/sql/SqlModel.h"

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// One golden test: a piece of SQL and the text its parse tree must print as. The big table below
// and the smaller ones inside the tests share this type, so a new shape is just a new row. The
// members point at string literals, which live as long as the program, so nothing has to be freed.
struct SShapeCase
{
    // Streamed into the failure message. The cases run in a loop, where a failure reports the same
    // source line for each row, so this text is what tells the rows apart. Keep it distinct within
    // a table.
    const char* name;
    // May hold several statements separated by semicolons. They come out as siblings under one sql
    // root, in the order written, and the last one needs no semicolon.
    const char* source;
    // Compared character for character, including the comma and blank between siblings. In this
    // notation # stands before a node that declares something and & after one that refers to
    // something, so CREATE TABLE T gives #table while FROM T gives table&(T). A node written
    // name=! with no parentheses has no name of its own: A in a select list gives
    // #attribute(name=!, ident&(A)), but B + 1 AS C gives #attribute(name=!(C), ...).
    const char* tree;
};

// A qualifier has two shapes. Where Q.T is created, database+ with the name Q wraps the #table;
// where Q.T is merely used, an access node holds database&(Q) and table&(T) side by side. Spelling
// matters too: INTEGER and CHAR stay as written, while the synonyms INT and CHARACTER turn into
// lower-case integer and char. NOT NULL is one property, but the words of a physical clause are
// separate ones in source order, so LOCKSIZE PAGE gives property=(LOCKSIZE), property=(PAGE).
const SShapeCase kShapes[] = {
    {"TableWithColumnsTypesAndClauses",
     "CREATE TABLE T (A CHAR(10) NOT NULL, B DECIMAL(9, 2) WITH DEFAULT, C DATE)",
     "sql(sql-stat::create(#table:(name=!(T), #field(name=!(A), datatype(type=(CHAR), length(lit::integer(integer=(10)))), property=(NOT NULL)), #field(name=!(B), datatype(type=(DECIMAL), length(lit::integer(integer=(9))), decimals(lit::integer(integer=(2)))), property=(WITH DEFAULT)), #field(name=!(C), datatype(type=(DATE))))))"},
    {"QualifiedTableInItsCreatorsConnection",
     "CREATE TABLE Q.T (A INTEGER) IN DB.TS",
     "sql(sql-stat::create(database+(name=!(Q), #table:(name=!(T), #field(name=!(A), datatype(type=(INTEGER))), attributes(in(sql-op::access&<(database&(DB), tablespace&(TS))))))))"},
    {"TableConstraintsAndTypeSynonyms",
     "CREATE TABLE T (A INT, B CHARACTER(3), PRIMARY KEY (A), FOREIGN KEY (B) REFERENCES Q.U (X))",
     "sql(sql-stat::create(#table:(name=!(T), #field(name=!(A), datatype(type=(integer))), #field(name=!(B), datatype(type=(char), length(lit::integer(integer=(3))))), constraint(property=(PRIMARY KEY), columns(ident&(A))), constraint(property=(FOREIGN KEY), columns(ident&(B)), references(sql-op::access&<(database&(Q), table&(U)), columns(column=(X)))))))"},
    {"NamedConstraintsKeepTheirNames",
     "CREATE TABLE T (A INT, B INT, CONSTRAINT PK PRIMARY KEY (A), FOREIGN KEY FK1 (B) REFERENCES U,"
     " CONSTRAINT FK2 FOREIGN KEY (A, B) REFERENCES Q.V (X, Y))",
     "sql(sql-stat::create(#table:(name=!(T), #field(name=!(A), datatype(type=(integer))), #field(name=!(B), datatype(type=(integer))), constraint(property=(PRIMARY KEY), name=(PK), columns(ident&(A))), constraint(property=(FOREIGN KEY), name=(FK1), columns(ident&(B)), references(table&(U))), constraint(property=(FOREIGN KEY), name=(FK2), columns(ident&(A), ident&(B)), references(sql-op::access&<(database&(Q), table&(V)), columns(column=(X), column=(Y)))))))"},
    {"PhysicalClauseWordsThatAreKeywordsElsewhere",
     "CREATE INDEX X ON T (A) USING STOGROUP SG ERASE NO BUFFERPOOL BP0 CLOSE NO",
     "sql(sql-stat::create(#index(name=!(X), on(table&(T)), columns(column(ident&(A))), attributes(property=(USING), stogroup&(SG), property=(ERASE), property=(NO), property=(BUFFERPOOL), property=(BP0), property=(CLOSE), property=(NO)))))"},
    {"TablespaceClausesKeptInOrder",
     "CREATE TABLESPACE TS IN DB USING STOGROUP SG PRIQTY 720 LOCKSIZE PAGE",
     "sql(sql-stat::create(#tablespace(name=!(TS), attributes(in(database&(DB)), property=(USING), stogroup&(SG), property=(PRIQTY), lit::integer(integer=(720)), property=(LOCKSIZE), property=(PAGE)))))"},
    {"StogroupWithNestedList",
     "CREATE STOGROUP SG VOLUMES ('*', 'V1') VCAT CAT",
     "sql(sql-stat::create(#stogroup(name=!(SG), attributes(property=(VOLUMES), attributes(lit::string(constant=('*')), lit::string(constant=('V1'))), property=(VCAT), property=(CAT)))))"},
    {"DatabaseWithStogroup",
     "CREATE DATABASE DB STOGROUP SG BUFFERPOOL BP1",
     "sql(sql-stat::create(#database:(name=!(DB), attributes(stogroup&(SG), property=(BUFFERPOOL), property=(BP1)))))"},
    {"UniqueIndexWithKeyOrder",
     "CREATE UNIQUE INDEX Q.X ON Q.T (A ASC, B DESC) CLUSTER",
     "sql(sql-stat::create(database+(name=!(Q), #index(name=!(X), property=(UNIQUE), on(sql-op::access&<(database&(Q), table&(T))), columns(column(ident&(A), property=(ASC)), column(ident&(B), property=(DESC))), attributes(property=(CLUSTER))))))"},
    {"ViewWithColumnNamesAndQuery",
     "CREATE VIEW Q.V (X, Y) AS SELECT A, B FROM Q.T WHERE A > 0",
     "sql(sql-stat::create(database+(name=!(Q), #view:(name=!(V), #attribute(name=!(X)), #attribute(name=!(Y)), table-def(select:(columns(#attribute(name=!, ident&(A)), #attribute(name=!, ident&(B))), from(table-item(#alias(name=!, sql-op::access&<(database&(Q), table&(T))))), where(sql-expr::greater(ident&(A), lit::integer(integer=(0))))))))))"},
    {"AliasForQualifiedTable",
     "CREATE ALIAS Q.A FOR Q.T",
     "sql(sql-stat::create(database+(name=!(Q), #alias(name=!(A), sql-op::access&<(database&(Q), table&(T))))))"},
    {"SynonymIsAnAliasMarkedSynonym",
     "CREATE SYNONYM S FOR Q.T",
     "sql(sql-stat::create(#alias(name=!(S), sql-op::access&<(database&(Q), table&(T)), property=(SYNONYM))))"},
    {"DclgenTableDeclaration",
     "DECLARE Q.T TABLE (A CHAR(10) NOT NULL, B SMALLINT)",
     "sql(plsql-stat::declare(database+(name=!(Q), #table:(name=!(T), #field(name=!(A), datatype(type=(CHAR), length(lit::integer(integer=(10)))), property=(NOT NULL)), #field(name=!(B), datatype(type=(SMALLINT)))))))"},
    {"CommentOnTable",
     "COMMENT ON TABLE Q.T IS 'Accounts'",
     "sql(sql-stat::comment(on(sql-op::access&<(database&(Q), table&(T))), lit::string(constant=('Accounts'))))"},
    {"SelectIntoWithAliasesAndOrderKeys",
     "SELECT A, B + 1 AS C INTO :H1, :H2 FROM Q.T E, U WHERE E.A = :H3 ORDER BY 1 DESC, C",
     "sql(sql-stat::select(select:(columns(#attribute(name=!, ident&(A)), #attribute(name=!(C), sql-expr::add(ident&(B), lit::integer(integer=(1))))), into(variable&(H1), variable&(H2)), from(table-item(#alias(name=!(E), sql-op::access&<(database&(Q), table&(T)))), table-item(#alias(name=!, table&(U)))), where(sql-expr::equal(sql-op::access&<(ident&(E), ident&(A)), variable&(H3))), order-by(column(lit::integer(integer=(1)), property=(DESC)), column(ident&(C))))))"},
    {"SelectIntoFetchesTheFirstRowOnly",
     "SELECT A INTO :H FROM T ORDER BY A FETCH FIRST ROW ONLY",
     "sql(sql-stat::select(select:(columns(#attribute(name=!, ident&(A))), into(variable&(H)), from(table-item(#alias(name=!, table&(T)))), order-by(column(ident&(A))), fetch-first(lit::integer(integer=(1))))))"},
    {"QueryFetchesTheFirstRows",
     "SELECT A FROM T ORDER BY A FETCH FIRST 5 ROWS ONLY",
     "sql(sql-stat::select(select:(columns(#attribute(name=!, ident&(A))), from(table-item(#alias(name=!, table&(T))))), order-by(column(ident&(A))), fetch-first(lit::integer(integer=(5)))))"},
    {"UnionAllOfTwoQueries",
     "SELECT A FROM T UNION ALL SELECT A FROM U",
     "sql(sql-stat::select(sql-expr::union-all(select:(columns(#attribute(name=!, ident&(A))), from(table-item(#alias(name=!, table&(T))))), select:(columns(#attribute(name=!, ident&(A))), from(table-item(#alias(name=!, table&(U))))))))"},
    {"CursorWithHoldOrderAndUpdateColumns",
     "DECLARE C1 CURSOR WITH HOLD FOR SELECT A FROM T ORDER BY A FOR UPDATE OF B, C",
     "sql(plsql-stat::declare(#cursor:(name=!(C1), with=(HOLD), select:(columns(#attribute(name=!, ident&(A))), from(table-item(#alias(name=!, table&(T))))), order-by(column(ident&(A))), for(property=(UPDATE), ident&(B), ident&(C)))))"},
    {"CursorFetchesTheFirstRowsBeforeItsUpdateClause",
     "DECLARE C1 CURSOR FOR SELECT A FROM T ORDER BY A FETCH FIRST 10 ROWS ONLY FOR FETCH ONLY",
     "sql(plsql-stat::declare(#cursor:(name=!(C1), select:(columns(#attribute(name=!, ident&(A))), from(table-item(#alias(name=!, table&(T))))), order-by(column(ident&(A))), fetch-first(lit::integer(integer=(10))), for(property=(FETCH ONLY)))))"},
    {"FirstAndRowStayNames",
     "FETCH FIRST FROM C1 INTO :H; SELECT FIRST, ROW FROM T",
     "sql(plsql-stat::fetch(property=(FIRST), from(cursor&(C1)), into(variable&(H))), sql-stat::select(select:(columns(#attribute(name=!, ident&(FIRST)), #attribute(name=!, ident&(ROW))), from(table-item(#alias(name=!, table&(T)))))))"},
    {"OpenCursor",
     "OPEN C1",
     "sql(plsql-stat::open(cursor&(C1)))"},
    {"FetchWithIndicatorVariable",
     "FETCH C1 INTO :H1, :H2:I2",
     "sql(plsql-stat::fetch(from(cursor&(C1)), into(variable&(H1), host(variable&(H2), variable&(I2)))))"},
    {"FetchWithOrientationAndIndicatorKeyword",
     "FETCH NEXT FROM C1 INTO :H1 INDICATOR :I1",
     "sql(plsql-stat::fetch(property=(NEXT), from(cursor&(C1)), into(host(variable&(H1), variable&(I1)))))"},
    {"CloseCursor",
     "CLOSE C1",
     "sql(plsql-stat::close(cursor&(C1)))"},
    {"InsertWithColumnsAndValues",
     "INSERT INTO Q.T (A, B) VALUES (:H1, 'X')",
     "sql(sql-stat::insert(into&...(sql-op::access&<(database&(Q), table&(T)), ident&(A), ident&(B)), values(variable&(H1), lit::string(constant=('X')))))"},
    {"InsertFromQuery",
     "INSERT INTO T SELECT A FROM U",
     "sql(sql-stat::insert(into&...(table&(T)), select:(columns(#attribute(name=!, ident&(A))), from(table-item(#alias(name=!, table&(U)))))))"},
    {"UpdateWithSetListAndWhere",
     "UPDATE T SET A = :H1, B = B + 1 WHERE A = 0",
     "sql(sql-stat::update:(table-item(#alias(name=!, table&(T))), set(sql-expr::set(ident&(A), variable&(H1)), sql-expr::set(ident&(B), sql-expr::add(ident&(B), lit::integer(integer=(1))))), where(sql-expr::equal(ident&(A), lit::integer(integer=(0))))))"},
    {"UpdateWhereCurrentOf",
     "UPDATE T E SET E.A = NULL WHERE CURRENT OF C1",
     "sql(sql-stat::update:(table-item(#alias(name=!(E), table&(T))), set(sql-expr::set(sql-op::access&<(ident&(E), ident&(A)), lit::constant(constant=(NULL)))), where(cursor&(C1))))"},
    {"DeleteWithInList",
     "DELETE FROM T WHERE A IN (1, 2)",
     "sql(sql-stat::delete:(table-item(#alias(name=!, table&(T))), where(sql-expr::in(ident&(A), lit::integer(integer=(1)), lit::integer(integer=(2))))))"},
    {"PrepareFromHostVariable",
     "PREPARE S1 FROM :TXT",
     "sql(sql-stat::prepare(#sql-statement(name=!(S1)), from(variable&(TXT))))"},
    {"ExecuteUsingHostVariables",
     "EXECUTE S1 USING :H1",
     "sql(sql-stat::execute(sql-statement&(S1), using(variable&(H1))))"},
    {"ExecuteImmediate",
     "EXECUTE IMMEDIATE :TXT",
     "sql(sql-stat::execute(property=(IMMEDIATE), variable&(TXT)))"},
    {"DescribeInto",
     "DESCRIBE S1 INTO :DA",
     "sql(sql-stat::describe(sql-statement&(S1), into(variable&(DA))))"},
    {"SetHostVariable",
     "SET :H1 = CURRENT DATE",
     "sql(sql-stat::assign(set(sql-expr::set(variable&(H1), lit::constant(constant=(CURRENT DATE))))))"},
    {"ValuesInto",
     "VALUES (A, B) INTO :H1, :H2",
     "sql(sql-stat::assign(values(ident&(A), ident&(B)), into(variable&(H1), variable&(H2))))"},
    {"TransactionStatements",
     "COMMIT WORK; ROLLBACK TO SAVEPOINT P1; SAVEPOINT P1 ON ROLLBACK RETAIN CURSORS",
     "sql(sql-stat::commit, sql-stat::rollback(label&(P1)), sql-stat::savepoint(#label(name=!(P1)), attributes(property=(ON), property=(ROLLBACK), property=(RETAIN), property=(CURSORS))))"},
    {"WheneverWithCobolParagraph",
     "WHENEVER SQLERROR GO TO ERR-EXIT; WHENEVER NOT FOUND CONTINUE",
     "sql(plsql-stat::whenever(condition=(SQLERROR), label&(ERR-EXIT)), plsql-stat::whenever(condition=(NOT FOUND), property=(CONTINUE)))"},
    {"IncludeMember",
     "INCLUDE SQLCA",
     "sql(sql-stat::include(source=(SQLCA)))"},
    {"ConnectAndDisconnect",
     "CONNECT TO LOC1; DISCONNECT LOC1",
     "sql(sql-stat::connect(ident=(LOC1)), sql-stat::disconnect(ident=(LOC1)))"},
    {"QualifiedHostVariableAndFunctions",
     "SELECT :WS-REC.WS-ID, COUNT(*), SUBSTR(A, 1, 2) INTO :H1, :H2, :H3 FROM T",
     "sql(sql-stat::select(select:(columns(#attribute(name=!, sql-op::access&<(variable&(WS-REC), variable&(WS-ID))), #attribute(name=!, sql-op::call(function&(COUNT), lit::constant(constant=(*)))), #attribute(name=!, sql-op::call(function&(SUBSTR), ident&(A), lit::integer(integer=(1)), lit::integer(integer=(2))))), into(variable&(H1), variable&(H2), variable&(H3)), from(table-item(#alias(name=!, table&(T)))))))"},
    {"PredicatesAndLogicalOperators",
     "SELECT A INTO :H FROM T WHERE NOT A BETWEEN 1 AND 2 OR B IS NOT NULL AND C LIKE 'X%' AND EXISTS (SELECT B FROM U)",
     "sql(sql-stat::select(select:(columns(#attribute(name=!, ident&(A))), into(variable&(H)), from(table-item(#alias(name=!, table&(T)))), where(sql-expr::or(sql-expr::not(sql-expr::between(ident&(A), lit::integer(integer=(1)), lit::integer(integer=(2)))), sql-expr::and(sql-expr::and(sql-expr::is-not(ident&(B), lit::constant(constant=(NULL))), sql-expr::like(ident&(C), lit::string(constant=('X%')))), sql-expr::exists(select:(columns(#attribute(name=!, ident&(B))), from(table-item(#alias(name=!, table&(U))))))))))))"},
    // A hyphen between two words is a minus sign in SQL text (only EXEC SQL
    // of a COBOL program reads such a word as one name).
    {"HyphenBetweenWordsIsAMinusSign",
     "SELECT A-B INTO :H FROM T",
     "sql(sql-stat::select(select:(columns(#attribute(name=!, sql-expr::subtract(ident&(A), ident&(B)))), into(variable&(H)), from(table-item(#alias(name=!, table&(T)))))))"},
    {"ComparisonsWithLessThan",
     "SELECT A INTO :H FROM T WHERE A < 1 OR A <= 2 OR A <> 3",
     "sql(sql-stat::select(select:(columns(#attribute(name=!, ident&(A))), into(variable&(H)), from(table-item(#alias(name=!, table&(T)))), where(sql-expr::or(sql-expr::or(sql-expr::less(ident&(A), lit::integer(integer=(1))), sql-expr::less-equal(ident&(A), lit::integer(integer=(2)))), sql-expr::not-equal(ident&(A), lit::integer(integer=(3))))))))"},
    {"ArithmeticPrecedence",
     "SELECT A - (B - C) * -D INTO :H FROM T",
     "sql(sql-stat::select(select:(columns(#attribute(name=!, sql-expr::subtract(ident&(A), sql-expr::multiply(sql-expr::subtract(ident&(B), ident&(C)), sql-expr::negative(ident&(D)))))), into(variable&(H)), from(table-item(#alias(name=!, table&(T)))))))"},
};

} // namespace

// Some goldens hold nodes that the source doesn't spell out. FETCH FIRST ROW ONLY gets the literal
// 1, just as FETCH FIRST 5 ROWS ONLY gets 5. The place of ORDER BY depends on the statement: in a
// SELECT with INTO it is a child of the select node, while in a plain query or a cursor it follows
// that node as a sibling. Code that looks for order keys has to handle both places.
TEST(SqlGrammar, EveryShapeGivesItsGoldenTree)
{
    // EXPECT rather than ASSERT lets the loop run on, so one run lists all the shapes a grammar
    // change has moved. Precedence shows purely as nesting, because parentheses leave no node: A -
    // (B - C) * -D becomes subtract(A, multiply(subtract(B, C), negative(D))). Likewise AND binds
    // tighter than OR, and a chain of ANDs nests to the left.
    for (const SShapeCase& c : kShapes)
        EXPECT_EQ(sql_test::Tree(c.source), c.tree) << c.name;
}

// FETCH in every orientation (FROM may be left out; ABSOLUTE and RELATIVE
// take a row count), the descriptor of FETCH, OPEN and EXECUTE, and the
// declaration of prepared statement names.
TEST(SqlGrammar, FetchOrientationsAndDescriptorsGiveTheirGoldenTrees)
{
    // The from node is there whether or not FROM was written, so FETCH PRIOR C1 and FETCH LAST
    // FROM C1 give the same structure and a reader of the model finds the cursor in one place. The
    // row count follows the orientation as an expression of its own: ABSOLUTE -3 is negative
    // around the literal 3, not a literal of -3, and RELATIVE :N is a variable reference. The last
    // case checks that DESCRIPTOR and STATEMENT still work as column names.
    const SShapeCase cases[] = {
        {"FetchOrientationsWithAndWithoutFrom",
         "FETCH CURRENT C1 INTO :H; FETCH PRIOR C1 INTO :H; FETCH ABSOLUTE -3 FROM C1 INTO :H;"
         "FETCH RELATIVE :N C1 INTO :H",
         "sql(plsql-stat::fetch(property=(CURRENT), from(cursor&(C1)), into(variable&(H))), "
         "plsql-stat::fetch(property=(PRIOR), from(cursor&(C1)), into(variable&(H))), "
         "plsql-stat::fetch(property=(ABSOLUTE), sql-expr::negative(lit::integer(integer=(3))), from(cursor&(C1)), "
         "into(variable&(H))), "
         "plsql-stat::fetch(property=(RELATIVE), variable&(N), from(cursor&(C1)), into(variable&(H))))"},
        {"FetchUsingDescriptor", "FETCH C1 USING DESCRIPTOR :DA; FETCH LAST FROM C1 USING DESCRIPTOR :DA",
         "sql(plsql-stat::fetch(from(cursor&(C1)), using(descriptor(variable&(DA)))), "
         "plsql-stat::fetch(property=(LAST), from(cursor&(C1)), using(descriptor(variable&(DA)))))"},
        {"OpenAndExecuteUsingDescriptor", "OPEN C1 USING DESCRIPTOR :DA; EXECUTE S1 USING DESCRIPTOR :DA",
         "sql(plsql-stat::open(cursor&(C1), using(descriptor(variable&(DA)))), "
         "sql-stat::execute(sql-statement&(S1), using(descriptor(variable&(DA)))))"},
        {"DeclareStatementNames", "DECLARE S1, S2 STATEMENT",
         "sql(plsql-stat::declare(property=(STATEMENT), #sql-statement(name=!(S1)), #sql-statement(name=!(S2))))"},
        {"DescriptorAndStatementStayNames", "SELECT DESCRIPTOR, STATEMENT FROM T",
         "sql(sql-stat::select(select:(columns(#attribute(name=!, ident&(DESCRIPTOR)), "
         "#attribute(name=!, ident&(STATEMENT))), from(table-item(#alias(name=!, table&(T)))))))"},
    };
    for (const SShapeCase& c : cases)
        EXPECT_EQ(sql_test::Tree(c.source), c.tree) << c.name;
}

// The rules of a foreign key, on a table constraint or on a column, in the
// order written; the words of the rules stay names elsewhere.
TEST(SqlGrammar, ForeignKeysKeepTheirDeleteAndUpdateRules)
{
    // The rules hang under references, not under the constraint, and each rule is one property, so
    // ON DELETE SET NULL isn't split into words. A constraint's name comes after its FOREIGN KEY
    // property wherever the source puts it: FOREIGN KEY FK1 (B) and CONSTRAINT FK2 FOREIGN KEY (A)
    // give the same order, and an unnamed constraint has no name node. In the second case the
    // CASCADE in parentheses is a column of U and the one after ON DELETE is the rule; the
    // references node sits in the #field there.
    const SShapeCase cases[] = {
        {"TableConstraints",
         "CREATE TABLE T (A INT, B INT, FOREIGN KEY FK1 (B) REFERENCES Q.V (X) ON DELETE RESTRICT"
         " ON UPDATE NO ACTION, CONSTRAINT FK2 FOREIGN KEY (A) REFERENCES U ON DELETE SET NULL,"
         " FOREIGN KEY (A, B) REFERENCES U (X, Y) ON DELETE NO ACTION ON UPDATE RESTRICT)",
         "sql(sql-stat::create(#table:(name=!(T), #field(name=!(A), datatype(type=(integer))), "
         "#field(name=!(B), datatype(type=(integer))), "
         "constraint(property=(FOREIGN KEY), name=(FK1), columns(ident&(B)), "
         "references(sql-op::access&<(database&(Q), table&(V)), columns(column=(X)), "
         "property=(ON DELETE RESTRICT), property=(ON UPDATE NO ACTION))), "
         "constraint(property=(FOREIGN KEY), name=(FK2), columns(ident&(A)), "
         "references(table&(U), property=(ON DELETE SET NULL))), "
         "constraint(property=(FOREIGN KEY), columns(ident&(A), ident&(B)), "
         "references(table&(U), columns(column=(X), column=(Y)), "
         "property=(ON DELETE NO ACTION), property=(ON UPDATE RESTRICT))))))"},
        {"ColumnReferenceAndTheWordsAsNames",
         "CREATE TABLE T (A INT REFERENCES U (CASCADE) ON DELETE CASCADE, NO INT, ACTION CHAR(1),"
         " RESTRICT INT)",
         "sql(sql-stat::create(#table:(name=!(T), #field(name=!(A), datatype(type=(integer)), "
         "references(table&(U), columns(column=(CASCADE)), property=(ON DELETE CASCADE))), "
         "#field(name=!(NO), datatype(type=(integer))), "
         "#field(name=!(ACTION), datatype(type=(CHAR), length(lit::integer(integer=(1))))), "
         "#field(name=!(RESTRICT), datatype(type=(integer))))))"},
    };
    for (const SShapeCase& c : cases)
        EXPECT_EQ(sql_test::Tree(c.source), c.tree) << c.name;
}

// A sequence's next and previous value (the words are one token, so NEXT,
// VALUE and PREVIOUS stay names), a SET of several assignments, DB2's "!!"
// concatenation, and the isolation of a query or a cursor.
TEST(SqlGrammar, SequenceValuesAssignmentListsAndIsolationGiveTheirGoldenTrees)
{
    // Different spellings meet in one node: NEXT VALUE FOR and NEXTVAL FOR both give next-value,
    // and !! gives concat. A SET with several assignments stays one statement with one set node
    // that holds a sql-expr::set per assignment, so code that expects a single child would miss :C
    // = 'X'. The isolation is a sibling of the select node: it lies directly in the statement for
    // a query, and in the #cursor after the for node for a cursor.
    const SShapeCase cases[] = {
        {"NextAndPreviousValue", "SET :N = NEXT VALUE FOR BANK.SEQ1; SET :N = PREVVAL FOR SEQ1",
         "sql(sql-stat::assign(set(sql-expr::set(variable&(N), sql-expr::next-value(sql-op::access&<(database&(BANK), "
         "sequence&(SEQ1)))))), sql-stat::assign(set(sql-expr::set(variable&(N), "
         "sql-expr::previous-value(sequence&(SEQ1))))))"},
        {"SequenceValueInAQuery", "SELECT (NEXTVAL FOR SEQ1) FROM SYSIBM.SYSDUMMY1",
         "sql(sql-stat::select(select:(columns(#attribute(name=!, sql-expr::next-value(sequence&(SEQ1)))), "
         "from(table-item(#alias(name=!, sql-op::access&<(database&(SYSIBM), table&(SYSDUMMY1))))))))"},
        {"NextValueAndPreviousStayNames", "SELECT NEXT, VALUE, PREVIOUS FROM T",
         "sql(sql-stat::select(select:(columns(#attribute(name=!, ident&(NEXT)), #attribute(name=!, ident&(VALUE)), "
         "#attribute(name=!, ident&(PREVIOUS))), from(table-item(#alias(name=!, table&(T)))))))"},
        {"SetOfSeveralAssignments", "SET :A = :B + 1, :C = 'X'",
         "sql(sql-stat::assign(set(sql-expr::set(variable&(A), sql-expr::add(variable&(B), "
         "lit::integer(integer=(1)))), sql-expr::set(variable&(C), lit::string(constant=('X'))))))"},
        {"DoubleExclamationConcatenates", "SELECT A !! B FROM T",
         "sql(sql-stat::select(select:(columns(#attribute(name=!, sql-expr::concat(ident&(A), ident&(B)))), "
         "from(table-item(#alias(name=!, table&(T)))))))"},
        {"IsolationOfAQueryAndACursor",
         "SELECT A FROM T WITH UR; DECLARE C1 CURSOR FOR SELECT A FROM T FOR READ ONLY WITH CS",
         "sql(sql-stat::select(select:(columns(#attribute(name=!, ident&(A))), from(table-item(#alias(name=!, "
         "table&(T))))), isolation=(UR)), plsql-stat::declare(#cursor:(name=!(C1), select:(columns(#attribute(name=!, "
         "ident&(A))), from(table-item(#alias(name=!, table&(T))))), for(property=(READ ONLY)), isolation=(CS))))"},
    };
    for (const SShapeCase& c : cases)
        EXPECT_EQ(sql_test::Tree(c.source), c.tree) << c.name;
}

// A statement the grammar does not know is reported with file, line,
// column, the token found and what was expected there; the statements
// around it are still modelled.
TEST(SqlGrammar, UnknownStatementsAreReportedAndSkipped)
{
    // Good and broken statements alternate, so the test sees whether parsing picks up again after
    // an error. T and V are complete; U fails inside its column list, FROB at its first word, and
    // the last SELECT by running out of text. The semicolon in the comment line must not end a
    // statement, or the words after it would be reported as a fourth error.
    const char* text = "CREATE TABLE T (A CHAR(10));\n"
                       "CREATE TABLE U (A CHAR(10) NOT NOT);\n"
                       "  FROB THE TABLE;\n"
                       "-- a comment; with a semicolon\n"
                       "CREATE TABLE V (B INT);\n"
                       "SELECT A FROM";
    CRumaParseTree tree;
    CStdArray<CSqlParseError> errors;
    // False means that at least one statement was rejected, not that there is no result: the same
    // tree is turned into a model further down and still holds the good statements.
    EXPECT_FALSE(sql_test::Grammar().Parse(text, "DDL.sql", tree, errors));
    // One error per broken statement: after the second NOT, the rest of U's definition is passed
    // over without further reports. ASSERT is needed here because the loop below reads errors[0]
    // to errors[2].
    ASSERT_EQ(errors.GetSize(), 3);
    // Lines and columns count from 1. In the second line the first NOT starts at column 28 and the
    // second, the one that can't be there, at 32. FROB stands after two blanks, hence 3. SELECT A
    // FROM has 13 characters, so the end of the text is reported at column 14, one past the last
    // character.
    const struct
    {
        int line;
        int column;
        const char* found;
        // Just one of the things that could stand at that place. The check searches for it within
        // the expected text, so the grammar may gain further alternatives there without breaking
        // this test.
        const char* expectedPart;
    } cases[] = {{2, 32, "NOT", "NULL"}, {3, 3, "FROB", "CREATE"}, {6, 14, "end of file", "a name"}};
    // The bound is the number of rows in cases, which the assertion above has matched with the
    // number of errors. A new broken statement in the text needs a new row and both numbers
    // raised.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(sql_test::Text(errors[i].strFile), "DDL.sql");
        EXPECT_EQ(errors[i].nLine, cases[i].line) << i;
        EXPECT_EQ(errors[i].nColumn, cases[i].column) << i;
        // At the end of the text there is no token to quote, so the field holds the words "end of
        // file" instead.
        EXPECT_EQ(sql_test::Text(errors[i].strFound), cases[i].found) << i;
        EXPECT_NE(sql_test::Text(errors[i].strExpected).find(cases[i].expectedPart), std::string::npos)
            << sql_test::Text(errors[i].Format());
    }
    // Calling rfind with position 0 can match at the very start and nowhere else, so a result of 0
    // means "begins with". The list of expected tokens after the prefix is left open.
    EXPECT_EQ(sql_test::Text(errors[1].Format()).rfind("DDL.sql:3:3: syntax error at 'FROB', expected ", 0), 0u)
        << sql_test::Text(errors[1].Format());
    // Format words this case differently from the field: strFound says "end of file", but the
    // message speaks of the end of the text and puts no quotation marks around it.
    EXPECT_EQ(
        sql_test::Text(errors[2].Format()).rfind("DDL.sql:6:14: syntax error at the end of the text, expected ", 0), 0u)
        << sql_test::Text(errors[2].Format());

    // Built from the tree of the failed parse on purpose, to show that later stages get the good
    // statements in spite of the errors.
    CSqlModel model;
    model.CreateFromParser(tree, 0, "DDL.sql", true);
    std::string tables;
    // A reference to a table carries the same symbol as its declaration, so the symbol alone would
    // also count tables that are merely used. IsDeclaration keeps the ones that are created.
    for (int i = 0; i < model.GetObjectCount(); ++i)
        if (model.IsDeclaration(i) && model.GetSymbolId(i) == SQL_SYM_TABLE)
            tables += sql_test::Text(model.GetValueText(i)) + " ";
    // U is missing as a whole, although its name and first column were read before the error: a
    // broken statement leaves no half-built table behind. V proves that parsing resumed after two
    // failures in a row.
    EXPECT_EQ(tables, "T V ");
}

// Two quotation marks inside a delimited identifier stand for one: the
// name is one token, kept as written, for a table, its qualifier and its
// columns alike, and the file is modelled without error.
TEST(SqlGrammar, ADelimitedIdentifierTakesDoubledQuotationMarks)
{
    // Without the C++ escapes the table is "Q""X"."A""B". The dot between the two delimited names
    // still splits qualifier from table, and "E F" shows that a blank inside the marks doesn't end
    // the name.
    EXPECT_EQ(
        sql_test::Tree("CREATE TABLE \"Q\"\"X\".\"A\"\"B\" (\"C\"\"D\" CHAR(1), \"E F\" INT)"),
        "sql(sql-stat::create(database+(name=!(\"Q\"\"X\"), #table:(name=!(\"A\"\"B\"), #field(name=!(\"C\"\"D\"), "
        "datatype(type=(CHAR), length(lit::integer(integer=(1))))), #field(name=!(\"E F\"), "
        "datatype(type=(integer)))))))");
    // The same names as references in a query. The four marks before = 1 are the shortest case of
    // the rule: an opening mark, a doubled pair that stands for one mark, and a closing mark. A
    // scanner that stopped at the second mark would see an empty name followed by another one.
    EXPECT_EQ(
        sql_test::Tree("SELECT \"C\"\"D\" FROM \"A\"\"B\" WHERE \"\"\"\" = 1"),
        "sql(sql-stat::select(select:(columns(#attribute(name=!, ident&(\"C\"\"D\"))), from(table-item(#alias(name=!, "
        "table&(\"A\"\"B\")))), where(sql-expr::equal(ident&(\"\"\"\"), lit::integer(integer=(1)))))))");
    CRumaParseTree tree;
    CStdArray<CSqlParseError> errors;
    // The trees above don't show whether errors were reported, so the return value and the error
    // list are checked here directly.
    EXPECT_TRUE(sql_test::Grammar().Parse("CREATE TABLE \"A\"\"B\" (\"C\"\"D\" CHAR(1));\n", "DDL.sql", tree, errors));
    EXPECT_EQ(errors.GetSize(), 0);
    CSqlModel model;
    model.CreateFromParser(tree, 0, "DDL.sql", true);
    std::string names;
    // Names are collected in object order, which puts the table before its column. The values
    // still have their outer marks and doubled pairs, so code that compares them with undelimited
    // names has to take that into account.
    for (int i = 0; i < model.GetObjectCount(); ++i)
        if (model.IsDeclaration(i) && (model.GetSymbolId(i) == SQL_SYM_TABLE || model.GetSymbolId(i) == SQL_SYM_FIELD))
            names += sql_test::Text(model.GetValueText(i)) + " ";
    EXPECT_EQ(names, "\"A\"\"B\" \"C\"\"D\" ");
}

// Both sides of the first comparison are parsed, so it states that two spellings are equal without
// fixing the tree itself. The names a and t are lower case on both sides: the test covers keywords
// and says nothing about the case of names. Each comment holds a semicolon, which would cut the
// statement in two if comments were not skipped first.
TEST(SqlGrammar, KeywordsIgnoreCaseAndCommentsAreSkipped)
{
    EXPECT_EQ(sql_test::Tree("select a /* x; */ from t -- y;\n where a = 'it''s'"),
              sql_test::Tree("SELECT a FROM t WHERE a = 'it''s'"));
    // Empty input is no error: it gives the bare root, without parentheses because it has no
    // children.
    EXPECT_EQ(sql_test::Tree(""), "sql");
    // A name that is also a keyword of another statement is still a name.
    EXPECT_EQ(sql_test::Tree("SELECT DATE, KEY FROM T"),
              "sql(sql-stat::select(select:(columns(#attribute(name=!, ident&(DATE)), #attribute(name=!, "
              "ident&(KEY))), from(table-item(#alias(name=!, table&(T)))))))");
}

// A grammar that failed to load must stay usable as an object: it says which file it lacks, and a
// later Parse returns false instead of working on rules that aren't there.
TEST(SqlGrammar, MissingGrammarFilesAreNamed)
{
    // An object of its own, because the other tests parse with the loaded grammar from
    // sql_test::Grammar().
    CSqlGrammar grammar;
    EXPECT_FALSE(grammar.Load("/nonexistent/folder"));
    EXPECT_NE(sql_test::Text(grammar.GetMessage()).find("Db2Plsql.xml"), std::string::npos);
    CRumaParseTree tree;
    CStdArray<CSqlParseError> errors;
    // The statement is valid SQL that parses elsewhere in these tests, so the false result can
    // come from nothing but the failed Load.
    EXPECT_FALSE(grammar.Parse("SELECT A FROM T", "x.sql", tree, errors));
}

// The EXEC SQL blocks of the sample portfolio's COBOL programs and
// copybooks (program text of columns 8 to 72, comment lines left out) are
// statements of the grammar.
TEST(SqlGrammar, EveryExecSqlBlockOfTheSamplePortfolioParses)
{
    // The source folders only: a test that runs the sample project beside
    // this one writes and removes the output folders meanwhile.
    const std::filesystem::path portfolio = MIGRIX_SAMPLES_DIR "/portfolio";
    // Filled by walking the four folders with their subfolders. The iterator throws when a folder
    // doesn't exist, so a renamed folder fails the test rather than shrinking it. The extension is
    // compared case-sensitively, so files must end in lower-case .cbl or .cpy to be picked up.
    std::vector<std::filesystem::path> files;
    for (const char* folder : {"1.1 - COBOL Programs", "1.1.1 - COBOL Copybooks", "1.1.2 - COBOL DB2 Copybooks",
                               "1.1.3 - COBOL BMS Copybooks"})
        for (const auto& entry : std::filesystem::recursive_directory_iterator(portfolio / folder))
            if (entry.is_regular_file() && (entry.path().extension() == ".cbl" || entry.path().extension() == ".cpy"))
                files.push_back(entry.path());
    // Counts blocks over all files, for the check at the end that the loops really had something
    // to parse.
    int blocks = 0;
    for (const std::filesystem::path& path : files)
    {
        std::ifstream in(path);
        std::string program;
        std::string line;
        while (std::getline(in, line))
        {
            // Index 6 is column 7, where COBOL marks a comment line with * or /. Such lines are
            // dropped before the search, so an EXEC SQL that is commented out isn't parsed, nor is
            // a comment in the middle of a block handed to the SQL grammar. The length is tested
            // first, as shorter lines have no column 7.
            if (line.size() > 6 && (line[6] == '*' || line[6] == '/'))
                continue;
            // Index 7 is column 8, and 65 characters from there reach column 72, which leaves out
            // the sequence area in front and the identification area behind. The length test is
            // needed because substr throws when its start lies beyond the end of the string. The
            // line break added back keeps the last word of one line apart from the first word of
            // the next.
            program += (line.size() > 7 ? line.substr(7, 65) : std::string()) + "\n";
        }
        // Walks through the blocks of one program. The step searches from wherever the body has
        // left the position, so the body has to move it forward.
        for (size_t at = program.find("EXEC SQL"); at != std::string::npos; at = program.find("EXEC SQL", at))
        {
            const size_t end = program.find("END-EXEC", at);
            // Ends the whole test at an unclosed block. Without a valid end the length computed
            // below would be meaningless and the block would swallow the rest of the program.
            ASSERT_NE(end, std::string::npos) << path;
            // The 8 is the length of EXEC SQL, so the block is what lies between the two markers.
            // For "EXEC SQL OPEN C1 END-EXEC" the start is 0 and the end 17, which gives the 9
            // characters " OPEN C1 ". No semicolon is added, as the grammar accepts a last
            // statement without one.
            const std::string block = program.substr(at + 8, end - at - 8);
            CRumaParseTree tree;
            CStdArray<CSqlParseError> errors;
            // Checks acceptance alone; the shapes are the business of the golden trees. A failure
            // prints the block and its first error, if there is one, and the loop goes on to the
            // remaining blocks.
            EXPECT_TRUE(sql_test::Grammar().Parse(block.c_str(), path.string().c_str(), tree, errors))
                << block << (errors.IsEmpty() ? std::string() : sql_test::Text(errors[0].Format()));
            ++blocks;
            // Moves past the block just parsed; otherwise the next search would find the same EXEC
            // SQL again and the loop would not end.
            at = end;
        }
    }
    // A lower bound rather than an exact count, so the sample may grow. It catches the case where
    // no file or block was found and the loops above passed without checking anything.
    EXPECT_GE(blocks, 10);
}
