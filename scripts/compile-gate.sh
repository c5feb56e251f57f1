#!/usr/bin/env bash
# The compile gate: converts a portfolio as a user runs it and compiles every
# produced Java file with javac (--release 17, -proc:none) against a stub of
# the runtime library, generated (javastub) from the list of runtime names
# the conversion rules write, languages/java/JavaRuntime.def. What it checks
# is that the produced code is Java whose every name resolves: its own
# classes, fields, methods, imports and access, and the runtime's names and
# signatures as the list gives them. What the runtime does is not checked.
#
# Usage: compile-gate.sh [--bin PATH] [--stub-tool PATH] [--work DIR]
#                        [--known FILE] [--require KINDS] [--corpus DIR]...
#   without --corpus the bundled sample portfolio (what the test suite runs);
#   --corpus DIR   a portfolio fetched locally (a public test suite, an
#                  application's sources), given as one or more folders,
#                  each read with its sub-folders: the gate lays its sources
#                  out as the run expects them, in a portfolio with a project
#                  file of its own in the work folder (never in the
#                  repository), and converts it without the database jobs.
#                  A source's kind comes from its extension and what it
#                  holds: COBOL programs (*.cbl, *.cob with a PROGRAM-ID),
#                  copybooks (*.cpy, *.copy, *.dcl and COBOL sources
#                  without one) and among them DCLGEN members (a DECLARE
#                  ... TABLE), JCL (*.jcl, *.prc, *.proc, or a file whose
#                  first line is a statement) as jobs (a JOB statement
#                  first), procedures (PROC or EXEC first, SET and
#                  INCLUDE statements before them passed over) or includes
#                  (any other statement first), JCL members (*.txt), DDL (*.sql,
#                  *.ddl) and BMS maps (*.bms). Any other file, and a second
#                  file of a name already laid out, is left out and named;
#   --require KINDS  kinds of produced class (programs, copybooks,
#                  interfaces, entities, jobs, procedures, maps, separated by
#                  commas) of which at least one must compile; with --corpus
#                  the gate requires those its sources give (programs; jobs,
#                  procedures and maps when it has such sources; entities
#                  when a program copies a DCLGEN member);
#   --known FILE   produced files (relative to "4 - Java Sources") still known
#                  not to compile; the gate fails on any other file that fails
#                  and on a listed file that compiles;
#   --bin, --stub-tool  the program and the stub generator (default: the
#                  release build's);
#   --work DIR     scratch folder, emptied first (default build/compile-gate).
# The generated stub is a build product in the work folder: never commit it.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BIN="$ROOT/build/release/app/VelderMigrix"
STUB_TOOL="$ROOT/build/release/tools/javastub"
WORK="$ROOT/build/compile-gate"
KNOWN=""
REQUIRE=""
CORPORA=()
while (($#)); do
  case "$1" in
    --bin) BIN="$2"; shift 2 ;;
    --stub-tool) STUB_TOOL="$2"; shift 2 ;;
    --work) WORK="$2"; shift 2 ;;
    --known) KNOWN="$2"; shift 2 ;;
    --require) REQUIRE="$2"; shift 2 ;;
    --corpus)
      [ -d "$2" ] || { echo "compile-gate.sh: --corpus $2 is no folder" >&2; exit 2; }
      CORPORA+=("$(cd "$2" && pwd)"); shift 2 ;;
    *) echo "compile-gate.sh: unknown argument '$1' (see the head of the script)" >&2; exit 2 ;;
  esac
done
for kind in ${REQUIRE//,/ }; do
  case "$kind" in
    programs|copybooks|interfaces|entities|jobs|procedures|maps) ;;
    *) echo "compile-gate.sh: --require: unknown kind '$kind' (see the head of the script)" >&2; exit 2 ;;
  esac
done
for tool in "$BIN" "$STUB_TOOL"; do
  [ -x "$tool" ] || { echo "compile-gate.sh: $tool is not built (scripts/build.sh release VelderMigrix javastub grammars)" >&2; exit 2; }
done
command -v java >/dev/null || { echo "compile-gate.sh: java is needed (scripts/setup.sh installs openjdk-17-jdk-headless)" >&2; exit 2; }

