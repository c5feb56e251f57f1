// A small language model for the language layer tests: a fixed vocabulary,
// so that symbol ids are known, and hooks whose answers a test sets.
#pragma once

#include "model/lang/LangModel.h"
#include "parser/RumaTokenDefTree.h"
#include "tests/common/TokenDefTestUtil.h"

#include "tests/kernel/ModelTestUtil.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace langtest {

using modeltest::Ids;
using modeltest::Int32;
using modeltest::LoadBytes;
using modeltest::RoundTrip;
using modeltest::SavedBytes;
using modeltest::TempDir;

struct SCarrierSize
{
    int length;
    int alignment;
    int arraySize;
};

class CTestLangModel : public CLangModel
{
public:
    enum : int
    {
        SYM_PROGRAM = 0,
        SYM_PARA = 1,
        SYM_MOVE = 2, // "stat::move"
        SYM_DATA = 3,
        SYM_REF = 4,
        SYM_LIT = 5, // "lit::string"
        SYM_NAME = 6,
        SYM_EXPR = 7, // "expr::add"
        SYM_LEVEL = 8,
        SYM_REDEFINES = 9,
        SYM_BLOCK = 10
    };

    std::map<int, int> categories;          // object -> category
    std::set<int> commentable;              // objects that take comments
    std::map<int, SCarrierSize> sizes;      // object -> storage of its carrier
    std::vector<std::string> ignoredTokens; // token names the comment pass skips
    int createDataViewCalls = 0;

    void GetSymbolNames(CStringArray& names) const override
    {
        for (const char* s : {"program", "para", "stat::move", "data", "ref", "lit::string", "name", "expr::add",
                              "level", "redefines", "block"})
            names.Add(CStdString(s));
    }
    CTorvaModel* CreateModel() const override { return new CTestLangModel(); }
    CTorvaModel* Clone() const override { return new CTestLangModel(*this); }
    int GetObjectCategory(int object) const override
    {
        const auto it = categories.find(object);
        return it == categories.end() ? -1 : it->second;
    }
    bool IsCommentable(int object) override { return commentable.count(object) != 0; }
    void AddIgnoredCommentTokens() override
    {
        for (const std::string& name : ignoredTokens)
            GetCommentView().AddIgnoredToken(*this, CStdString(name.c_str()));
    }
    void CreateDataView() override
    {
        ++createDataViewCalls;
        CStdArray<int> symbols;
        symbols.Add(SYM_DATA);
        BuildDataView(symbols, SYM_REDEFINES);
    }
    void InitDataCarrier(int carrier) override
    {
        CLangDataCarrier& c = GetDataView().GetCarrier(carrier);
        const auto it = sizes.find(c.idObj);
        if (it == sizes.end())
            return;
        c.nLength = it->second.length;
        c.nLengthLog = it->second.length;
        c.nAlignment = it->second.alignment;
        c.nArraySize = it->second.arraySize;
    }
    // A move causes one transfer from its first to its second sub-object.
    bool CollectDataTransfers(int object, CStdArray<CLangDataTransfer>& transfers) override
    {
        if (GetSymbolId(object) != SYM_MOVE)
            return false;
        CLangDataTransfer t;
        t.iType = 0;
        t.idStat = object;
        t.idModelFrom = t.idModelTo = GetModelId();
        t.idObjFrom = GetLinkedObject(GetChild(object, 0));
        t.idObjTo = GetLinkedObject(GetChild(object, 1));
        transfers.Add(t);
        return true;
    }
};

// Token definitions: the token set takes id 0; comment 1, keyword 2,
// identifier 3, separator 4 ("T_SEMI"), then the garbage token.
enum : int
{
    TOK_COMMENT = 1,
    TOK_KEYWORD = 2,
    TOK_IDENT = 3,
    TOK_SEMI = 4
};

inline void MakeDefinitions(CRumaTokenDefTree& defs)
{
    migrix_test::MakeTokenDefinitions(defs, {{TD_COMMENT, "c_comment"},
                                             {TD_KEYWORD, "keyword"},
                                             {TD_IDENTIFIER, "t_identifier"},
                                             {TD_KEYWORD, "T_SEMI"}});
}

// Tokenises a tiny source: words are identifiers, upper-case words
// keywords, ";" the separator, and "*" up to the line end a comment.
// Returns the token count.
inline int Tokenize(CRumaTokenStream& stream, const std::string& text)
{
    stream.Clear();
    MakeDefinitions(stream.tokenDefs.Edit());
    stream.strText = CStdString(text.c_str());
    int line = 0;
    int lineStart = 0;
    size_t i = 0;
    while (i < text.size())
    {
        const char c = text[i];
        if (c == '\n')
        {
            ++line;
            lineStart = static_cast<int>(i) + 1;
            ++i;
            continue;
        }
        if (c == ' ')
        {
            ++i;
            continue;
        }
        size_t j = i + 1;
        int id = TOK_IDENT;
        if (c == '*')
        {
            id = TOK_COMMENT;
            while (j < text.size() && text[j] != '\n')
                ++j;
        }
        else if (c == ';')
        {
            id = TOK_SEMI;
        }
        else
        {
            while (j < text.size() && text[j] != ' ' && text[j] != '\n' && text[j] != ';')
                ++j;
            if (c >= 'A' && c <= 'Z')
                id = TOK_KEYWORD;
        }
        CRumaTokElm t;
        t.idToken = id;
        t.iOffset = static_cast<int>(i);
        t.nLength = static_cast<int>(j - i);
        t.iLine = line;
        t.iEndLine = line;
        t.iColumn = static_cast<int>(i) - lineStart;
        stream.Add(t);
        i = j;
    }
    return stream.GetCount();
}

// The strings of a row as "kind:text" (compound gap appended as "@n").
inline std::vector<std::string> Strings(const CLangComment& row)
{
    std::vector<std::string> out;
    for (const CLangCommentString& s : row.aStrings)
    {
        std::string item = std::to_string(s.iKind) + ":" + s.strText.Str();
        if (s.iCompound != -1)
            item += "@" + std::to_string(s.iCompound);
        out.push_back(item);
    }
    return out;
}

} // namespace langtest
