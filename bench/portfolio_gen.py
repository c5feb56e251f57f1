#!/usr/bin/env python3
"""Writes a generated portfolio of real-shaped sources in the sample's layout.

Every unit u of the portfolio is one COBOL program with its own record
copybook, of one of three kinds taken in turn:
  - batch: sequential and indexed files, a CALL of a subprogram, arithmetic,
    EVALUATE, nested IF, PERFORM VARYING, STRING and INSPECT;
  - DB2 batch: a cursor, SELECT INTO, UPDATE and INSERT on tables of the DDL,
    with the DCLGEN member of its table and SQLCA;
  - CICS: SEND and RECEIVE of a map of its own BMS map set (symbolic map
    copybook beside it), READ of a file, LINK, RETURN, EXEC SQL.
Every program copies three of the shared copybooks (one of them with COPY
REPLACING, one nesting another COPY). Beside the programs: one DDL file per
eight units (one table per unit), one JCL job per four units (a step per
program, most through a cataloged procedure, one per sixteen units, and an
IKJEFT01 step for the DB2 programs), one BMS map set per CICS program.

The programs are about 450 lines each (the copybooks add about 120 lines
once expanded) and pass GnuCOBOL's syntax check with the EXEC blocks
stubbed as bench/cobc_syntax_check.py does.

Usage: portfolio_gen.py ROOT UNITS [--grammars DIR]
Writes ROOT/project.xml (the sample's project file, its "Grammars" option
pointing at DIR, by default this repository's grammars, and its "Builtin
Directory" at this repository's builtins, where the CICS copybooks are)
and the source folders below ROOT. Prints the number of COBOL lines
(programs and copybooks, with the builtin DFHEIBLC the CICS programs copy).
"""
import argparse
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)

COBOL_DIR = "1.1 - COBOL Programs"
COPY_DIR = "1.1.1 - COBOL Copybooks"
DB2_DIR = "1.1.2 - COBOL DB2 Copybooks"
BMSCPY_DIR = "1.1.3 - COBOL BMS Copybooks"
JCL_DIR = "1.3 - JCL Jobs"
PROC_DIR = "1.3.1 - JCL Procedures"
INCLUDE_DIR = "1.3.2 - JCL Includes"
MEMBER_DIR = "1.3.3 - JCL Members"
DDL_DIR = "1.4 - DDL"
BMS_DIR = "1.6 - BMS Sources"

SHARED_COPYBOOKS = 8
# The copybooks the program ships (CICS's DFHEIBLC among them).
BUILTINS = os.path.join(REPO, "production", "0.3 - Builtins")


class Cobol:
    """Fixed-format lines: area A from column 8, area B from column 12."""

    def __init__(self):
        self.lines = []

    def a(self, text):
        self.add("       " + text)

    def b(self, text, indent=0):
        self.add("           " + " " * indent + text)

    def comment(self, text):
        self.add("      * " + text)

    def add(self, line):
        if len(line) > 72:
            raise ValueError("line beyond column 72: " + line)
        self.lines.append(line)

    def text(self):
        return "\n".join(self.lines) + "\n"


def field(c, level, name, pic, value=None, indent=0):
    head = f"{level:02d}  {name}"
    clause = f"PIC {pic}" if pic else ""
    if value is not None:
        clause += f" VALUE {value}"
    c.b(f"{head:<28}{clause}.".rstrip(), indent) if level > 1 else c.a(f"{head:<32}{clause}.")


def shared_copybook(k):
    """Shared record COMMONk; COMMON0 nests COMMON1, COMMON2 takes REPLACING."""
    c = Cobol()
    c.comment(f"SHARED RECORD {k}: FIELDS MANY PROGRAMS OF THE PORTFOLIO READ.")
    prefix = ":TAG:" if k == 2 else f"CM{k}"
    c.a(f"01  {prefix}-AREA.")
    for i in range(14):
        pic = ["X(10)", "9(5)", "S9(7)V99 COMP-3", "X(30)", "S9(4) COMP"][i % 5]
        c.b(f"05  {prefix}-FIELD-{i:02d}".ljust(28) + f"PIC {pic}.")
    c.b(f"05  {prefix}-STATUS".ljust(28) + "PIC X.")
    c.b(f"88  {prefix}-ACTIVE".ljust(28) + "VALUE 'A'.", 4)
    c.b(f"88  {prefix}-CLOSED".ljust(28) + "VALUE 'C'.", 4)
    if k == 0:
        c.b("COPY COMMON1.")
    return c.text()


