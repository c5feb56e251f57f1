// The model definition command and the object-specification reader that
// every language model and the language hyper model carry.
//
// Both come with the model definition language (CTorvaMdlCommand,
// CTorvaSpec in model/hyper). Where that language is part of the build the
// language layer holds them as members and offers InsertObjects, the MDL
// command copies and CreateParsers; LANG_HAS_MDL says whether it is.
#pragma once

#if __has_include("model/hyper/TorvaSpec.h") && __has_include("model/hyper/TorvaMdlCommand.h")
#include "model/hyper/TorvaMdlCommand.h"
#include "model/hyper/TorvaQuotedFormat.h"
#include "model/hyper/TorvaSpec.h"
#define LANG_HAS_MDL 1
#else
#define LANG_HAS_MDL 0
#endif