rm -rf "$WORK"
mkdir -p "$WORK"
PORTFOLIO="$WORK/portfolio"

# The NIST suite leaves some values to the implementor: a word XXXXXnnn
# stands alone on a line where the suite's own harness puts a value of the
# site's before compiling (a queue name, a password, a record count). The
# gate puts values of its own there, in the copies of the sources only, for
# the placeholders below that stand where a literal stands (VALUE, MOVE,
# IF, DIVIDE, WITH KEY). Any other line is left as it is, and every other
# placeholder stands for a name (a computer, a file's assignment, a switch)
# and reads as one. Each value fits the item it is given to.
PLACEHOLDER_VALUES=(
  030 '"QUEUE-1"' 031 '"PASSIN1"' 032 '"DEST-1"' 033 '"PASSOUT1"' 034 '"QUEUE-2"'
  035 '"DEST-2"' 036 '"PASSIN2"' 037 '"PASSOUT2"' 038 '"QUEUE-1 SUB-1"' 039 '"QUEUE-1 SUB-1 SUB-2"'
  040 '"QUEUE-1 SUB-2"' 041 '"QUEUE-2"' 042 '"TERM-1"' 043 '"TERM-2"'
  063 '"ABCDEFGHIJKLMNOPQRSTUVWXYZ"' 064 '"ABCDEFGHIJKLMNOPQRSTUVWXYZ"'
  065 '50' 081 '"{}[]~^@#"'
)
fill_placeholders() {
  local table="" i folder file
  for ((i = 0; i < ${#PLACEHOLDER_VALUES[@]}; i += 2)); do
    table+="XXXXX${PLACEHOLDER_VALUES[i]}"$'\t'"${PLACEHOLDER_VALUES[i + 1]}"$'\n'
  done
  for folder in "$@"; do
    for file in "$folder"/*; do
      [ -f "$file" ] || continue
      grep -q 'XXXXX0' "$file" || continue
      # Columns 8-72 of a code line that hold the placeholder alone (with the
      # period that may end the sentence) are the value, the rest unchanged.
      awk -v table="$table" '
        BEGIN { n = split(table, rows, "\n"); for (i = 1; i <= n; i++) if (split(rows[i], f, "\t") == 2) value[f[1]] = f[2] }
        {
          line = $0; cr = ""
          if (sub(/\r$/, "", line)) cr = "\r"
          area = substr(line, 8, 65)
          if (substr(line, 7, 1) == " " && match(area, /^ +XXXXX[0-9][0-9][0-9]\.? *$/)) {
            word = area; sub(/^ +/, "", word); dot = (word ~ /\./) ? "." : ""; sub(/[. ]+$/, "", word)
            if (word in value) {
              text = sprintf("    %s%s", value[word], dot)
              line = substr(line, 1, 7) sprintf("%-65s", text) substr(line, 73)
            }
          }
          printf "%s%s\n", line, cr
        }' "$file" >"$file.tmp" && mv "$file.tmp" "$file"
    done
  done
}

# An installation's JCL leaves the site's values to its own tailoring step,
# as a name in angle brackets where a name or qualifier stands
# (DSN=<USRHLQ>.GENAPP.KSDSCUST, //<CMASAPPL> JOB): the gate puts the name
# itself there, in the copies of the sources only (DSN=USRHLQ.GENAPP...).
fill_jcl_placeholders() {
  local folder file
  for folder in "$@"; do
    for file in "$folder"/*; do
      [ -f "$file" ] || continue
      grep -qE '<[A-Za-z][A-Za-z0-9#@$]{0,7}>' "$file" || continue
      sed -E 's/<([A-Za-z][A-Za-z0-9#@$]{0,7})>/\1/g' "$file" >"$file.tmp" && mv "$file.tmp" "$file"
    done
  done
}

# A project option's value, set in the project file (the option's line is
# matched by its name).
set_option() {
  local file="$1" name="$2" value="$3"
  expr="s|\(<option name=\"$name\" [^>]*value=\"\)[^\"]*\"|\1$value\"|"
  sed -i "$expr" "$file"
}

# A folder of the repository's production environment as the project file
# writes it: relative to the portfolio, with backslashes.
production_path() {
  local rel
  rel="$(realpath --relative-to="$PORTFOLIO" "$ROOT/production/$1")"
  printf '%s' "${rel//\//\\\\}"
}

# The folder of the portfolio that each kind of source goes to, as the
# sample's project file names them.
declare -A FOLDER=(
  [program]="1.1 - COBOL Programs" [copybook]="1.1.1 - COBOL Copybooks" [dclgen]="1.1.2 - COBOL DB2 Copybooks"
  [job]="1.3 - JCL Jobs" [procedure]="1.3.1 - JCL Procedures" [include]="1.3.2 - JCL Includes"
  [member]="1.3.3 - JCL Members" [ddl]="1.4 - DDL" [bms]="1.6 - BMS Sources"
)
KINDS=(program copybook dclgen job procedure include member ddl bms)

# The kind of a source of the corpus (a key of FOLDER); empty for a file the
# run does not read.
source_kind() {
  local file="$1" name ext
  name="${file##*/}"
  ext=""
  if [[ "$name" == *.* ]]; then ext="${name##*.}"; ext="${ext,,}"; fi
  case "$ext" in
    cbl|cob|cobol)
      if grep -qi 'PROGRAM-ID' "$file"; then echo program; else copybook_kind "$file"; fi ;;
    cpy|copy|dcl) copybook_kind "$file" ;;
    jcl|prc|proc) jcl_kind "$file" ;;
    txt) echo member ;;
    sql|ddl) echo ddl ;;
    bms) echo bms ;;
    "") jcl_kind "$file" ;;
  esac
}

