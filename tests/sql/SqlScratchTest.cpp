/*
 * Prints a small model's tree and its object links to standard output for reading by eye; only the
 * parse check in Build can fail.
 */
#include "SqlTestUtil.h"
TEST(SqlScratch, Dump)
{
    CSqlModel m;
    sql_test::Build(m, "CREATE TABLE BANK.T1 (A CHAR(10), B DATE); CREATE VIEW V1 (X, Y) AS SELECT A, B FROM BANK.T1;"
    "DECLARE C1 CURSOR WITH HOLD FOR SELECT A, B + 1 AS Q FROM BANK.T1 E WHERE E.A = :H1 AND B > 0 ORDER BY Q;"
    "SELECT A INTO :H2 FROM BANK.T1");
    std::printf("%s\n", sql_test::Dump(m).c_str());
    for (int i = 0; i < m.GetObjectCount(); ++i) if (m.GetObjectConst(i).HasUplink()) std::printf("%d -> %d\n", i, m.GetLinkedObject(i));
}