def record_copybook(u):
    c = Cobol()
    c.comment(f"RECORD OF UNIT {u}.")
    c.a(f"01  R{u}-RECORD.")
    c.b(f"05  R{u}-KEY".ljust(28) + "PIC X(10).")
    c.b(f"05  R{u}-NAME".ljust(28) + "PIC X(30).")
    c.b(f"05  R{u}-AMOUNT".ljust(28) + "PIC S9(9)V99 COMP-3.")
    c.b(f"05  R{u}-COUNT".ljust(28) + "PIC S9(7) COMP-3.")
    c.b(f"05  R{u}-CODE".ljust(28) + "PIC X(2).")
    c.b(f"88  R{u}-NEW".ljust(28) + "VALUE 'NW'.", 4)
    c.b(f"88  R{u}-OLD".ljust(28) + "VALUE 'OL'.", 4)
    c.b(f"05  R{u}-DATE".ljust(28) + "PIC 9(8).")
    c.b(f"05  R{u}-LINES OCCURS 5 TIMES.")
    c.b(f"10  R{u}-LINE-TEXT".ljust(28) + "PIC X(20).", 4)
    c.b(f"10  R{u}-LINE-SUM".ljust(28) + "PIC S9(7)V99 COMP-3.", 4)
    c.b(f"05  FILLER".ljust(28) + "PIC X(9).")
    return c.text()


def table_name(u):
    return f"PF.TAB{u:05d}"


def dclgen(u):
    c = Cobol()
    t = table_name(u)
    c.comment(f"DCLGEN TABLE({t})")
    c.b(f"EXEC SQL DECLARE {t} TABLE")
    c.b(f"( T_KEY                          CHAR(10) NOT NULL,")
    c.b(f"  T_NAME                         VARCHAR(30) NOT NULL,")
    c.b(f"  T_AMOUNT                       DECIMAL(11, 2) NOT NULL,")
    c.b(f"  T_DATE                         DATE")
    c.b(f") END-EXEC.")
    c.a(f"01  DCL{u}.")
    c.b(f"10  T{u}-KEY".ljust(28) + "PIC X(10).")
    c.b(f"10  T{u}-NAME.")
    c.b(f"49  T{u}-NAME-LEN".ljust(28) + "PIC S9(4) COMP.", 3)
    c.b(f"49  T{u}-NAME-TEXT".ljust(28) + "PIC X(30).", 3)
    c.b(f"10  T{u}-AMOUNT".ljust(28) + "PIC S9(9)V99 COMP-3.")
    c.b(f"10  T{u}-DATE".ljust(28) + "PIC X(10).")
    return c.text()


def ddl(units):
    out = [f"-- Tables of units {units[0]} to {units[-1]}."]
    for u in units:
        t = table_name(u)
        out.append(f"CREATE TABLE {t}\n"
                   f"      (T_KEY            CHAR(10)       NOT NULL,\n"
                   f"       T_NAME           VARCHAR(30)    NOT NULL,\n"
                   f"       T_AMOUNT         DECIMAL(11, 2) NOT NULL WITH DEFAULT,\n"
                   f"       T_DATE           DATE,\n"
                   f"       PRIMARY KEY (T_KEY))\n"
                   f"       IN PFDB.PFTS;\n")
        out.append(f"CREATE UNIQUE INDEX PF.XTAB{u:05d}\n"
                   f"       ON {t} (T_KEY ASC);\n")
    return "\n".join(out)


