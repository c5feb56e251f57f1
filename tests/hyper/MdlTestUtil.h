// Helpers of the model definition tests: models written in the object
// notation language, and one built interpreter to copy from.
#pragma once

#include "model/hyper/TorvaMdlCommand.h"
#include "model/hyper/TorvaMdlInterpreter.h"
#include "model/hyper/TorvaSpec.h"

#include <gtest/gtest.h>

#include <string>

namespace mdltest {

inline const CTorvaSpec& MasterSpec()
{
    static const CTorvaSpec master = [] {
        CTorvaSpec spec;
        EXPECT_TRUE(spec.CreateParser()) << spec.GetMessage().Str();
        return spec;
    }();
    return master;
}

inline const CTorvaMdlInterpreter& MasterInterpreter()
{
    static const CTorvaMdlInterpreter master = [] {
        CTorvaMdlInterpreter interpreter;
        EXPECT_TRUE(interpreter.CreateParser()) << interpreter.GetMessage().Str();
        return interpreter;
    }();
    return master;
}

inline const CTorvaMdlCommand& MasterCommand()
{
    static const CTorvaMdlCommand master = [] {
        CTorvaMdlCommand command;
        EXPECT_TRUE(command.CreateParser()) << command.GetMessage().Str();
        return command;
    }();
    return master;
}

// A model whose objects the text describes; object ids follow the text.
inline void BuildModel(CTorvaModel& model, const char* osl)
{
    model.Init("model");
    CTorvaSpec spec(MasterSpec());
    ASSERT_NE(spec.InsertObjects(model, osl, -1, -1), -1) << osl << ": " << spec.GetMessage().Str();
}

} // namespace mdltest
