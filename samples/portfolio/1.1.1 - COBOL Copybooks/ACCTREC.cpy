      *----------------------------------------------------------------*
      * ACCOUNT MASTER RECORD. THE PREFIX IS SET WITH                  *
      *     COPY ACCTREC REPLACING ==:TAG:== BY ==XXX==.               *
      *----------------------------------------------------------------*
       01  :TAG:-RECORD.
           05  :TAG:-ACCT-ID           PIC X(10).
           05  :TAG:-ACCT-TYPE         PIC X.
               88  :TAG:-CHECKING      VALUE 'C'.
               88  :TAG:-SAVINGS       VALUE 'S'.
           05  :TAG:-HOLDER-NAME       PIC X(30).
           05  :TAG:-BALANCE           PIC S9(9)V99 COMP-3.
           05  :TAG:-LAST-TXN-DATE     PIC 9(8).
           05  :TAG:-STATUS            PIC X.
               88  :TAG:-ACTIVE        VALUE 'A'.
               88  :TAG:-CLOSED        VALUE 'X'.
           05  FILLER                  PIC X(10).