def bms(u):
    name = f"M{u:05d}"
    return (f"{name}S  DFHMSD TYPE=&SYSPARM,MODE=INOUT,LANG=COBOL,                   X\n"
            f"               STORAGE=AUTO,TIOAPFX=YES,CTRL=(FREEKB,FRSET)\n"
            f"{name}  DFHMDI SIZE=(24,80),LINE=1,COLUMN=1\n"
            f"         DFHMDF POS=(1,1),LENGTH=30,ATTRB=(ASKIP,BRT),                 X\n"
            f"               INITIAL='UNIT {u} INQUIRY'\n"
            f"KEYF     DFHMDF POS=(3,14),LENGTH=10,ATTRB=(UNPROT,IC,FSET)\n"
            f"NAMEF    DFHMDF POS=(5,14),LENGTH=30,ATTRB=(ASKIP,NORM)\n"
            f"MSG      DFHMDF POS=(23,1),LENGTH=79,ATTRB=(ASKIP,BRT)\n"
            f"         DFHMSD TYPE=FINAL\n"
            f"         END\n")


def symbolic_map(u):
    c = Cobol()
    name = f"M{u:05d}"
    c.comment(f"SYMBOLIC MAP OF MAP SET {name}S, MAP {name}")
    c.a(f"01  {name}I.")
    c.b("05  FILLER".ljust(28) + "PIC X(12).")
    for f, n in (("KEYF", 10), ("NAMEF", 30), ("MSG", 79)):
        c.b(f"05  {f}L".ljust(28) + "PIC S9(4) COMP.")
        c.b(f"05  {f}F".ljust(28) + "PIC X.")
        c.b(f"05  {f}I".ljust(28) + f"PIC X({n}).")
    c.a(f"01  {name}O REDEFINES {name}I.")
    c.b("05  FILLER".ljust(28) + "PIC X(12).")
    for f, n in (("KEYF", 10), ("NAMEF", 30), ("MSG", 79)):
        c.b("05  FILLER".ljust(28) + "PIC X(3).")
        c.b(f"05  {f}O".ljust(28) + f"PIC X({n}).")
    return c.text()


def plain_copybooks(u):
    """Two shared copybooks copied as they stand (COMMON0 brings COMMON1 with
    it, COMMON2 is only copied with REPLACING)."""
    plain = [0, 3, 4, 5, 6, 7]
    return plain[u % len(plain)], plain[(u + 2) % len(plain)]


def program_name(u):
    return f"P{u:05d}"


def data_division(c, u, kind):
    shared = plain_copybooks(u)
    if kind == 0:
        c.a("FILE SECTION.")
        c.a("FD  IN-FILE")
        c.b("RECORDING MODE IS F.")
        c.a("01  IN-LINE".ljust(32) + "PIC X(120).")
        c.a("FD  OUT-FILE")
        c.b("RECORDING MODE IS F.")
        c.a("01  OUT-LINE".ljust(32) + "PIC X(133).")
    c.a("WORKING-STORAGE SECTION.")
    c.a("01  WS-FLAGS.")
    c.b("05  WS-EOF".ljust(28) + "PIC X VALUE 'N'.")
    c.b("88  END-OF-INPUT".ljust(28) + "VALUE 'Y'.", 4)
    c.b("05  WS-STATUS".ljust(28) + "PIC X(2) VALUE SPACES.")
    c.b("05  WS-RESP".ljust(28) + "PIC S9(8) COMP VALUE 0.")
    c.a("01  WS-COUNTERS.")
    for i in range(8):
        c.b(f"05  WS-CNT-{i}".ljust(28) + "PIC S9(7) COMP-3 VALUE 0.")
    c.a("01  WS-WORK.")
    for i in range(10):
        pic = ["X(20)", "S9(9)V99 COMP-3", "9(4)", "X(40)", "S9(4) COMP"][i % 5]
        c.b(f"05  WS-W-{i}".ljust(28) + f"PIC {pic}.")
    c.a("01  WS-TABLE.")
    c.b("05  WS-ENTRY OCCURS 50 TIMES INDEXED BY WS-IX.")
    c.b("10  WS-E-KEY".ljust(28) + "PIC X(10).", 4)
    c.b("10  WS-E-SUM".ljust(28) + "PIC S9(9)V99 COMP-3.", 4)
    c.a("01  WS-REPORT.")
    c.b("05  WS-R-KEY".ljust(28) + "PIC X(10).")
    c.b("05  FILLER".ljust(28) + "PIC X(2) VALUE SPACES.")
    c.b("05  WS-R-NAME".ljust(28) + "PIC X(30).")
    c.b("05  WS-R-SUM".ljust(28) + "PIC -ZZZ,ZZZ,ZZ9.99.")
    c.b("05  FILLER".ljust(28) + "PIC X(76) VALUE SPACES.")
    c.b(f"COPY REC{u:05d}.")
    c.b(f"COPY COMMON{shared[0]}.")
    c.b(f"COPY COMMON{shared[1]}.")
    c.b(f"COPY COMMON2 REPLACING ==:TAG:== BY ==U{u}==.")
    if kind == 1 or kind == 2:
        c.b("EXEC SQL INCLUDE SQLCA END-EXEC.")
        c.b(f"EXEC SQL INCLUDE DCL{u:05d} END-EXEC.")
    if kind == 2:
        c.b(f"COPY M{u:05d}.")
    c.a("LINKAGE SECTION.")
    if kind == 2:
        c.a("01  DFHCOMMAREA".ljust(32) + "PIC X(100).")
    else:
        c.a("01  LK-PARM.")
        c.b("05  LK-LEN".ljust(28) + "PIC S9(4) COMP.")
        c.b("05  LK-TEXT".ljust(28) + "PIC X(100).")


