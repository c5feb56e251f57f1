      ******************************************************************
      * DCLGEN TABLE(BANK.ACCOUNT)                                     *
      *        LANGUAGE(COBOL)                                         *
      *        QUOTE                                                   *
      ******************************************************************
           EXEC SQL DECLARE BANK.ACCOUNT TABLE
           ( ACCT_ID                        CHAR(10) NOT NULL,
             ACCT_TYPE                      CHAR(1) NOT NULL,
             HOLDER_NAME                    VARCHAR(30) NOT NULL,
             BALANCE                        DECIMAL(11, 2) NOT NULL,
             LAST_TXN_DATE                  DATE,
             ACCT_STATUS                    CHAR(1) NOT NULL
           ) END-EXEC.
      ******************************************************************
      * COBOL DECLARATION FOR TABLE BANK.ACCOUNT                       *
      ******************************************************************
       01  DCLACCOUNT.
           10 ACCT-ID              PIC X(10).
           10 ACCT-TYPE            PIC X(1).
           10 HOLDER-NAME.
              49 HOLDER-NAME-LEN   PIC S9(4) USAGE COMP.
              49 HOLDER-NAME-TEXT  PIC X(30).
           10 BALANCE              PIC S9(9)V9(2) USAGE COMP-3.
           10 LAST-TXN-DATE        PIC X(10).
           10 ACCT-STATUS          PIC X(1).
