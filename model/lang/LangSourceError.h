// Errors at a place of the sources: where an offset of an expanded text
// comes from, and an error of a model's object reported there.
#pragma once

#include "base/StdString.h"

#include <string>

class CQuarnIndexMap;
class CTorvaModel;

// The file and the 1-based line and column of an offset of text: with a
// map, those of the source the character came from (the map's files taken
// relative to its base directory); without one, or for text the
// preprocessor inserted, those in text itself, the file named by name.
void LocateTextOffset(const std::string& name, const CStdString& text, int offset, const CQuarnIndexMap* pMap,
                      std::string& file, int& line, int& column);

// Adds the error "FILE:LINE:COLUMN: text" to the current run-time store at
// the place in the sources the model's object came from (through the
// model's index map when it has one, else in the model's own text). The
// same error of the same source is added once in a run, however often the
// model is sized or laid out again.
void ReportSourceError(const CTorvaModel& model, int object, const CStdString& text);
