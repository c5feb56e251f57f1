      *================================================================*
      * DFHEIBLC: THE EXEC INTERFACE BLOCK OF A CICS TASK, AS A CICS   *
      * PROGRAM READS IT (EIBCALEN, EIBAID, EIBRESP ...). THE FIELDS   *
      * STAND IN THE ORDER AND WITH THE LENGTHS OF THE BLOCK; FILLER   *
      * MARKS THE RESERVED BYTES. THE PREPROCESSOR COPIES IT INTO A    *
      * CICS PROGRAM THAT USES EIB FIELDS WITHOUT COPYING IT ITSELF.   *
      *================================================================*
       01  DFHEIBLK.
      *    TIME (0HHMMSS) AND DATE (0CYYDDD) THE TASK STARTED
           02  EIBTIME                 PIC S9(7) COMP-3.
           02  EIBDATE                 PIC S9(7) COMP-3.
      *    TRANSACTION, TASK NUMBER AND TERMINAL
           02  EIBTRNID                PIC X(4).
           02  EIBTASKN                PIC S9(7) COMP-3.
           02  EIBTRMID                PIC X(4).
           02  FILLER                  PIC S9(4) COMP.
      *    CURSOR POSITION, COMMAREA LENGTH, ATTENTION IDENTIFIER
           02  EIBCPOSN                PIC S9(4) COMP.
           02  EIBCALEN                PIC S9(4) COMP.
           02  EIBAID                  PIC X(1).
      *    LAST COMMAND: FUNCTION CODE, RESPONSE CODE, DATA SET,
      *    REQUEST IDENTIFIER AND RESOURCE
           02  EIBFN                   PIC X(2).
           02  EIBRCODE                PIC X(6).
           02  EIBDS                   PIC X(8).
           02  EIBREQID                PIC X(8).
           02  EIBRSRCE                PIC X(8).
      *    CONVERSATION INDICATORS
           02  EIBSYNC                 PIC X(1).
           02  EIBFREE                 PIC X(1).
           02  EIBRECV                 PIC X(1).
           02  FILLER                  PIC X(1).
           02  EIBATT                  PIC X(1).
           02  EIBEOC                  PIC X(1).
           02  EIBFMH                  PIC X(1).
           02  EIBCOMPL                PIC X(1).
           02  EIBSIG                  PIC X(1).
           02  EIBCONF                 PIC X(1).
           02  EIBERR                  PIC X(1).
           02  EIBERRCD                PIC X(4).
           02  EIBSYNRB                PIC X(1).
           02  EIBNODAT                PIC X(1).
      *    RESPONSE OF THE LAST COMMAND (DFHRESP) AND ITS DETAIL
           02  EIBRESP                 PIC S9(8) COMP.
           02  EIBRESP2                PIC S9(8) COMP.
           02  EIBRLDBK                PIC X(1).
