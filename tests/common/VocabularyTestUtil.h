// Checks of a vocabulary generated from one list (an X-macro .def file): every
// entry's id must find its text in the list the model hands out, and the
// enum name of the id must be made of the words of the text, so that an
// entry whose name and text were paired wrongly is caught.
#pragma once

#include "base/StdArray.h"
#include "base/StdString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace migrix_test {

// One entry of a vocabulary list: the id, its enum name (without the
// prefix) and the text.
struct VocabularyEntry
{
    int id;
    const char* name;
    const char* text;
};

// The words of a text or an enum name: runs of letters and digits, in upper
// case ("cics-stat::read-next" and "CICS_STAT_READ_NEXT" give the same four).
inline std::vector<std::string> VocabularyWords(const char* text)
{
    std::vector<std::string> words(1);
    for (const char* p = text; *p != '\0'; ++p)
    {
        const unsigned char ch = static_cast<unsigned char>(*p);
        if (std::isalnum(ch) != 0)
            words.back() += static_cast<char>(std::toupper(ch));
        else if (!words.back().empty())
            words.emplace_back();
    }
    if (words.back().empty())
        words.pop_back();
    return words;
}

// True when the name's words are words of the text in the same order; a name
// may leave words out (CICS_DELETE for "cics-stat::delete").
inline bool VocabularyNameFitsText(const char* name, const char* text)
{
    const std::vector<std::string> nameWords = VocabularyWords(name);
    const std::vector<std::string> textWords = VocabularyWords(text);
    size_t t = 0;
    for (const std::string& word : nameWords)
    {
        while (t < textWords.size() && textWords[t] != word)
            ++t;
        if (t == textWords.size())
            return false;
        ++t;
    }
    return !nameWords.empty();
}

// Every entry's text stands at its id in names, and its name fits its text
// (unless the name is one of oddNames: a name that keeps the right spelling
// of a misspelt stored text); names holds nothing beyond the entries.
inline void ExpectVocabulary(const std::vector<VocabularyEntry>& entries, const CStdArray<CStdString>& names,
                             const std::vector<std::string>& oddNames = {})
{
    EXPECT_EQ(names.GetSize(), static_cast<int>(entries.size()));
    for (const VocabularyEntry& entry : entries)
    {
        const bool bOdd = std::find(oddNames.begin(), oddNames.end(), entry.name) != oddNames.end();
        EXPECT_TRUE(bOdd || VocabularyNameFitsText(entry.name, entry.text))
            << entry.name << " names \"" << entry.text << '"';
        ASSERT_GE(entry.id, 0) << entry.name;
        ASSERT_LT(entry.id, names.GetSize()) << entry.name;
        EXPECT_EQ(names[entry.id].Str(), entry.text) << entry.name << " = " << entry.id;
    }
}

} // namespace migrix_test
