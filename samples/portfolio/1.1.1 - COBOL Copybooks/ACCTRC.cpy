           05  ACCT-RETURN-CODES.
               10  RC-OK               PIC 9(2) VALUE 0.
               10  RC-OVERDRAWN        PIC 9(2) VALUE 8.
               10  RC-NOT-FOUND        PIC 9(2) VALUE 12.
