      * PARAMETER BLOCK OF THE ACCOUNT CALCULATION SUBPROGRAM
       01  CALC-PARMS.
           05  CALC-FUNCTION           PIC X.
               88  CALC-APPLY-TXN      VALUE 'T'.
               88  CALC-INTEREST       VALUE 'I'.
           05  CALC-BALANCE            PIC S9(9)V99 COMP-3.
           05  CALC-AMOUNT             PIC S9(7)V99.
           05  CALC-RETURN-CODE        PIC 9(2).