copybook_kind() {
  if grep -qiE 'DECLARE[[:space:]]+[^[:space:]]+[[:space:]]+TABLE' "$1"; then echo dclgen; else echo copybook; fi
}

# The operation that tells a JCL member's kind (JOB, PROC, EXEC, SET ...):
# that of its first statement other than SET and INCLUDE (a procedure
# without its PROC statement may set symbols and include members before its
# first step), else that of its first statement; empty when its first line
# that is no comment is no statement. The operation is the word after the
# name field, which "//NAME OP" and "// OP" (no name) both split into
# second place.
jcl_kind_operation() {
  awk '
    /^\/\/\*/ || /^[[:space:]]*$/ { next }
    /^\/\// {
      sub(/\r$/, ""); split(substr($0, 3), f, /[[:space:]]+/); op = toupper(f[2])
      if (first == "") first = op
      if (op != "SET" && op != "INCLUDE") { print op; found = 1; exit }
      next
    }
    { exit }
    END { if (!found) print first }' "$1"
}

jcl_kind() {
  case "$(jcl_kind_operation "$1")" in
    JOB) echo job ;;
    PROC|EXEC) echo procedure ;;
    "") ;;
    *) echo include ;;
  esac
}

# A DCLGEN member that a program or copybook of the portfolio copies or
# includes (EXEC SQL INCLUDE): its entity class is produced.
dclgen_is_used() {
  local title="$1"
  grep -rqiE "(COPY|INCLUDE)[[:space:]]+${title}([[:space:].]|$)" \
    "$PORTFOLIO/${FOLDER[program]}" "$PORTFOLIO/${FOLDER[copybook]}" 2>/dev/null
}

