// Checks on the relative paths that model, include and produced files are
// stored under.
#pragma once

#include "base/StdPath.h"

// A relative path that stays below its base folder: no drive, no root, no
// ".." step that climbs above the start, and a file name that is neither
// empty nor "..".
bool TorvaStaysInside(const CStdPath& relative);
