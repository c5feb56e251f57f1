      * DAILY TRANSACTION RECORD
       01  TXN-RECORD.
           05  TXN-ACCT-ID             PIC X(10).
           05  TXN-CODE                PIC X(2).
               88  TXN-DEPOSIT         VALUE 'DP'.
               88  TXN-WITHDRAWAL      VALUE 'WD'.
               88  TXN-INTEREST        VALUE 'IN'.
           05  TXN-AMOUNT              PIC S9(7)V99.
           05  TXN-DATE                PIC 9(8).
           05  FILLER                  PIC X(51).
