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
// from when both hold the same program. The objects of the include nodes
// given as written in place (the producer wrote their text where they are
// copied, CCobolProducer::GetNodesWrittenInPlace) are named by the file of
// the nearest node above them that is not, as the produced text has them.
#pragma once

#include "base/StdString.h"

#include <set>

class CTorvaModel;

CStdString CobolShapeDump(const CTorvaModel& model, const std::set<int>& writtenInPlace = {});

// What the source text of a model says where a model may say otherwise,
// one line each, in the order of the model: every literal that a value
// stands for, as written (its delimiters made alike), and the words of
// every ORGANIZATION clause; then every COPY statement kept in the text (its
// copybook was not found), "kept " and the statement in one line with each
// run of blanks and line ends one blank, and on the next line where it
// stands: "  in N symbol after K symbol between W1 W2 [file]", the innermost
// object whose text holds it (N-th in pre-order), how many of that object's
// sub-objects end before it and the symbol of the last of them, the tokens
// before and after it when they are words that open or close a block (ELSE,
// THEN, WHEN, OTHER, END, DECLARATIVES, END-...; "-" for any other), and the
// file that holds it when that is not the source (the include nodes written
// in place taken as their includer's, as for the shape). Two models whose
// shapes are alike because both changed the same thing (a literal
// upper-cased, LINE SEQUENTIAL taken for SEQUENTIAL, a COPY moved to the
// next paragraph) differ here when one of them was read from the text the
// other was produced from.
CStdString CobolSourceFacts(const CTorvaModel& model, const std::set<int>& writtenInPlace = {});
