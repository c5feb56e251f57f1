// The data-transfer update, the carrier hierarchy (propagation off) and,
// with propagation on, the boundaries the transfers carry, the memory
// elements with their names and carriers, and the memory groups.
#include "database/DbFieldPtrArray.h"
#include "database/DbLoader.h"
#include "database/DbModulePropagation.h"
#include "model/lang/LangHyperModel.h"
#include "shell/core/KivRunTimeInfo.h"
#include "tests/common/FileTestUtil.h"
#include "tests/database/DbJobTestUtil.h"
#include "tests/database/DbLoaderTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::string>;

// A loader on an empty workspace; the test writes the carrier and transfer
// rows a dump would have written and runs the module as the finish does.
class DbPropagationTest : public dbtest::EmptyWorkspaceLoaderTest
{
protected:
    DbPropagationTest() : EmptyWorkspaceLoaderTest("migrix-dbprop-") {}

    int nextCarrier = 1;

    // A DataCarriers row (lengths and addresses in bits); its DcId. The
    // object id is 100 + DcId.
    int Carrier(const char* pszName, int idBase, int idSource, int iAddress, int nLength, int nLengthLog = -1,
                int nArraySize = 1)
    {
        const int id = nextCarrier++;
        const std::map<std::string, int> values = {{"DcId", id},
                                                   {"DcIdBase", idBase},
                                                   {"SrcId", idSource},
                                                   {"AddrAbs", iAddress},
                                                   {"AddrEnd", iAddress + nLength},
                                                   {"Length", nLength},
                                                   {"LengthLog", nLengthLog < 0 ? nLength / nArraySize : nLengthLog},
                                                   {"ArraySize", nArraySize},
                                                   {"ObjId", 100 + id}};
        WriteRow(DBT_DATA_CARRIERS, values, pszName);
        loader.CountDataCarrier();
        return id;
    }
    // A DataTransfer row from one carrier's object to another's, the place
    // columns left -1 for the update to fill.
    void Transfer(int idFrom, int idTo, int nType = 0, int idObject = 900)
    {
        static int s_nTransfer = 0;
        const std::map<std::string, int> values = {{"SrcId", 0},
                                                   {"DtId", s_nTransfer++},
                                                   {"ObjId", idObject},
                                                   {"ObjIdFrom", 100 + idFrom},
                                                   {"ObjIdTo", 100 + idTo},
                                                   {"Type", nType}};
        WriteRow(DBT_DATA_TRANSFER, values, "");
    }
    void WriteRow(int iTable, const std::map<std::string, int>& values, const char* pszText)
    {
        CDbTable& table = loader.GetTable(iTable);
        std::vector<CDbField> fields(static_cast<std::size_t>(table.GetColumnCount()));
        std::vector<const CDbField*> row;
        for (int c = 0; c < table.GetColumnCount(); ++c)
        {
            const CDbColumn& column = table.GetColumn(c);
            if (column.nType == DBCOL_INT || column.nType == DBCOL_BIT || column.nType == DBCOL_FLOAT)
            {
                const auto it = values.find(column.strName.GetString() + 4); // after "Fld_"
                fields[c].SetInt(it == values.end() ? -1 : it->second);
            }
            else
                fields[c].SetString(column.strName == "Fld_Name" ? pszText : "");
            row.push_back(&fields[c]);
        }
        ASSERT_TRUE(loader.PutRow(iTable, row.data(), static_cast<int>(row.size())));
    }
    Rows TableRows(int iTable)
    {
        CDbTable& table = loader.GetTable(iTable);
        table.Close();
        CDbFieldPtrArray rows;
        EXPECT_TRUE(table.ReadAllRows(rows)) << table.GetError().Str();
        Rows out;
        for (int r = 0; r < rows.GetRowCount(); ++r)
        {
            std::string line;
            for (int c = 0; c < table.GetColumnCount(); ++c)
            {
                const CDbField& field = rows.GetRow(r)[c];
                line += c > 0 ? "|" : "";
                line += field.IsText() ? std::string(field.GetString()) : std::to_string(field.GetInt());
            }
            out.push_back(line);
        }
        return out;
    }
    int Run(bool bPropagation)
    {
        CDbModulePropagation module;
        module.Run(&loader, bPropagation);
        return module.GetPassCount();
    }
};

