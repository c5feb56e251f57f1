// CobolShapeDump: the shape of a COBOL model as text, for comparing two
// models of the same program.
//
// One line per object in pre-order: the depth in blanks, the object's
// notation (declaration, reference and value marks, symbol and value), the
// file name of its include node when that is not the source itself, and
// "-> n" for a link to the object that stands n-th in pre-order (an object
// outside the model's tree, or a link into another model, gives "-> ?").
// Object ids, token positions and the comment view are left out, so a model
// parsed from a produced text dumps the same as the model it was produced
// from when both hold the same program.
#pragma once

#include "base/StdString.h"

class CTorvaModel;

CStdString CobolShapeDump(const CTorvaModel& model);