def paragraph_compute(c, u, p):
    c.a(f"CALC-{p:02d}.")
    c.b(f"MOVE ZERO TO WS-CNT-{p % 8}")
    c.b(f"PERFORM VARYING WS-IX FROM 1 BY 1 UNTIL WS-IX > 50")
    c.b(f"IF WS-E-KEY (WS-IX) NOT = SPACES", 4)
    c.b(f"ADD WS-E-SUM (WS-IX) TO R{u}-AMOUNT", 8)
    c.b(f"ADD 1 TO WS-CNT-{p % 8}", 8)
    c.b(f"END-IF", 4)
    c.b(f"END-PERFORM")
    c.b(f"COMPUTE WS-W-1 ROUNDED = (R{u}-AMOUNT * {p + 3}) / 100")
    c.b(f"    + WS-CNT-{p % 8} - 1")
    c.b(f"IF WS-W-1 > 1000 AND R{u}-NEW")
    c.b(f"MOVE 'HIGH' TO WS-W-0", 4)
    c.b(f"ELSE")
    c.b(f"MOVE 'LOW' TO WS-W-0", 4)
    c.b(f"END-IF.")


def paragraph_evaluate(c, u, p):
    c.a(f"CHECK-{p:02d}.")
    c.b(f"EVALUATE TRUE")
    c.b(f"WHEN R{u}-NEW", 4)
    c.b(f"MOVE R{u}-KEY TO WS-R-KEY", 8)
    c.b(f"MOVE R{u}-NAME TO WS-R-NAME", 8)
    c.b(f"WHEN R{u}-OLD", 4)
    c.b(f"SUBTRACT 1 FROM WS-CNT-{p % 8}", 8)
    c.b(f"WHEN OTHER", 4)
    c.b(f"MOVE SPACES TO WS-R-NAME", 8)
    c.b(f"END-EVALUATE")
    c.b(f"STRING R{u}-KEY DELIMITED BY SPACE")
    c.b(f"'-' DELIMITED BY SIZE", 7)
    c.b(f"R{u}-CODE DELIMITED BY SIZE", 7)
    c.b(f"INTO WS-W-3")
    c.b(f"END-STRING")
    c.b(f"INSPECT WS-W-3 REPLACING ALL '-' BY '/'.")


def paragraph_move(c, u, p, shared):
    c.a(f"MOVE-{p:02d}.")
    c.b(f"MOVE CM{shared}-FIELD-{p % 14:02d} TO WS-W-{(p % 2) * 3}")
    c.b(f"MOVE U{u}-FIELD-{(p + 1) % 14:02d} TO WS-W-{(p % 2) * 3 + 3 if p % 2 == 0 else 0}")
    c.b(f"IF U{u}-ACTIVE")
    c.b(f"MOVE 'Y' TO WS-EOF", 4)
    c.b(f"END-IF")
    c.b(f"MOVE R{u}-LINE-SUM ({p % 5 + 1}) TO WS-R-SUM")
    c.b(f"MOVE R{u}-LINE-TEXT ({p % 5 + 1}) TO WS-W-0")
    c.b(f"ADD R{u}-COUNT TO WS-CNT-{(p + 1) % 8}")
    c.b(f"    ON SIZE ERROR MOVE ZERO TO WS-CNT-{(p + 1) % 8}")
    c.b(f"END-ADD.")