TEST_F(DbPropagationTest, WithPropagationOffACarrierIsListedWithItselfAndWhatLiesInsideIt)
{
    const int outer = Carrier("OUTER", -1, 0, 0, 80);
    const int inner = Carrier("INNER", outer, 0, 16, 32);
    Carrier("OTHER", -1, 1, 16, 8);
    Run(false);
    const std::string o = std::to_string(outer) + "|" + std::to_string(100 + outer);
    const std::string i = std::to_string(inner) + "|" + std::to_string(100 + inner);
    EXPECT_EQ(TableRows(DBT_DATA_CARRIER_HIERARCHY), (Rows{o + "|" + o, o + "|" + i, i + "|" + i, "3|103|3|103"}));
    EXPECT_TRUE(TableRows(DBT_MEMORY_ELEMENTS).empty());
}

TEST_F(DbPropagationTest, TransfersTakeThePlacesOfTheirCarriers)
{
    const int a = Carrier("A", -1, 2, 8, 32);
    const int b = Carrier("B", -1, 3, 0, 16);
    Transfer(a, b);
    Transfer(77, b); // its from object has no carrier
    Run(false);
    // SrcId,DtId,ObjId,ObjIdFrom,ObjIdTo,SrcIdFrom,SrcIdTo,AddrFrom,AddrTo,LenFrom,LenTo,Type
    const Rows rows = TableRows(DBT_DATA_TRANSFER);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].substr(rows[0].find("|101|102|")), "|101|102|2|3|8|0|32|16|0");
    EXPECT_EQ(rows[1].substr(rows[1].find("|177|102|")), "|177|102|-1|3|-1|0|-1|16|0");
}

// REC (10 bytes) holds A (4) and B (6); C has 4 bytes, D 8 without
// fields. MOVE A TO C and MOVE REC TO D.
TEST_F(DbPropagationTest, BoundariesCrossTransfersAndElementsAreGroupedAndNamed)
{
    const int rec = Carrier("REC", -1, 0, 0, 80);
    const int a = Carrier("A", rec, 0, 0, 32);
    const int b = Carrier("B", rec, 0, 32, 48);
    const int c = Carrier("C", -1, 0, 80, 32);
    const int d = Carrier("D", -1, 0, 112, 64);
    Transfer(a, c);
    Transfer(rec, d);
    EXPECT_EQ(Run(true), 2); // the second pass changes nothing
    // MemId,SrcId,AddrAbs,Length,GroupId,DcId,MemName
    const Rows elements = TableRows(DBT_MEMORY_ELEMENTS);
    const std::string s = std::to_string(a), sb = std::to_string(b), sc = std::to_string(c), sd = std::to_string(d);
    ASSERT_EQ(elements.size(), 5u);
    EXPECT_EQ(elements[0], "0|0|0|32|0|" + s + "|A");
    EXPECT_EQ(elements[1], "1|0|32|48|1|" + sb + "|B");
    EXPECT_EQ(elements[2], "2|0|80|32|0|" + sc + "|C");
    EXPECT_EQ(elements[3], "3|0|112|32|0|" + sd + "|D (0:4)");
    EXPECT_EQ(elements[4], "4|0|144|32|1|" + sd + "|D (4:4)");
    EXPECT_EQ(TableRows(DBT_MEMORY_GROUPS), (Rows{"0|3", "1|2"}));
    EXPECT_EQ(TableRows(DBT_DATA_TRANSFER_EXT), (Rows{"0|2|900", "0|3|900", "1|4|900"}));
    const Rows elems = TableRows(DBT_DATA_CARRIER_ELEMS);
    EXPECT_EQ(elems.size(), 7u); // REC 2, A 1, B 1, C 1, D 2
    EXPECT_NE(std::find(elems.begin(), elems.end(), sd + "|4"), elems.end());
}

