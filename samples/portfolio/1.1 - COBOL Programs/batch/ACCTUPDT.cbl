000100 IDENTIFICATION DIVISION.                                         ACCTUPDT
000200 PROGRAM-ID. ACCTUPDT.                                            ACCTUPDT
000300 AUTHOR. SAMPLE PORTFOLIO.                                        ACCTUPDT
000400*---------------------------------------------------------------* ACCTUPDT
000500* APPLIES THE DAY'S TRANSACTIONS TO THE ACCOUNT MASTER FILE.    * ACCTUPDT
000600*---------------------------------------------------------------* ACCTUPDT
000700 ENVIRONMENT DIVISION.                                            ACCTUPDT
000800 INPUT-OUTPUT SECTION.                                            ACCTUPDT
000900 FILE-CONTROL.                                                    ACCTUPDT
001000     SELECT TXN-FILE ASSIGN TO TXNIN                              ACCTUPDT
001100         ORGANIZATION IS SEQUENTIAL                               ACCTUPDT
001200         FILE STATUS IS WS-TXN-STATUS.                            ACCTUPDT
001300     SELECT ACCT-MASTER ASSIGN TO ACCTMAST                        ACCTUPDT
001400         ORGANIZATION IS INDEXED                                  ACCTUPDT
001500         ACCESS MODE IS RANDOM                                    ACCTUPDT
001600         RECORD KEY IS ACM-ACCT-ID                                ACCTUPDT
001700         FILE STATUS IS WS-ACCT-STATUS.                           ACCTUPDT
001800 DATA DIVISION.                                                   ACCTUPDT
001900 FILE SECTION.                                                    ACCTUPDT
002000 FD  TXN-FILE                                                     ACCTUPDT
002100     RECORDING MODE IS F.                                         ACCTUPDT
002200     COPY TXNREC.                                                 ACCTUPDT
002300 FD  ACCT-MASTER.                                                 ACCTUPDT
002400     COPY ACCTREC REPLACING ==:TAG:== BY ==ACM==.                 ACCTUPDT
002500 WORKING-STORAGE SECTION.                                         ACCTUPDT
002600 01  WS-FILE-STATUS.                                              ACCTUPDT
002700     05  WS-TXN-STATUS           PIC X(2).                        ACCTUPDT
002800         88  TXN-OK              VALUE '00'.                      ACCTUPDT
002900         88  TXN-EOF             VALUE '10'.                      ACCTUPDT
003000     05  WS-ACCT-STATUS          PIC X(2).                        ACCTUPDT
003100         88  ACCT-OK             VALUE '00'.                      ACCTUPDT
003200         88  ACCT-NOT-FOUND      VALUE '23'.                      ACCTUPDT
003300 01  WS-COUNTERS.                                                 ACCTUPDT
003400     05  WS-READ-COUNT           PIC 9(7) COMP VALUE ZERO.        ACCTUPDT
003500     05  WS-APPLIED-COUNT        PIC 9(7) COMP VALUE ZERO.        ACCTUPDT
003600     05  WS-REJECT-COUNT         PIC 9(7) COMP VALUE ZERO.        ACCTUPDT
003700     COPY ACCTCONS.                                               ACCTUPDT
003800     COPY CALCPARM.                                               ACCTUPDT
003900 PROCEDURE DIVISION.                                              ACCTUPDT
004000 0000-MAIN SECTION.                                               ACCTUPDT
004100     PERFORM 1000-OPEN-FILES                                      ACCTUPDT
004200     PERFORM 2000-PROCESS-TXN UNTIL TXN-EOF                       ACCTUPDT
004300     PERFORM 9000-CLOSE-FILES                                     ACCTUPDT
004400     DISPLAY 'ACCTUPDT READ ' WS-READ-COUNT                       ACCTUPDT
004500             ' APPLIED ' WS-APPLIED-COUNT                         ACCTUPDT
004600             ' REJECTED ' WS-REJECT-COUNT                         ACCTUPDT
004700     IF WS-REJECT-COUNT > ZERO                                    ACCTUPDT
004800         MOVE 4 TO RETURN-CODE                                    ACCTUPDT
004900     END-IF                                                       ACCTUPDT
005000     STOP RUN.                                                    ACCTUPDT
005100 1000-OPEN-FILES SECTION.                                         ACCTUPDT
005200     OPEN INPUT TXN-FILE                                          ACCTUPDT
005300          I-O ACCT-MASTER                                         ACCTUPDT
005400     IF NOT TXN-OK OR NOT ACCT-OK                                 ACCTUPDT
005500         DISPLAY 'OPEN FAILED ' WS-TXN-STATUS ' ' WS-ACCT-STATUS  ACCTUPDT
005600         MOVE 16 TO RETURN-CODE                                   ACCTUPDT
005700         STOP RUN                                                 ACCTUPDT
005800     END-IF                                                       ACCTUPDT
005900     PERFORM 2100-READ-TXN.                                       ACCTUPDT
006000 2000-PROCESS-TXN SECTION.                                        ACCTUPDT
006100     MOVE TXN-ACCT-ID TO ACM-ACCT-ID                              ACCTUPDT
006200     READ ACCT-MASTER                                             ACCTUPDT
006300         INVALID KEY                                              ACCTUPDT
006400             ADD 1 TO WS-REJECT-COUNT                             ACCTUPDT
006500         NOT INVALID KEY                                          ACCTUPDT
006600             PERFORM 2200-APPLY-TXN                               ACCTUPDT
006700     END-READ                                                     ACCTUPDT
006800     PERFORM 2100-READ-TXN.                                       ACCTUPDT
006900 2100-READ-TXN SECTION.                                           ACCTUPDT
007000     READ TXN-FILE                                                ACCTUPDT
007100         AT END                                                   ACCTUPDT
007200             SET TXN-EOF TO TRUE                                  ACCTUPDT
007300         NOT AT END                                               ACCTUPDT
007400             ADD 1 TO WS-READ-COUNT                               ACCTUPDT
007500     END-READ.                                                    ACCTUPDT
007600 2200-APPLY-TXN SECTION.                                          ACCTUPDT
007700     MOVE ACM-BALANCE TO CALC-BALANCE                             ACCTUPDT
007800     EVALUATE TRUE                                                ACCTUPDT
007900         WHEN TXN-DEPOSIT                                         ACCTUPDT
008000             MOVE TXN-AMOUNT TO CALC-AMOUNT                       ACCTUPDT
008100             SET CALC-APPLY-TXN TO TRUE                           ACCTUPDT
008200         WHEN TXN-WITHDRAWAL                                      ACCTUPDT
008300             COMPUTE CALC-AMOUNT = 0 - TXN-AMOUNT                 ACCTUPDT
008400             SET CALC-APPLY-TXN TO TRUE                           ACCTUPDT
008500         WHEN TXN-INTEREST                                        ACCTUPDT
008600             MOVE ZERO TO CALC-AMOUNT                             ACCTUPDT
008700             SET CALC-INTEREST TO TRUE                            ACCTUPDT
008800         WHEN OTHER                                               ACCTUPDT
008900             ADD 1 TO WS-REJECT-COUNT                             ACCTUPDT
009000             GO TO 2200-EXIT                                      ACCTUPDT
009100     END-EVALUATE                                                 ACCTUPDT
009200     CALL 'ACCTCALC' USING CALC-PARMS                             ACCTUPDT
009300     IF CALC-RETURN-CODE = RC-OK                                  ACCTUPDT
009400         MOVE CALC-BALANCE TO ACM-BALANCE                         ACCTUPDT
009500         MOVE TXN-DATE TO ACM-LAST-TXN-DATE                       ACCTUPDT
009600         REWRITE ACM-RECORD                                       ACCTUPDT
009700         ADD 1 TO WS-APPLIED-COUNT                                ACCTUPDT
009800     ELSE                                                         ACCTUPDT
009900         ADD 1 TO WS-REJECT-COUNT                                 ACCTUPDT
010000     END-IF.                                                      ACCTUPDT
010100 2200-EXIT.                                                       ACCTUPDT
010200     EXIT.                                                        ACCTUPDT
010300 9000-CLOSE-FILES SECTION.                                        ACCTUPDT
010400     CLOSE TXN-FILE ACCT-MASTER.                                  ACCTUPDT
