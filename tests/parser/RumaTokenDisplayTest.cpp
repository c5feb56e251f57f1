// How messages name tokens: the words and symbols the patterns spell, or a
// word for a class of tokens; never the definition's internal name.
#include "parser/RumaTokenDefTree.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

const char* const kInsensitive = R"(<?xml version="1.0" encoding="utf-8"?>
<tokens name="t" language="t" casesensitivity="false">
   <token name="K_CURSOR" type="keyword"><pattern regex='cursor'/></token>
   <token name="t_not_at_end" type="keyword"><pattern regex='not[ \t\r\n]+(at[ \t\r\n]+)?end[ \t\r\n]'/></token>
   <token name="t_pic" type="keyword"><pattern regex='pic(ture)?'/></token>
   <token name="t_sec_file" type="keyword"><pattern regex='file[ \t\r\n]+section[. \t\r\n]'/></token>
   <token name="t_exec_sql"><pattern regex='exec[ \t\r\n]+sql&amp;"end-exec"'/></token>
   <token name="t_stmt" type="keyword"><pattern regex='&lt;0&gt;"//"/[ ]'/></token>
   <token name="t_resp" type="keyword"><pattern regex='dfh((resp)|(value))'/></token>
   <token name="DSN" type="keyword"><pattern regex='dsn'/><pattern regex='dsname'/></token>
   <token name="T_DOT"><pattern regex='\.'/></token>
   <token name="T_NE"><pattern regex='"&lt;&gt;"'/></token>
   <token name="t_ident" type="identifier"><pattern regex='[a-z][a-z0-9]*'/></token>
   <token name="t_string" type="literal"><pattern regex="'[!']*'"/><pattern regex="[xX]'[!']*'"/></token>
   <token name="t_int" type="literal"><pattern regex='[+\-]?[0-9]+'/></token>
   <token name="t_data" type="literal"><pattern regex='[!/\n][!\n]*'/></token>
   <token name="t_other"><pattern regex='[!a-z0-9]'/></token>
   <token name="t_word_key" type="keyword"><pattern regex='[a-z]+"x"'/></token>
   <token name="c_comment" type="comment"><pattern regex='"*&gt;"[!\n]*'/></token>
   <token name="t_eof"><pattern regex='$$'/></token>
</tokens>
)";

const char* const kSensitive = R"(<?xml version="1.0" encoding="utf-8"?>
<tokens name="t" language="t" casesensitivity="true">
   <token name="IF" type="keyword"><pattern regex='if'/></token>
</tokens>
)";

std::string Shown(const CRumaTokenDefTree& tree, const char* name)
{
    for (int id = 0; id < tree.GetTokenCount(); ++id)
        if (tree.GetTokenName(id) == name)
            return tree.GetTokenDisplayText(id).Str();
    return "(no such token)";
}

} // namespace

TEST(RumaTokenDisplay, TokensAreNamedAsTheSourceWritesThem)
{
    CRumaTokenDefTree tree;
    ASSERT_TRUE(tree.ParseXml(CStdString(kInsensitive))) << tree.GetMessage().Str();
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"K_CURSOR", "CURSOR"},                   // a keyword, in upper case where case does not count
        {"t_not_at_end", "NOT AT END"},           // blanks between words, an optional word shown
        {"t_pic", "PICTURE"},                     // the optional part shown
        {"t_sec_file", "FILE SECTION"},           // the word's end is no part of it
        {"t_exec_sql", "EXEC SQL"},               // the start of an area
        {"t_stmt", "'//'"},                       // a column anchor and a trailing context left out
        {"t_resp", "DFHRESP"},                    // the first of alternatives
        {"DSN", "DSN"},                           // the first pattern
        {"T_DOT", "'.'"},                         // a symbol, in quotes
        {"T_NE", "'<>'"},
        {"t_ident", "a name"}, // classes of tokens
        {"t_string", "a string"},
        {"t_int", "a number"},
        {"t_data", "a literal"},
        {"t_other", "a symbol"}, // no one text: the kind
        {"t_word_key", "a keyword"},
        {"c_comment", "a comment"},
        {"t_eof", "the end of the text"}, // an anchor alone
    };
    for (const auto& [name, shown] : cases)
        EXPECT_EQ(Shown(tree, name), shown) << name;

    CRumaTokenDefTree sensitive;
    ASSERT_TRUE(sensitive.ParseXml(CStdString(kSensitive))) << sensitive.GetMessage().Str();
    EXPECT_EQ(Shown(sensitive, "IF"), "if");
}
