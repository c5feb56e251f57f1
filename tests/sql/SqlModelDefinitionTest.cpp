// The model definition "Db2Plsql.mdl" accepts the models the grammar builds
// and rejects trees of another shape.
#include "SqlTestUtil.h"

#include "base/StdPath.h"
#include "base/StdTextFile.h"
#include "model/hyper/TorvaMdlInterpreter.h"

using sql_test::Build;
using sql_test::Text;

namespace {

// Both tests share one interpreter. The lambda runs on the first call only, where it creates the
// parser and then loads the definition file; later calls return the same object, so the file is
// read once per test run.
CTorvaMdlInterpreter& Definition()
{
    static CTorvaMdlInterpreter interpreter = [] {
        CTorvaMdlInterpreter i;
        // EXPECT is used because the lambda returns a value, and the ASSERT macros need a function
        // returning void. A failed load is thus reported in whichever test calls first, and the
        // interpreter is still handed out.
        EXPECT_TRUE(i.CreateParser()) << Text(i.GetMessage());
        EXPECT_TRUE(i.LoadFile(CStdPath(MIGRIX_GRAMMAR_DIR "/Db2Plsql.mdl"))) << Text(i.GetMessage());
        return i;
    }();
    return interpreter;
}

} // namespace

TEST(SqlModelDefinition, AcceptsTheModelsOfTheGrammar)
{
    // One model is built per string: DDL, then cursor, query and data statements, then referential
    // actions with FETCH FIRST clauses. The last string is empty, so a model without statements
    // has to validate too.
    const char* sources[] = {
        "CREATE STOGROUP SG VOLUMES ('*') VCAT CAT; CREATE DATABASE D STOGROUP SG;"
        "CREATE TABLESPACE S IN D LOCKSIZE PAGE;"
        "CREATE TABLE Q.T (A CHAR(10) NOT NULL, B DECIMAL(9, 2), PRIMARY KEY (A)) IN D.S;"
        "CREATE TABLE U (A INT, FOREIGN KEY (A) REFERENCES Q.T (A));"
        "CREATE UNIQUE INDEX Q.X ON Q.T (A ASC) CLUSTER; CREATE VIEW V (X) AS SELECT A FROM Q.T;"
        "CREATE ALIAS Q.AL FOR Q.T; CREATE SYNONYM SY FOR Q.T; COMMENT ON TABLE Q.T IS 'x';"
        "DECLARE W TABLE (A CHAR(1)); DECLARE Q.W2 TABLE (A CHAR(1)); DROP TABLE U",
        "DECLARE C1 CURSOR WITH HOLD FOR SELECT A, B + 1 AS N FROM T E WHERE E.A = :K ORDER BY N FOR UPDATE OF B;"
        "DECLARE C2 CURSOR FOR S1; OPEN C1; OPEN C2 USING :P; FETCH NEXT FROM C1 INTO :A, :B:I; CLOSE C1;"
        "FETCH ABSOLUTE 4 FROM C1 INTO :A; FETCH PRIOR C1 USING DESCRIPTOR :DA; OPEN C2 USING DESCRIPTOR :DA;"
        "SELECT COUNT(*) INTO :N FROM X.T WHERE A IN (SELECT A FROM U) GROUP BY A HAVING COUNT(*) > 1;"
        "SELECT A FROM T UNION SELECT A FROM U ORDER BY A;"
        "INSERT INTO T (A) VALUES (:A); INSERT INTO T SELECT A FROM U;"
        "UPDATE T SET A = 1 WHERE CURRENT OF C1; DELETE FROM T WHERE A = 1;"
        "PREPARE S1 FROM :TXT; EXECUTE S1 USING :A; EXECUTE IMMEDIATE :TXT; DESCRIBE S1 INTO :DA;"
        "EXECUTE S1 USING DESCRIPTOR :DA; DECLARE S3, S4 STATEMENT;"
        "SET :A = CURRENT DATE; VALUES (1, 2) INTO :A, :B; COMMIT; ROLLBACK WORK;"
        "SAVEPOINT P1 ON ROLLBACK RETAIN CURSORS; ROLLBACK TO SAVEPOINT P1; RELEASE SAVEPOINT P1;"
        "WHENEVER SQLERROR GO TO ERR-EXIT; WHENEVER NOT FOUND CONTINUE; INCLUDE SQLCA;"
        "CONNECT TO L1; DISCONNECT L1",
        "CREATE TABLE W (A INT REFERENCES U ON DELETE CASCADE, CONSTRAINT PK PRIMARY KEY (A),"
        " FOREIGN KEY FK1 (A) REFERENCES U ON DELETE RESTRICT ON UPDATE NO ACTION);"
        "CREATE INDEX X2 ON W (A) ERASE NO CLOSE NO;"
        "DECLARE C3 CURSOR FOR SELECT A FROM W ORDER BY A FETCH FIRST 5 ROWS ONLY;"
        "SELECT A INTO :A FROM W ORDER BY A FETCH FIRST ROW ONLY; SELECT A FROM W FETCH FIRST 2 ROWS ONLY",
        "",
    };
    for (const char* source : sources)
    {
        CSqlModel model;
        Build(model, source);
        // The streamed text is evaluated only on failure and after Validate has run, so GetMessage
        // is asked at the right moment.
        EXPECT_TRUE(Definition().Validate(&model)) << source << "\n" << Text(Definition().GetMessage());
    }
    CStdTextFile file;
    // This must stop the test: with no text the model would be the empty one accepted above, and
    // the check below would prove nothing.
    ASSERT_TRUE(file.ReadFile(MIGRIX_SAMPLES_DIR "/portfolio/1.4 - DDL/BANK.sql"));
    CSqlModel bank;
    Build(bank, file.GetText().GetString());
    EXPECT_TRUE(Definition().Validate(&bank)) << Text(Definition().GetMessage());
}

TEST(SqlModelDefinition, RejectsOtherShapes)
{
    CSqlModel model;
    Build(model, "CREATE TABLE T (A INT); OPEN C1");
    // The undamaged model has to pass first; otherwise the rejections below could have another
    // cause.
    ASSERT_TRUE(Definition().Validate(&model));
    // A table without columns, a cursor statement without cursor.
    const int table = [&] {
        for (int i = 0; i < model.GetObjectCount(); ++i)
            if (model.IsDeclaration(i) && model.GetSymbolId(i) == SQL_SYM_TABLE)
                return i;
        return -1;
    }();
    ASSERT_NE(table, -1);
    // Each damage is done to its own copy, so the second rejection cannot come from the first
    // change. Only child 1 of the table is deleted; child 0 stays.
    CSqlModel noColumns(model);
    noColumns.DeleteObject(noColumns.GetChild(table, 1));
    EXPECT_FALSE(Definition().Validate(&noColumns));
    CSqlModel stray(model);
    // The table is intact in this copy; the one change is a select node without children, hung
    // directly under the root.
    stray.CreateDefinition(stray.GetRoot(), SQL_SYM_SELECT, -1, 0);
    EXPECT_FALSE(Definition().Validate(&stray));
}
