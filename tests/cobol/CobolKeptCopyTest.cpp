// The parts of a COPY statement kept in the expanded text, and the one line
// that reads the same however the statement's lines are broken.
#include "languages/cobol/CobolKeptCopy.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The parts as one text: "name|library|mode from BY to|...".
std::string Parts(const std::string& text)
{
    SCobolKeptCopy copy;
    if (!copy.Parse(CStdString(text.c_str())))
        return "NONE";
    std::string out = copy.strName.Str() + "|" + copy.strLibrary.Str();
    for (const SCobolKeptPair& pair : copy.aPairs)
        out += "|" + (pair.strMode.IsEmpty() ? std::string() : pair.strMode.Str() + " ") + pair.strFrom.Str() + " BY " +
               pair.strTo.Str();
    return out;
}

std::string Canonical(const std::string& text)
{
    SCobolKeptCopy copy;
    return copy.Parse(CStdString(text.c_str())) ? copy.Canonical().Str() : "NONE";
}

} // namespace

TEST(CobolKeptCopy, ReadsNameLibraryAndPairsAsWritten)
{
    struct SCase
    {
        const char* text;
        const char* parts;
    };
    const SCase cases[] = {
        {"COPY A.", "A|"},
        {"copy a of lib.", "a|lib"},
        {"COPY 'A.CPY' IN \"LIB\".", "'A.CPY'|\"LIB\""},
        {"COPY A REPLACING ==A.== BY ==B==.", "A||==A.== BY ==B=="},
        {"COPY A REPLACING ==MOVE\n  A== BY ==B== 'IT''S' BY X 1 BY 2.",
         "A||==MOVE\n  A== BY ==B==|'IT''S' BY X|1 BY 2"},
        {"COPY A OF L REPLACING LEADING ==X-== BY ====\n TRAILING == -Z == BY Q.",
         "A|L|LEADING ==X-== BY ====|TRAILING == -Z == BY Q"},
        // No COPY statement, or pairs without BY.
        {"MOVE A TO B.", "NONE"},
        {"COPY A REPLACING ==X==.", "NONE"},
        {"COPY", "NONE"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Parts(c.text), c.parts) << c.text;
}

// Runs of blanks and line ends (each line end with the indicator column
// after it) read as one blank, inside pseudo-text too; what a compiler
// tells apart stays apart.
TEST(CobolKeptCopy, TheCanonicalLineIsAlikeOnlyForTheSameStatement)
{
    const std::string twoLines = "COPY X REPLACING ==MOVE\n     A== BY ==B==.";
    EXPECT_EQ(Canonical(twoLines), "COPY X REPLACING ==MOVE A== BY ==B==.");
    EXPECT_EQ(Canonical("copy X\n     replacing  ==MOVE A==  by ==B==."), Canonical(twoLines));
    EXPECT_EQ(Canonical("COPY X IN L."), Canonical("COPY X OF L."));
    for (const char* other : {"COPY X REPLACING ==MOVE B== BY ==B==.", "COPY X REPLACING ==MOVEA== BY ==B==.",
                              "COPY X REPLACING LEADING ==MOVE A== BY ==B==.", "COPY Y REPLACING ==MOVE A== BY ==B==.",
                              "COPY X OF L REPLACING ==MOVE A== BY ==B==.", "COPY X."})
        EXPECT_NE(Canonical(other), Canonical(twoLines)) << other;
    EXPECT_NE(Canonical("COPY X REPLACING ==:P:== BY ==Q==."), Canonical("COPY X REPLACING == :P: == BY ==Q=="));
    EXPECT_EQ(SCobolKeptCopy::JoinLines(CStdString("==MOVE\n   A==")).Str(), "==MOVE   A==");
}
