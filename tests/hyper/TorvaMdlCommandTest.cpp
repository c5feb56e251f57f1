// MDL commands: one-rule queries over a model, pattern commands over runs of
// siblings, and names filled into queries.
#include "model/hyper/TorvaMdlCommand.h"

#include "MdlTestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using mdltest::BuildModel;
using mdltest::MasterCommand;

std::string Objects(const CTorvaMdlMatchArray& matches)
{
    std::string text;
    for (const CTorvaMdlMatch& m : matches)
        text += std::to_string(m.idObject) + " ";
    return text;
}

// p(0): stat::move(1) stat::call(2) stat::move(3)(ref(4)) para(5)(stat::move(6))
const char* const kModel = "p(stat::move, stat::call, stat::move(ref&<\"A\">), para(stat::move))";

TEST(TorvaMdlCommand, OneRuleQueriesFindEveryMatchingObject)
{
    CTorvaModel model;
    BuildModel(model, kModel);
    CTorvaMdlCommand command(MasterCommand());
    ASSERT_TRUE(command.SetCommand("\"stat::move\"")) << command.GetMessage().Str();
    EXPECT_EQ(command.GetCommand(), "\"stat::move\"");
    ASSERT_TRUE(command.SetModel(&model));
    EXPECT_EQ(command.GetModel(), &model);
    CTorvaMdlMatchArray matches;
    // The whole model, in the order of the symbol's users.
    EXPECT_EQ(command.FindAll(matches, -1, true), 3);
    EXPECT_EQ(Objects(matches), "1 3 6 ");
    // A subtree including its top, the direct sub-objects only.
    EXPECT_EQ(command.FindAll(matches, 5, true), 1);
    EXPECT_EQ(Objects(matches), "6 ");
    EXPECT_EQ(command.FindAll(matches, 0, false), 2);
    EXPECT_EQ(Objects(matches), "1 3 ");
    EXPECT_EQ(command.FindFirst(-1, true), 1);
    // Sub-object lists and captures take part.
    ASSERT_TRUE(command.SetCommand("\"stat::move\"(\"ref&\"<\"A\">[0])"));
    // The bound model stays bound to the new command.
    EXPECT_EQ(command.FindAll(matches, -1, true), 1);
    EXPECT_EQ(matches[0].idObject, 3);
    EXPECT_EQ(matches[0].GetId(0), 4);
    // Nothing matches: FindAll 0, FindFirst -1.
    ASSERT_TRUE(command.SetCommand("\"stat::goto\""));
    EXPECT_EQ(command.FindAllIn(matches, &model, -1, true), 0);
    EXPECT_EQ(command.FindFirstIn(&model, -1, true), -1);
}

TEST(TorvaMdlCommand, AFailedCommandLeavesNoDefinition)
{
    CTorvaModel model;
    BuildModel(model, kModel);
    CTorvaMdlCommand command(MasterCommand());
    ASSERT_TRUE(command.SetCommand("\"stat::move\""));
    // A rule name is no object spec; a broken spec does not parse.
    EXPECT_FALSE(command.SetCommand("x"));
    EXPECT_EQ(command.GetMessage(), "MDL: DML has no root rules!");
    EXPECT_FALSE(command.SetCommand("\"stat::move\"("));
    EXPECT_TRUE(command.GetMessage().StartsWith("MDL: "));
    EXPECT_EQ(command.GetCommand(), "\"stat::move\"");
    EXPECT_FALSE(command.IsReady());
    CTorvaMdlMatchArray matches;
    EXPECT_EQ(command.FindAll(matches, -1, true), -1);
    EXPECT_EQ(command.GetMessage(), "MDL model has no valid root object!");
    EXPECT_FALSE(command.SetModel(&model));
    EXPECT_EQ(command.GetMessage(), "Interpreter was not created with a valid spec!");
    EXPECT_EQ(command.FindAllIn(matches, &model, -1, true), -1);
    const CTorvaMdlMatch none = command.MatchIn(&model, 1);
    EXPECT_FALSE(none.bMatched);
    EXPECT_EQ(none.idObject, -1);
}

TEST(TorvaMdlCommand, MatchTestsOneObjectAndExplainsAFailure)
{
    CTorvaModel model;
    BuildModel(model, kModel);
    CTorvaMdlCommand command(MasterCommand());
    const CTorvaMdlMatch hit = command.MatchF(&model, 1, "\"stat::move\"()");
    EXPECT_TRUE(hit.bMatched);
    EXPECT_EQ(hit.idObject, 1);
    EXPECT_TRUE(command.GetMessage().IsEmpty());
    const CTorvaMdlMatch miss = command.MatchF(&model, 3, "\"stat::move\"()");
    EXPECT_FALSE(miss.bMatched);
    EXPECT_EQ(command.GetMessage(), "01>  Object 'stat::move' (3) cannot have sub-objects -- rule \"stat::move\"().\n");
    EXPECT_EQ(miss.trace.nCode, MDL_FAIL_SUB_OBJECTS);
    EXPECT_TRUE(command.IsMatch(1));
    EXPECT_FALSE(command.IsMatch(2));
}

