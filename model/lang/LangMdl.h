// The model definition command and the object-notation reader that
// every language model and the language hyper model carry.
//
// Both come with the model definition language (CTorvaMdlCommand,
// CTorvaSpec in model/hyper): the language layer holds them as members and
// offers InsertObjects, the MDL command copies and CreateParsers.
#pragma once

#include "model/hyper/TorvaMdlCommand.h"
#include "model/hyper/TorvaQuotedFormat.h"
#include "model/hyper/TorvaSpec.h"
