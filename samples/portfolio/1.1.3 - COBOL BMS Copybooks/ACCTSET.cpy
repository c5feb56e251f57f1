      * SYMBOLIC MAP OF MAP SET ACCTSET, MAP ACCTMAP
       01  ACCTMAPI.
           05  FILLER                  PIC X(12).
           05  ACCTIDL                 PIC S9(4) COMP.
           05  ACCTIDF                 PIC X.
           05  FILLER REDEFINES ACCTIDF.
               10  ACCTIDA             PIC X.
           05  ACCTIDI                 PIC X(10).
           05  HOLDERL                 PIC S9(4) COMP.
           05  HOLDERF                 PIC X.
           05  FILLER REDEFINES HOLDERF.
               10  HOLDERA             PIC X.
           05  HOLDERI                 PIC X(30).
           05  BALANCEL                PIC S9(4) COMP.
           05  BALANCEF                PIC X.
           05  FILLER REDEFINES BALANCEF.
               10  BALANCEA            PIC X.
           05  BALANCEI                PIC X(15).
           05  TXNLINED OCCURS 3 TIMES.
               10  TXNLINEL            PIC S9(4) COMP.
               10  TXNLINEF            PIC X.
               10  TXNLINEI            PIC X(40).
           05  MSGL                    PIC S9(4) COMP.
           05  MSGF                    PIC X.
           05  FILLER REDEFINES MSGF.
               10  MSGA                PIC X.
           05  MSGI                    PIC X(79).
       01  ACCTMAPO REDEFINES ACCTMAPI.
           05  FILLER                  PIC X(12).
           05  FILLER                  PIC X(3).
           05  ACCTIDO                 PIC X(10).
           05  FILLER                  PIC X(3).
           05  HOLDERO                 PIC X(30).
           05  FILLER                  PIC X(3).
           05  BALANCEO                PIC -ZZZ,ZZZ,ZZ9.99.
           05  TXNLINEDO OCCURS 3 TIMES.
               10  FILLER              PIC X(3).
               10  TXNLINEO            PIC X(40).
           05  FILLER                  PIC X(3).
           05  MSGO                    PIC X(79).