def batch_procedure(c, u):
    c.b("OPEN INPUT IN-FILE")
    c.b("OUTPUT OUT-FILE", 5)
    c.b("PERFORM READ-NEXT")
    c.b("PERFORM UNTIL END-OF-INPUT")
    c.b("PERFORM PROCESS-RECORD", 4)
    c.b("PERFORM READ-NEXT", 4)
    c.b("END-PERFORM")
    c.b("CLOSE IN-FILE OUT-FILE")
    c.b("GOBACK.")
    c.a("READ-NEXT.")
    c.b("READ IN-FILE INTO R%d-RECORD" % u)
    c.b("AT END SET END-OF-INPUT TO TRUE", 4)
    c.b("END-READ.")
    c.a("PROCESS-RECORD.")
    c.b("CALL '%s' USING R%d-RECORD WS-COUNTERS" % (program_name(u + 3), u))
    c.b("WRITE OUT-LINE FROM WS-REPORT.")


def db2_procedure(c, u):
    t = table_name(u)
    c.b("EXEC SQL")
    c.b(f"DECLARE C{u}_CSR CURSOR WITH HOLD FOR", 4)
    c.b(f"SELECT T_KEY, T_NAME, T_AMOUNT", 4)
    c.b(f"FROM {t}", 6)
    c.b(f"WHERE T_AMOUNT > :R{u}-AMOUNT", 5)
    c.b(f"ORDER BY T_KEY", 5)
    c.b("END-EXEC")
    c.b(f"EXEC SQL OPEN C{u}_CSR END-EXEC")
    c.b("PERFORM FETCH-ROW")
    c.b("PERFORM UNTIL SQLCODE NOT = 0")
    c.b(f"ADD T{u}-AMOUNT TO R{u}-AMOUNT", 4)
    c.b("PERFORM FETCH-ROW", 4)
    c.b("END-PERFORM")
    c.b(f"EXEC SQL CLOSE C{u}_CSR END-EXEC")
    c.b("EXEC SQL")
    c.b(f"UPDATE {t}", 4)
    c.b(f"SET T_AMOUNT = :R{u}-AMOUNT", 5)
    c.b(f"WHERE T_KEY = :R{u}-KEY", 3)
    c.b("END-EXEC")
    c.b("GOBACK.")
    c.a("FETCH-ROW.")
    c.b("EXEC SQL")
    c.b(f"FETCH C{u}_CSR", 4)
    c.b(f"INTO :T{u}-KEY, :T{u}-NAME, :T{u}-AMOUNT", 5)
    c.b("END-EXEC.")


def cics_procedure(c, u):
    m = f"M{u:05d}"
    c.b("IF EIBCALEN = 0")
    c.b(f"MOVE LOW-VALUES TO {m}O", 4)
    c.b(f"EXEC CICS SEND MAP('{m}') MAPSET('{m}S')", 4)
    c.b("ERASE", 14)
    c.b("END-EXEC", 4)
    c.b("ELSE")
    c.b(f"EXEC CICS RECEIVE MAP('{m}') MAPSET('{m}S')", 4)
    c.b(f"INTO({m}I)", 14)
    c.b("RESP(WS-RESP)", 14)
    c.b("END-EXEC", 4)
    c.b(f"MOVE KEYFI TO T{u}-KEY", 4)
    c.b("EXEC SQL", 4)
    c.b("SELECT T_NAME, T_AMOUNT", 8)
    c.b(f"INTO :T{u}-NAME, :T{u}-AMOUNT", 10)
    c.b(f"FROM {table_name(u)}", 10)
    c.b(f"WHERE T_KEY = :T{u}-KEY", 9)
    c.b("END-EXEC", 4)
    c.b(f"EXEC CICS READ FILE('F{u:05d}') INTO(R{u}-RECORD)", 4)
    c.b(f"RIDFLD(T{u}-KEY) RESP(WS-RESP)", 14)
    c.b("END-EXEC", 4)
    c.b(f"MOVE T{u}-NAME-TEXT TO NAMEFO", 4)
    c.b(f"EXEC CICS SEND MAP('{m}') MAPSET('{m}S')", 4)
    c.b(f"FROM({m}O) DATAONLY", 14)
    c.b("END-EXEC", 4)
    c.b("END-IF")
    c.b(f"EXEC CICS RETURN TRANSID('T{u % 1000:03d}')")
    c.b("COMMAREA(WS-FLAGS)", 10)
    c.b("END-EXEC.")


