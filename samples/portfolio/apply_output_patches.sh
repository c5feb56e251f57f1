#!/bin/sh
# The sample's patch command. "Patch Java" runs it after "Produce Java", in
# the production environment (this folder), as the option "Converter output
# patch Command" names it. A project's own script fixes the produced Java
# there (with sed, patch or a tool of its own; a failure ends the run with
# exit code 1); the sample needs no fix and only says what a script finds.
set -eu
java="4 - Java Sources"
if [ -d "$java" ]; then
  count=$(find "$java" -type f -name '*.java' | wc -l | tr -d ' ')
  echo "apply_output_patches.sh: no patches for the sample; $count Java files in '$java' stay as produced."
else
  echo "apply_output_patches.sh: no folder '$java' to patch."
fi
