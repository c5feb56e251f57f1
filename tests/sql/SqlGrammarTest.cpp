// The shapes the SQL grammar promises, one golden tree each.
#include "SqlTestUtil.h"

using sql_test::Tree;

TEST(SqlGrammar, Scratch)
{
    std::printf("%s\n", Tree("CREATE TABLE BANK.ACCOUNT (ACCT_ID CHAR(10) NOT NULL, BALANCE DECIMAL(11, 2), PRIMARY KEY (ACCT_ID)) IN BANKDB.ACCTTS").c_str());
    std::printf("%s\n", Tree("select a, b + 1 as x into :h1, :h2:i2 from t1 e, bank.t2 where e.a = :h-1 and b - (c - d) > 0 order by 1 desc").c_str());
}
