// A small token definition set shared by the parse tree and token stream
// tests.
#pragma once

#include "parser/RumaTokenDefTree.h"
#include "tests/common/TokenDefTestUtil.h"

namespace ruma_test {

// Token definitions: the token set takes id 0; then comment 1, keyword 2,
// identifier 3, literal 4 and the garbage token 5.
enum : int
{
    ID_COMMENT = 1,
    ID_KEYWORD = 2,
    ID_IDENT = 3,
    ID_LITERAL = 4,
    ID_GARBAGE = 5
};

inline void MakeDefinitions(CRumaTokenDefTree& defs)
{
    migrix_test::MakeTokenDefinitions(defs, {{TD_COMMENT, "c_comment"},
                                             {TD_KEYWORD, "MOVE"},
                                             {TD_IDENTIFIER, "t_identifier"},
                                             {TD_LITERAL, "number"}});
}

} // namespace ruma_test
