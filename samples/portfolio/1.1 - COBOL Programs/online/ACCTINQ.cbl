       IDENTIFICATION DIVISION.
       PROGRAM-ID. ACCTINQ.
      *----------------------------------------------------------------
      * CICS ACCOUNT INQUIRY (TRANSACTION AINQ): SHOWS AN ACCOUNT'S
      * HOLDER AND BALANCE ON MAP ACCTMAP OF MAP SET ACCTSET, AND THE
      * BALANCE AFTER THIS MONTH'S INTEREST.
      *----------------------------------------------------------------
       DATA DIVISION.
       WORKING-STORAGE SECTION.
       01  WS-RESP                     PIC S9(8) COMP.
       01  WS-MESSAGE                  PIC X(79) VALUE SPACES.
           COPY ACCTSET.
           COPY CALCPARM.
           EXEC SQL INCLUDE SQLCA END-EXEC.
           EXEC SQL INCLUDE DCLACCT END-EXEC.
       LINKAGE SECTION.
       01  DFHCOMMAREA                 PIC X(1).
       PROCEDURE DIVISION.
       MAIN-LOGIC.
           IF EIBCALEN = 0
               MOVE LOW-VALUES TO ACCTMAPO
               EXEC CICS SEND MAP('ACCTMAP') MAPSET('ACCTSET')
                         ERASE
               END-EXEC
           ELSE
               PERFORM SHOW-ACCOUNT
           END-IF
           EXEC CICS RETURN TRANSID('AINQ')
                     COMMAREA(WS-RESP)
                     LENGTH(1)
           END-EXEC.
       SHOW-ACCOUNT.
           EXEC CICS RECEIVE MAP('ACCTMAP') MAPSET('ACCTSET')
                     INTO(ACCTMAPI)
                     RESP(WS-RESP)
           END-EXEC
           IF WS-RESP NOT = ZERO
               MOVE 'ENTER AN ACCOUNT ID' TO WS-MESSAGE
           ELSE
               MOVE ACCTIDI TO ACCT-ID
               EXEC SQL
                   SELECT HOLDER_NAME, BALANCE
                     INTO :HOLDER-NAME, :BALANCE
                     FROM BANK.ACCOUNT
                    WHERE ACCT_ID = :ACCT-ID
               END-EXEC
               EVALUATE SQLCODE
                   WHEN 0
                       MOVE HOLDER-NAME-TEXT TO HOLDERO
                       SET CALC-INTEREST TO TRUE
                       MOVE BALANCE TO CALC-BALANCE
                       CALL 'ACCTCALC' USING CALC-PARMS
                       MOVE CALC-BALANCE TO BALANCEO
                   WHEN 100
                       MOVE 'ACCOUNT NOT FOUND' TO WS-MESSAGE
                   WHEN OTHER
                       MOVE 'DATABASE ERROR' TO WS-MESSAGE
               END-EVALUATE
           END-IF
           MOVE WS-MESSAGE TO MSGO
           EXEC CICS SEND MAP('ACCTMAP') MAPSET('ACCTSET')
                     FROM(ACCTMAPO)
                     DATAONLY
           END-EXEC.