// A group of three 1-byte fields moved into a 3-byte field (source 1) and
// into a packed field of 5 digits in 3 bytes (source 2).
TEST_F(DbPropagationTest, ALogicalFieldTakesNoBoundaryInsideIt)
{
    const int g = Carrier("G", -1, 0, 0, 24);
    Carrier("X", g, 0, 0, 8);
    Carrier("Y", g, 0, 8, 8);
    Carrier("Z", g, 0, 16, 8);
    Transfer(g, Carrier("P", -1, 1, 0, 24));
    Transfer(g, Carrier("PACKED", -1, 2, 0, 24, 5));
    Run(true);
    std::map<std::string, int> perSource;
    for (const std::string& row : TableRows(DBT_MEMORY_ELEMENTS))
    {
        const auto first = row.find('|');
        ++perSource[row.substr(first + 1, row.find('|', first + 1) - first - 1)];
    }
    EXPECT_EQ(perSource, (std::map<std::string, int>{{"0", 3}, {"1", 3}, {"2", 1}}));
}

TEST_F(DbPropagationTest, ATableGetsTheBoundariesOfItsFirstOccurrenceInEveryOne)
{
    const int t = Carrier("T", -1, 0, 0, 320, 32, 10);
    Carrier("T-A", t, 0, 0, 8);
    Carrier("X", -1, 0, 320, 8);
    Transfer(3, 3);
    Run(true);
    // Ten occurrences of two elements (1 and 3 bytes), then X.
    EXPECT_EQ(TableRows(DBT_MEMORY_ELEMENTS).size(), 21u);
}

// A chain of moves listed from its end: a boundary of the first field
// travels one move a pass, so the passes stop at the limit, with a
// notification, and the elements are cut from the marks as they are.
TEST_F(DbPropagationTest, TransfersThatKeepChangingStopAfterTheLastPass)
{
    std::vector<int> chain;
    for (int i = 0; i <= CDbModulePropagation::MAX_PASSES + 1; ++i)
        chain.push_back(Carrier("F", -1, 0, 16 * i, 16));
    Carrier("F-A", chain[0], 0, 0, 8);
    for (int i = CDbModulePropagation::MAX_PASSES + 1; i > 0; --i)
        Transfer(chain[i - 1], chain[i]);
    EXPECT_EQ(Run(true), CDbModulePropagation::MAX_PASSES);
    EXPECT_NE(dbtest::MessagesAt(STDMSG_NOTIFY).find("Reached maximum number of propagation runs!"), std::string::npos);
    // The first field and the hundred the boundary reached are cut in two,
    // the last field is not.
    EXPECT_EQ(TableRows(DBT_MEMORY_ELEMENTS).size(), 2u * (CDbModulePropagation::MAX_PASSES + 1) + 1u);
}

TEST(DbPropagationNameTest, AnElementIsNamedAfterItsCarrierWithOffsetAndLengthInBytes)
{
    CDbModulePropagation::SCarrier f;
    f.strName = "F";
    f.nLength = 64;
    EXPECT_EQ(std::string(CDbModulePropagation::FormatElementName(&f, 8, 12).GetString()), "F (1:1.4)");
    EXPECT_EQ(std::string(CDbModulePropagation::FormatElementName(&f, 32, 32).GetString()), "F (4:4)");
    EXPECT_EQ(std::string(CDbModulePropagation::FormatElementName(&f, 0, 64).GetString()), "F");
    EXPECT_EQ(std::string(CDbModulePropagation::FormatElementName(nullptr, 0, 8).GetString()), "");
}

} // namespace
