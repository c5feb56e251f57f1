       IDENTIFICATION DIVISION.
       PROGRAM-ID. ACCTCALC.
      *----------------------------------------------------------------
      * APPLIES ONE AMOUNT TO A BALANCE, OR CREDITS A MONTH'S INTEREST.
      * CALLED BY ACCTUPDT (BATCH) AND BY ACCTINQ (ONLINE).
      *----------------------------------------------------------------
       DATA DIVISION.
       WORKING-STORAGE SECTION.
       REPLACE ==WS-WORK== BY ==WS-NEW-BALANCE==.
       01  WS-WORK                     PIC S9(9)V99 COMP-3.
       01  WS-INTEREST                 PIC S9(9)V99 COMP-3.
       REPLACE OFF.
           COPY ACCTCONS.
       LINKAGE SECTION.
           COPY CALCPARM.
       PROCEDURE DIVISION USING CALC-PARMS.
       MAIN-LOGIC.
           MOVE RC-OK TO CALC-RETURN-CODE
           IF CALC-INTEREST
               COMPUTE WS-INTEREST ROUNDED =
                   CALC-BALANCE * INTEREST-RATE / 12
               ADD WS-INTEREST TO CALC-BALANCE
           ELSE
               COMPUTE WS-NEW-BALANCE = CALC-BALANCE + CALC-AMOUNT
                   ON SIZE ERROR
                       MOVE RC-OVERDRAWN TO CALC-RETURN-CODE
               END-COMPUTE
               IF WS-NEW-BALANCE < MIN-BALANCE
                   MOVE RC-OVERDRAWN TO CALC-RETURN-CODE
               ELSE
                   MOVE WS-NEW-BALANCE TO CALC-BALANCE
               END-IF
           END-IF
           GOBACK.