def program(u, paragraphs):
    kind = u % 3
    c = Cobol()
    c.a("IDENTIFICATION DIVISION.")
    c.a(f"PROGRAM-ID. {program_name(u)}.")
    c.comment("-" * 60)
    c.comment(f"UNIT {u} OF THE GENERATED PORTFOLIO: "
              + ["BATCH FILE PROGRAM.", "DB2 BATCH PROGRAM.", "CICS PROGRAM."][kind])
    c.comment("-" * 60)
    if kind == 0:
        c.a("ENVIRONMENT DIVISION.")
        c.a("INPUT-OUTPUT SECTION.")
        c.a("FILE-CONTROL.")
        c.b("SELECT IN-FILE ASSIGN TO INFILE")
        c.b("FILE STATUS IS WS-STATUS.", 4)
        c.b("SELECT OUT-FILE ASSIGN TO OUTFILE.")
    c.a("DATA DIVISION.")
    data_division(c, u, kind)
    c.a("PROCEDURE DIVISION." if kind == 2 else "PROCEDURE DIVISION USING LK-PARM.")
    c.a("MAIN-LOGIC.")
    for p in range(paragraphs):
        c.b(f"PERFORM CALC-{p:02d} THRU MOVE-{p:02d}")
    [batch_procedure, db2_procedure, cics_procedure][kind](c, u)
    shared = plain_copybooks(u)[0]
    for p in range(paragraphs):
        paragraph_compute(c, u, p)
        paragraph_evaluate(c, u, p)
        paragraph_move(c, u, p, shared)
    return c.text()


def jcl_job(units, proc):
    name = f"J{units[0]:05d}"
    out = [f"//{name}  JOB (PF,{units[0] % 10000}),'UNITS {units[0]}-{units[-1]}',CLASS=A,",
           "//             MSGCLASS=X,NOTIFY=&SYSUID",
           f"//         JCLLIB ORDER=(PF.PROD.PROCLIB)"]
    for u in units:
        step = f"S{u:05d}"
        if u % 3 == 1:
            out += [f"//{step}  EXEC PGM=IKJEFT01,DYNAMNBR=20",
                    "//SYSTSPRT DD SYSOUT=*",
                    "//SYSTSIN  DD *",
                    " DSN SYSTEM(DB2P)",
                    f" RUN PROGRAM({program_name(u)}) PLAN(PFPLAN)",
                    " END",
                    "/*"]
        elif u % 2 == 0:
            out += [f"//{step}  EXEC {proc},PGMNAME={program_name(u)},",
                    f"//             INDSN='PF.UNIT{u:05d}.INPUT'"]
        else:
            out += [f"//{step}  EXEC PGM={program_name(u)},REGION=0M,PARM='RUN'",
                    f"//INFILE   DD DSN=PF.UNIT{u:05d}.INPUT,DISP=SHR",
                    f"//OUTFILE  DD DSN=PF.UNIT{u:05d}.REPORT(+1),",
                    "//            DISP=(NEW,CATLG,DELETE),SPACE=(CYL,(1,1)),",
                    "//            DCB=(RECFM=FB,LRECL=133,BLKSIZE=0)",
                    "//SYSOUT   DD SYSOUT=*"]
    return "\n".join(out) + "\n"