TEST(TorvaMdlCommand, PatternCommandsFindRunsOfSiblings)
{
    CTorvaModel model;
    BuildModel(model, kModel);
    CTorvaMdlCommand command(MasterCommand());
    ASSERT_TRUE(command.SetPatternCommand("first \"stat::call\" then \"stat::move\"(\"ref&\") and more"))
        << command.GetMessage().Str();
    EXPECT_EQ(command.GetCommand(), "_(\"stat::call\", \"stat::move\"(\"ref&\"), _*)");
    CTorvaMdlMatchArray matches;
    EXPECT_EQ(command.FindAllIn(matches, &model, -1, true), 1);
    EXPECT_EQ(Objects(matches), "2 ");
    // The root matches the first spec but has no siblings to follow it.
    ASSERT_TRUE(command.SetPatternCommand("\"p\" \"p\""));
    EXPECT_EQ(command.FindAllIn(matches, &model, -1, true), 0);
    // A run that is not there.
    ASSERT_TRUE(command.SetPatternCommand("\"stat::call\" \"para\""));
    EXPECT_EQ(command.FindAllIn(matches, &model, -1, true), 0);
    // One spec: every object that matches it.
    ASSERT_TRUE(command.SetPatternCommand("\"stat::move\""));
    EXPECT_EQ(command.FindAllIn(matches, &model, -1, true), 3);
    // Match applies the run to the object's own sub-objects.
    ASSERT_TRUE(command.SetPatternCommand("\"stat::move\" \"stat::call\""));
    ASSERT_TRUE(command.SetModel(&model));
    EXPECT_TRUE(command.IsMatch(0));
    EXPECT_FALSE(command.IsMatch(5));
    // No quoted spec at all.
    EXPECT_FALSE(command.SetPatternCommand("no spec here"));
    EXPECT_EQ(command.GetMessage(), "MDL Command 'no spec here' is invalid!");
}

TEST(TorvaMdlCommand, NamesFilledIntoAQueryCannotChangeIt)
{
    CTorvaModel model;
    BuildModel(model, "p(ref&<\"A\">, ref&<\"B\">, ref&<\"A\\\">|\\\"B\">, lit=<\"100%\">)");
    CTorvaMdlCommand command(MasterCommand());
    CTorvaMdlMatchArray matches;
    // A name holding a quote and the or-mark finds exactly that object.
    ASSERT_TRUE(command.FindAllF(matches, &model, "\"ref&\"<\"%s\">", "A\">|\"B")) << command.GetMessage().Str();
    EXPECT_EQ(Objects(matches), "3 ");
    ASSERT_TRUE(command.FindAllF(matches, &model, "\"ref&\"<\"%s\">", "A"));
    EXPECT_EQ(Objects(matches), "1 ");
    // A finished text is not a format again: "%" stays as it is.
    ASSERT_TRUE(command.FindAllF(matches, &model, "\"lit=\"<\"%s\">", "100%"));
    EXPECT_EQ(Objects(matches), "4 ");
    // A name outside a string must be a plain symbol.
    EXPECT_FALSE(command.FindAllF(matches, &model, "\"%s\"", "ref&\": _; \"x"));
    EXPECT_FALSE(command.FindAllF(matches, &model, "%s", "_(_*)"));
    EXPECT_FALSE(command.GetMessage().IsEmpty());
    EXPECT_FALSE(command.IsReady());
}

TEST(TorvaMdlCommand, CopiesCarryTheParserAndTheCommand)
{
    CTorvaMdlCommand original(MasterCommand());
    ASSERT_TRUE(original.SetCommand("\"para\""));
    CTorvaMdlCommand copy;
    copy = original;
    EXPECT_EQ(copy.GetCommand(), "\"para\"");
    EXPECT_TRUE(copy.IsReady());
    CTorvaModel model;
    BuildModel(model, kModel);
    EXPECT_EQ(copy.FindFirstIn(&model, -1, true), 5);
    ASSERT_TRUE(copy.SetCommand("\"p\""));
    EXPECT_EQ(original.GetCommand(), "\"para\"");
    CTorvaMdlCommand bare;
    EXPECT_FALSE(bare.SetCommand("\"p\""));
    EXPECT_EQ(bare.GetMessage(), "There's no valid MLD parser!");
}

} // namespace
