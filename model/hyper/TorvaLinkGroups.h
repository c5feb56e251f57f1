// CTorvaLinkGroups: the operations of the link matrix that need the
// workspace.
//
// A link-group file names, per line, a group and a model (fields separated
// by ";", no header): all models of one group may be linked against each
// other in both directions and each against itself; a model that no group
// names gets no flag. A model is named by the base name of its source file
// (the model file's name without its last two extensions), compared
// without regard to case; of two models with the same base name the later
// one is meant.
#pragma once

#include "base/StdPath.h"
#include "base/StdString.h"

#include <string>
#include <unordered_map>

class CTorvaHyperModel;
class CTorvaLinkMatrix;

class CTorvaLinkGroups
{
public:
    using CTitleIndex = std::unordered_map<std::string, int>;

    // N rows of N flags, all false, N being the workspace's model count.
    static void Init(CTorvaLinkMatrix& matrix, const CTorvaHyperModel& workspace);
    // Lower-cased source base name -> model id; a later model wins.
    static void BuildTitleIndex(const CTorvaHyperModel& workspace, CTitleIndex& index);
    // Init, then the groups of the file; "" on success, else the reading
    // error (every flag false then).
    static CStdString LoadGroups(CTorvaLinkMatrix& matrix, const CTorvaHyperModel& workspace, const CStdPath& file);
};
