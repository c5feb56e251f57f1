      *================================================================*
      * DFHBMSCA: THE CONSTANTS A CICS PROGRAM MOVES INTO THE FIELDS   *
      * OF A SYMBOLIC MAP: 3270 FIELD ATTRIBUTES, EXTENDED ATTRIBUTES  *
      * (COLOR, HIGHLIGHTING, VALIDATION, OUTLINING), PRINTER ORDERS   *
      * AND THE FLAGS A RECEIVED FIELD CARRIES. EACH VALUE IS THE      *
      * CHARACTER OF ITS CODE IN THE HOST CODE PAGE; A CODE WITHOUT A  *
      * PRINTABLE CHARACTER IS A HEXADECIMAL LITERAL.                  *
      *================================================================*
       01  DFHBMSCA.
      *    PRINTER ORDERS
           02  DFHBMPEM                PIC X  VALUE IS X'19'.
           02  DFHBMPNL                PIC X  VALUE IS X'15'.
           02  DFHBMPFF                PIC X  VALUE IS X'0C'.
           02  DFHBMPCR                PIC X  VALUE IS X'0D'.
      *    FIELD ATTRIBUTES: PROTECTION, INTENSITY, MODIFIED DATA TAG
           02  DFHBMASK                PIC X  VALUE IS '0'.
           02  DFHBMUNP                PIC X  VALUE IS ' '.
           02  DFHBMUNN                PIC X  VALUE IS '&'.
           02  DFHBMPRO                PIC X  VALUE IS '-'.
           02  DFHBMBRY                PIC X  VALUE IS 'H'.
           02  DFHBMDAR                PIC X  VALUE IS '<'.
           02  DFHBMFSE                PIC X  VALUE IS 'A'.
           02  DFHBMPRF                PIC X  VALUE IS '/'.
           02  DFHBMASF                PIC X  VALUE IS '1'.
           02  DFHBMASB                PIC X  VALUE IS '8'.
           02  DFHUNNOD                PIC X  VALUE IS '('.
           02  DFHUNIMD                PIC X  VALUE IS 'I'.
           02  DFHUNNUM                PIC X  VALUE IS 'J'.
           02  DFHUNNUB                PIC X  VALUE IS 'Q'.
           02  DFHUNINT                PIC X  VALUE IS 'R'.
           02  DFHUNNON                PIC X  VALUE IS ')'.
           02  DFHPROTI                PIC X  VALUE IS 'Y'.
           02  DFHPROTN                PIC X  VALUE IS '%'.
      *    FLAGS OF A RECEIVED FIELD (ITS F SUFFIX FIELD)
           02  DFHBMEOF                PIC X  VALUE IS X'80'.
           02  DFHBMCUR                PIC X  VALUE IS X'02'.
           02  DFHBMEC                 PIC X  VALUE IS X'82'.
           02  DFHBMFLG                PIC X.
               88  DFHERASE            VALUES ARE X'80', X'82'.
               88  DFHCURSR            VALUES ARE X'02', X'82'.
           02  DFHBMDET                PIC X  VALUE IS X'FF'.
      *    SHIFT OUT AND SHIFT IN OF DOUBLE-BYTE DATA
           02  DFHBMPSO                PIC X  VALUE IS X'0E'.
           02  DFHBMPSI                PIC X  VALUE IS X'0F'.
      *    ORDERS AND ATTRIBUTE TYPES OF EXTENDED ATTRIBUTES
           02  DFHSA                   PIC X  VALUE IS X'28'.
           02  DFHCOLOR                PIC X  VALUE IS X'42'.
           02  DFHPS                   PIC X  VALUE IS X'43'.
           02  DFHHLT                  PIC X  VALUE IS X'41'.
           02  DFH3270                 PIC X  VALUE IS X'C0'.
           02  DFHVAL                  PIC X  VALUE IS 'A'.
           02  DFHOUTLN                PIC X  VALUE IS 'B'.
           02  DFHBKTRN                PIC X  VALUE IS X'46'.
           02  DFHALL                  PIC X  VALUE IS X'00'.
           02  DFHERROR                PIC X  VALUE IS X'3F'.
           02  DFHDFT                  PIC X  VALUE IS X'FF'.
      *    COLORS
           02  DFHDFCOL                PIC X  VALUE IS X'00'.
           02  DFHBLUE                 PIC X  VALUE IS '1'.
           02  DFHRED                  PIC X  VALUE IS '2'.
           02  DFHPINK                 PIC X  VALUE IS '3'.
           02  DFHGREEN                PIC X  VALUE IS '4'.
           02  DFHTURQ                 PIC X  VALUE IS '5'.
           02  DFHYELLO                PIC X  VALUE IS '6'.
           02  DFHNEUTR                PIC X  VALUE IS '7'.
      *    PROGRAMMED SYMBOL SET AND HIGHLIGHTING
           02  DFHBASE                 PIC X  VALUE IS X'00'.
           02  DFHDFHI                 PIC X  VALUE IS X'00'.
           02  DFHBLINK                PIC X  VALUE IS '1'.
           02  DFHREVRS                PIC X  VALUE IS '2'.
           02  DFHUNDLN                PIC X  VALUE IS '4'.
      *    FIELD VALIDATION: MUST FILL, MUST ENTER, TRIGGER
           02  DFHMFIL                 PIC X  VALUE IS X'04'.
           02  DFHMENT                 PIC X  VALUE IS X'02'.
           02  DFHMFE                  PIC X  VALUE IS X'06'.
           02  DFHMT                   PIC X  VALUE IS X'01'.
           02  DFHMFT                  PIC X  VALUE IS X'05'.
           02  DFHMET                  PIC X  VALUE IS X'03'.
           02  DFHMFET                 PIC X  VALUE IS X'07'.
      *    FIELD OUTLINING
           02  DFHDFFR                 PIC X  VALUE IS X'00'.
           02  DFHUNDER                PIC X  VALUE IS X'01'.
           02  DFHRIGHT                PIC X  VALUE IS X'02'.
           02  DFHOVER                 PIC X  VALUE IS X'04'.
           02  DFHLEFT                 PIC X  VALUE IS X'08'.
           02  DFHBOX                  PIC X  VALUE IS X'0F'.
      *    SHIFT OUT AND SHIFT IN CONTROL, TRANSPARENCY
           02  DFHSOSI                 PIC X  VALUE IS X'01'.
           02  DFHTRANS                PIC X  VALUE IS '0'.
           02  DFHOPAQ                 PIC X  VALUE IS X'FF'.
