// The fuzz entry of the COBOL preprocessor: one input is a program and the
// copybooks it may copy, in one text. The parts are cut at every line
// "*>>FILE" (the line break before it belongs to neither part): the first
// part is the program PROG.cbl, the next ones the copybooks A.cpy, B.cpy,
// C.cpy and D.cpy of the include folder, in that order (more parts are
// ignored). Any bytes may stand in a part: NULs and other control bytes,
// copybooks that copy each other or themselves, unbalanced pseudo-text.
//
// The preprocessor runs with small limits, so that an input that nests or
// multiplies its copybooks stops early instead of taking the fuzzer's
// memory. Properties: a program that was given up leaves no file and names
// an error; one that is not written says why; any other leaves the expanded
// text and a sound index map whose text is that text, within the limits; a
// success reports nothing.
//
// The libFuzzer target fuzz/CobolPreprocessorFuzz.cpp runs the entry; its
// seeds are the texts in fuzz/seeds/CobolPreprocessorFuzz/, which the unit
// tests also run, with cuts and mutations, in every build.
#pragma once

#include <cstddef>
#include <cstdint>

namespace FuzzCobolPreprocessor {

// The line that separates the parts of an input.
constexpr const char* kSeparator = "\n*>>FILE\n";

// Runs one input; nullptr when every property held, else what was broken.
const char* Run(const uint8_t* data, size_t size);

} // namespace FuzzCobolPreprocessor
