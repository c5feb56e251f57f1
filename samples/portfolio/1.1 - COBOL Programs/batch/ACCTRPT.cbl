       IDENTIFICATION DIVISION.
       PROGRAM-ID. ACCTRPT.
      *----------------------------------------------------------------
      * DB2 BATCH REPORT: ONE LINE PER ACTIVE ACCOUNT OF A TYPE WITH
      * ITS NUMBER OF TRANSACTIONS, AND A TOTAL. RUN UNDER IKJEFT01
      * (SEE JOB ACCTJOB).
      *----------------------------------------------------------------
       ENVIRONMENT DIVISION.
       INPUT-OUTPUT SECTION.
       FILE-CONTROL.
           SELECT REPORT-FILE ASSIGN TO RPTOUT.
       DATA DIVISION.
       FILE SECTION.
       FD  REPORT-FILE
           RECORDING MODE IS F.
       01  REPORT-LINE                 PIC X(80).
       WORKING-STORAGE SECTION.
           EXEC SQL INCLUDE SQLCA END-EXEC.
           EXEC SQL INCLUDE DCLACCT END-EXEC.
       01  WS-SELECTED-TYPE            PIC X VALUE 'C'.
       01  WS-NULL-DATE                PIC S9(4) COMP.
       01  WS-TOTAL                    PIC S9(11)V99 COMP-3 VALUE 0.
       01  WS-TXN-COUNT                PIC S9(9) COMP.
       01  WS-DETAIL.
           05  WS-D-ACCT-ID            PIC X(10).
           05  FILLER                  PIC X(2) VALUE SPACES.
           05  WS-D-HOLDER             PIC X(30).
           05  FILLER                  PIC X(2) VALUE SPACES.
           05  WS-D-BALANCE            PIC -ZZZ,ZZZ,ZZ9.99.
           05  FILLER                  PIC X(2) VALUE SPACES.
           05  WS-D-TXN-COUNT          PIC ZZZ,ZZ9.
           05  FILLER                  PIC X(12) VALUE SPACES.
       01  WS-TOTAL-LINE.
           05  FILLER                  PIC X(44) VALUE 'TOTAL'.
           05  WS-T-BALANCE            PIC -ZZ,ZZZ,ZZZ,ZZ9.99.
           05  FILLER                  PIC X(18) VALUE SPACES.
       PROCEDURE DIVISION.
       MAIN-LOGIC.
           OPEN OUTPUT REPORT-FILE
           EXEC SQL
               DECLARE ACCT_CSR CURSOR WITH HOLD FOR
               SELECT ACCT_ID, HOLDER_NAME, BALANCE, LAST_TXN_DATE
                 FROM BANK.ACCOUNT
                WHERE ACCT_TYPE = :WS-SELECTED-TYPE
                  AND ACCT_STATUS = 'A'
                ORDER BY ACCT_ID
           END-EXEC
           EXEC SQL OPEN ACCT_CSR END-EXEC
           PERFORM FETCH-ACCOUNT
           PERFORM UNTIL SQLCODE NOT = 0
               MOVE ACCT-ID TO WS-D-ACCT-ID
               MOVE HOLDER-NAME-TEXT TO WS-D-HOLDER
               MOVE BALANCE TO WS-D-BALANCE
               ADD BALANCE TO WS-TOTAL
               EXEC SQL
                   SELECT COUNT(*)
                     INTO :WS-TXN-COUNT
                     FROM BANK.TXN_HISTORY
                    WHERE ACCT_ID = :ACCT-ID
               END-EXEC
               MOVE WS-TXN-COUNT TO WS-D-TXN-COUNT
               WRITE REPORT-LINE FROM WS-DETAIL
               PERFORM FETCH-ACCOUNT
           END-PERFORM
           EXEC SQL CLOSE ACCT_CSR END-EXEC
           MOVE WS-TOTAL TO WS-T-BALANCE
           WRITE REPORT-LINE FROM WS-TOTAL-LINE
           CLOSE REPORT-FILE
           GOBACK.
       FETCH-ACCOUNT.
           EXEC SQL
               FETCH ACCT_CSR
                INTO :ACCT-ID, :HOLDER-NAME, :BALANCE,
                     :LAST-TXN-DATE :WS-NULL-DATE
           END-EXEC.
