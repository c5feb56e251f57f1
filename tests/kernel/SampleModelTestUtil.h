// A small model used by several model tests.
#pragma once

#include "model/kernel/TorvaModel.h"

#include "ModelTestUtil.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace modeltest {

// A model with a fixed vocabulary, so that symbol ids are known.
class CVocabularyModel : public CTorvaModel
{
public:
    // Each number is the position of the name in GetSymbolNames, for example SYM_REF = 4 and "ref"
    // as the fifth name. The two lists must be changed together.
    enum : int
    {
        SYM_PROGRAM = 0,
        SYM_PARA = 1,
        SYM_STAT = 2,
        SYM_DATA = 3,
        SYM_REF = 4,
        SYM_LIT = 5,
        SYM_NAME = 6
    };
    void GetSymbolNames(CStringArray& names) const override
    {
        for (const char* s : {"program", "para", "stat::move", "data", "ref", "lit::string", "name"})
            names.Add(CStdString(s));
    }
    void GetValueNames(CStringArray& names) const override { names.Add(CStdString("<empty>")); }
    // Gives an empty model of the same class, while Clone copies this one. Both return a new heap
    // object.
    CTorvaModel* CreateModel() const override { return new CVocabularyModel(); }
    CTorvaModel* Clone() const override { return new CVocabularyModel(*this); }
};

// program (0)
//   para P1 (1)
//     stat (2)
//       ref -> WS-A (3)
//     stat (4)
//   para P2 (5)
//     stat (6)
//   data WS-A (7), a declaration with identifier (8)
struct SSampleModel
{
    CVocabularyModel model;
    // The ids returned by the create calls, in the order of creation.
    int program, p1, s1, r1, s2, p2, s3, data, ident;

    SSampleModel()
    {
        CTorvaModel& m = model;
        // The objects are created in the order of the numbers in the tree above, from program 0 to
        // ident 8. Moving or inserting a call shifts the ids of the objects after it.
        m.Init("C:\\src\\prog.cbl");
        program = m.CreateScope(-1, CVocabularyModel::SYM_PROGRAM);
        p1 = m.CreateDefinition(program, CVocabularyModel::SYM_PARA);
        s1 = m.CreateDefinition(p1, CVocabularyModel::SYM_STAT);
        r1 = m.CreateReference(s1, "WS-A", CVocabularyModel::SYM_REF);
        s2 = m.CreateDefinition(p1, CVocabularyModel::SYM_STAT);
        p2 = m.CreateDefinition(program, CVocabularyModel::SYM_PARA);
        s3 = m.CreateDefinition(p2, CVocabularyModel::SYM_STAT);
        data = m.CreateDeclaration(program, CVocabularyModel::SYM_DATA);
        ident = m.CreateIdentifier(data, "WS-A", CVocabularyModel::SYM_NAME);
        // The reference r1 is created before the data object it points to, so the link can only be
        // made once both ids exist.
        m.LinkObject(r1, data);
    }
};

// The fatal findings of the model's own check, as text.
inline std::vector<std::string> FatalFindings(CTorvaModel& m)
{
    CTorvaModel::CBoolArray fatal;
    CTorvaModel::CIntArray ids;
    CTorvaModel::CStringArray messages;
    // The check fills three parallel arrays: entry i of each belongs to the same finding.
    m.IsConsistent(fatal, ids, messages);
    std::vector<std::string> out;
    for (int i = 0; i < messages.GetSize(); ++i)
    {
        if (fatal[i])
            out.push_back(CStdString::StdFormat("%d: %s", ids[i], messages[i].GetString()).Str());
    }
    return out;
}

// Like FatalFindings but keeps the findings that are not fatal too. A fatal one on object 3 starts
// with "F 3: ", another with "3: ".
inline std::vector<std::string> AllFindings(CTorvaModel& m)
{
    CTorvaModel::CBoolArray fatal;
    CTorvaModel::CIntArray ids;
    CTorvaModel::CStringArray messages;
    m.IsConsistent(fatal, ids, messages);
    std::vector<std::string> out;
    for (int i = 0; i < messages.GetSize(); ++i)
        out.push_back(CStdString::StdFormat("%s%d: %s", fatal[i] ? "F " : "", ids[i], messages[i].GetString()).Str());
    return out;
}

// Symbol and value user lists hold exactly the used objects carrying each
// id, each once.
inline void ExpectExactUserLists(const CTorvaModel& m)
{
    // The expected users are collected from the objects themselves, independently of the tables.
    // Multisets ignore the order of a user list but not repetition: a list 3, 3 does not equal the
    // expected 3.
    std::map<int, std::multiset<int>> symbolUsers, valueUsers;
    for (int id = 0; id < m.GetObjectCount(); ++id)
    {
        const CTorvaObject& o = m.GetObjectConst(id);
        // An unused object must have given up both ids. It is left out of the expected users, so a
        // table that still lists it fails below.
        if (o.IsUnused())
        {
            EXPECT_EQ(o.GetSymbolId(), -1) << id;
            EXPECT_EQ(o.GetValueId(), -1) << id;
            continue;
        }
        if (o.GetSymbolId() != -1)
            symbolUsers[o.GetSymbolId()].insert(id);
        if (o.GetValueId() != -1)
            valueUsers[o.GetValueId()].insert(id);
    }
    for (int s = 0; s < m.GetSymbolTable().GetCount(); ++s)
    {
        const CStdArray<int> users = m.GetSymbolTable().GetUsers(s);
        // For a symbol no object carries, the map lookup creates an empty set, so its user list
        // must be empty as well.
        EXPECT_EQ(std::multiset<int>(users.begin(), users.end()), symbolUsers[s]) << "symbol " << s;
    }
    for (int v = 0; v < m.GetValueTable().GetCount(); ++v)
    {
        const CStdArray<int> users = m.GetValueTable().GetUsers(v);
        EXPECT_EQ(std::multiset<int>(users.begin(), users.end()), valueUsers[v]) << "value " << v;
    }
}

} // namespace modeltest