def jcl_proc(name):
    return "\n".join([
        f"//{name} PROC PGMNAME=IEFBR14,INDSN=NULLFILE",
        "//*------------------------------------------------------------------",
        "//* RUNS ONE BATCH PROGRAM OF THE PORTFOLIO ON ITS INPUT.",
        "//*------------------------------------------------------------------",
        "//RUN      EXEC PGM=&PGMNAME,REGION=0M",
        "//INFILE   DD DSN=&INDSN,DISP=SHR",
        "//OUTFILE  DD SYSOUT=*",
        "//SYSOUT   DD SYSOUT=*",
        "//         PEND",
    ]) + "\n"


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="cp1252", newline="\n") as fh:
        fh.write(text)
    return text.count("\n")


def project_file(root, grammars):
    with open(os.path.join(REPO, "samples", "portfolio", "project.xml"), encoding="utf-8") as fh:
        text = fh.read()
    production = os.path.join(REPO, "production")
    # The grammars, the query script, the built-in copybooks and the
    # conversion's configuration tables, relative to the portfolio as the
    # sample's are to it.
    for option, path, is_dir in (("Grammars", grammars, True),
                                 ("Queries", os.path.join(production, "0.2 - Queries", "Torva.sql"), False),
                                 ("Builtin Directory", os.path.join(production, "0.3 - Builtins"), True),
                                 ("Configuration Tables", os.path.join(production, "0.5 - Configuration Tables"),
                                  True)):
        rel = os.path.relpath(path, root).replace("/", "\\").rstrip("\\") + ("\\" if is_dir else "")
        text, n = re.subn(r'(<option name="%s" [^>]*value=")[^"]*(")' % re.escape(option),
                          lambda m: m.group(1) + rel + m.group(2), text)
        if n != 1:
            raise SystemExit("the sample project file has no %s option" % option)
    write(os.path.join(root, "project.xml"), text)


def generate(root, units, grammars, paragraphs=9):
    # Every input folder of the project exists, also where no unit fills it.
    for folder in (COBOL_DIR, COPY_DIR, DB2_DIR, BMSCPY_DIR, JCL_DIR, PROC_DIR, INCLUDE_DIR, MEMBER_DIR,
                   DDL_DIR, BMS_DIR):
        os.makedirs(os.path.join(root, folder), exist_ok=True)
    lines = 0
    for k in range(SHARED_COPYBOOKS):
        lines += write(os.path.join(root, COPY_DIR, f"COMMON{k}.cpy"), shared_copybook(k))
    with open(os.path.join(REPO, "production", "0.3 - Builtins", "CICS", "DFHEIBLC.cpy"), encoding="cp1252") as fh:
        lines += write(os.path.join(root, COPY_DIR, "DFHEIBLC.cpy"), fh.read())
    procs = []
    for u in range(units):
        folder = f"F{u // 256:03d}"
        lines += write(os.path.join(root, COBOL_DIR, folder, program_name(u) + ".cbl"), program(u, paragraphs))
        lines += write(os.path.join(root, COPY_DIR, folder, f"REC{u:05d}.cpy"), record_copybook(u))
        if u % 3 != 0:
            lines += write(os.path.join(root, DB2_DIR, f"DCL{u:05d}.cpy"), dclgen(u))
        if u % 3 == 2:
            lines += write(os.path.join(root, BMSCPY_DIR, f"M{u:05d}.cpy"), symbolic_map(u))
            write(os.path.join(root, BMS_DIR, f"M{u:05d}S.bms"), bms(u))
        if u % 16 == 0:
            procs.append(f"PFPROC{u // 16:02d}"[:8])
            write(os.path.join(root, PROC_DIR, procs[-1] + ".prc"), jcl_proc(procs[-1]))
        if u % 8 == 0:
            write(os.path.join(root, DDL_DIR, f"PF{u // 8:04d}.sql"), ddl(list(range(u, min(u + 8, units)))))
        if u % 4 == 0:
            job_units = list(range(u, min(u + 4, units)))
            write(os.path.join(root, JCL_DIR, f"J{u:05d}.jcl"), jcl_job(job_units, procs[-1]))
    project_file(root, grammars)
    return lines


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("root")
    ap.add_argument("units", type=int)
    ap.add_argument("--grammars", default=os.path.join(REPO, "production", "0.1 - Grammars"))
    args = ap.parse_args(argv)
    print(generate(os.path.abspath(args.root), args.units, os.path.abspath(args.grammars)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