if [ ${#CORPORA[@]} -eq 0 ]; then
  # The sample's sources and project file, without the outputs of a run in it.
  mkdir -p "$PORTFOLIO"
  (cd "$ROOT/samples/portfolio" && find . -maxdepth 1 -mindepth 1 \( -name '1.*' -o -name '*.txt' -o -name '*.xml' \) \
    -exec cp -r {} "$PORTFOLIO/" \;)
  mkdir -p "$WORK/samples"
  mv "$PORTFOLIO" "$WORK/samples/portfolio"
  PORTFOLIO="$WORK/samples/portfolio"
  # The project's relative paths to ../../production/ point into the repository.
  ln -s "$ROOT/production" "$WORK/production"
else
  declare -A COUNT=() FROM=()
  LEFT_OUT=()
  for kind in "${KINDS[@]}"; do
    mkdir -p "$PORTFOLIO/${FOLDER[$kind]}"
    COUNT[$kind]=0
  done
  for corpus in "${CORPORA[@]}"; do
    while IFS= read -r -d '' file; do
      kind="$(source_kind "$file")"
      name="${file##*/}"
      if [ -z "$kind" ]; then
        LEFT_OUT+=("$file (not a source the run reads)")
      elif [ -n "${FROM[${name,,}]:-}" ]; then
        LEFT_OUT+=("$file (a file of that name is laid out already: ${FROM[${name,,}]})")
      else
        cp "$file" "$PORTFOLIO/${FOLDER[$kind]}/$name"
        FROM[${name,,}]="$file"
        COUNT[$kind]=$((COUNT[$kind] + 1))
      fi
    done < <(find "$corpus" -type f ! -path '*/.*' -print0 | sort -z)
  done
  fill_placeholders "$PORTFOLIO/${FOLDER[program]}" "$PORTFOLIO/${FOLDER[copybook]}"
  fill_jcl_placeholders "$PORTFOLIO/${FOLDER[job]}" "$PORTFOLIO/${FOLDER[procedure]}" "$PORTFOLIO/${FOLDER[include]}"
  echo "compile gate: laid out ${COUNT[program]} programs, ${COUNT[copybook]} copybooks, ${COUNT[dclgen]} DCLGEN" \
    "members, ${COUNT[job]} jobs, ${COUNT[procedure]} procedures, ${COUNT[include]} includes, ${COUNT[member]}" \
    "JCL members, ${COUNT[ddl]} DDL files, ${COUNT[bms]} BMS map sets; left out ${#LEFT_OUT[@]} files"
  for file in "${LEFT_OUT[@]}"; do echo "  left out: $file"; done
  # What the sources give must compile: a class of each kind.
  if [ -z "$REQUIRE" ]; then
    required=()
    [ "${COUNT[program]}" -gt 0 ] && required+=(programs)
    [ "${COUNT[job]}" -gt 0 ] && required+=(jobs)
    [ "${COUNT[procedure]}" -gt 0 ] && required+=(procedures)
    [ "${COUNT[bms]}" -gt 0 ] && required+=(maps)
    for file in "$PORTFOLIO/${FOLDER[dclgen]}"/*; do
      [ -f "$file" ] || continue
      title="${file##*/}"
      if dclgen_is_used "${title%.*}"; then required+=(entities); break; fi
    done
    REQUIRE="$(IFS=,; echo "${required[*]}")"
  fi
  cp "$ROOT/samples/portfolio/project.xml" "$PORTFOLIO/project.xml"
  set_option "$PORTFOLIO/project.xml" "Grammars" "$(production_path "0.1 - Grammars")\\\\"
  set_option "$PORTFOLIO/project.xml" "Queries" "$(production_path "0.2 - Queries/Torva.sql")"
  set_option "$PORTFOLIO/project.xml" "Builtin Directory" "$(production_path "0.3 - Builtins")\\\\"
  set_option "$PORTFOLIO/project.xml" "Configuration Tables" "$(production_path "0.5 - Configuration Tables")\\\\"
  for job in Dump Upload Enhance; do
    sed -i "s|<option name=\"$job\" type=\"boolean\" value=\"true\"/>|<option name=\"$job\" type=\"boolean\" value=\"false\"/>|" \
      "$PORTFOLIO/project.xml"
  done
fi

# The run's own exit code is not the gate's: a portfolio with programs that
# do not parse still has files to compile. The log stays in the work folder.
rc=0
XDG_CONFIG_HOME="$WORK/config" "$BIN" "$PORTFOLIO/project.xml" >"$WORK/run.log" 2>&1 || rc=$?
echo "compile gate: the run ended with exit code $rc (log: $WORK/run.log)"
SOURCES="$PORTFOLIO/4 - Java Sources"
"$STUB_TOOL" "$WORK/stub"
ARGS=(--stub "$WORK/stub" --sources "$SOURCES" --work "$WORK/javac")
if [ -n "$KNOWN" ]; then ARGS+=(--known "$KNOWN"); fi
if [ -n "$REQUIRE" ]; then ARGS+=(--require "$REQUIRE"); fi
java "$ROOT/tools/CompileGate.java" "${ARGS[@]}"
