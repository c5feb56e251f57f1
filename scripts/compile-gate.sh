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
#                        [--known FILE] [--corpus DIR]
#   without --corpus the bundled sample portfolio (what the test suite runs);
#   --corpus DIR   a folder of COBOL programs (*.cbl) and copybooks (*.cpy),
#                  such as a public test suite fetched locally: the gate lays
#                  it out as a portfolio with a project file of its own in the
#                  work folder (never in the repository) and converts it
#                  without the database jobs;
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
CORPUS=""
while (($#)); do
  case "$1" in
    --bin) BIN="$2"; shift 2 ;;
    --stub-tool) STUB_TOOL="$2"; shift 2 ;;
    --work) WORK="$2"; shift 2 ;;
    --known) KNOWN="$2"; shift 2 ;;
    --corpus) CORPUS="$(cd "$2" && pwd)"; shift 2 ;;
    *) echo "compile-gate.sh: unknown argument '$1' (see the head of the script)" >&2; exit 2 ;;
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

if [ -z "$CORPUS" ]; then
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
  mkdir -p "$PORTFOLIO/1.1 - COBOL Programs" "$PORTFOLIO/1.1.1 - COBOL Copybooks"
  find "$CORPUS" -maxdepth 1 -type f \( -iname '*.cbl' -o -iname '*.cob' \) -exec cp {} "$PORTFOLIO/1.1 - COBOL Programs/" \;
  find "$CORPUS" -maxdepth 1 -type f -iname '*.cpy' -exec cp {} "$PORTFOLIO/1.1.1 - COBOL Copybooks/" \;
  fill_placeholders "$PORTFOLIO/1.1 - COBOL Programs" "$PORTFOLIO/1.1.1 - COBOL Copybooks"
  for folder in "1.1.2 - COBOL DB2 Copybooks" "1.1.3 - COBOL BMS Copybooks" "1.3 - JCL Jobs" "1.3.1 - JCL Procedures" \
                "1.3.2 - JCL Includes" "1.3.3 - JCL Members" "1.4 - DDL" "1.6 - BMS Sources"; do
    mkdir -p "$PORTFOLIO/$folder"
  done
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
java "$ROOT/tools/CompileGate.java" "${ARGS[@]}"
