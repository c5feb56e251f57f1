//ACCTRUN  JOB (ACCT,1234),'RERUN UPDATE',CLASS=A,MSGCLASS=X
//*--------------------------------------------------------------------
//* RERUNS THE ACCOUNT UPDATE ON AN ALREADY SORTED TRANSACTION FILE,
//* WITHOUT THE NIGHTLY PROCEDURES.
//*--------------------------------------------------------------------
//UPDATE   EXEC PGM=ACCTUPDT,REGION=0M,
//             PARM='RERUN'
//TXNIN    DD DSN=BANK.PROD.TXN.SORTED,DISP=SHR
//ACCTMAST DD DSN=BANK.PROD.ACCT.MASTER,DISP=OLD
//SYSOUT   DD SYSOUT=*
