// CCblOoCrVarDecl: the conversion rule "var_decl".
//
// Turns the data items of a COBOL program into the declarations of the Java
// runtime: the WORKING-STORAGE, LINKAGE and FILE SECTION entries become
// members of the program class; a group becomes a nested record class
// (extends Record) and a field of that class; an elementary item a field of
// its runtime field class (FieldInt, FieldLong, FieldBigInteger,
// FieldDecimal, FieldString, FieldPicture, FieldFloat, FieldDouble,
// FieldAddress, FieldFile, the FieldArray... classes for OCCURS) with the
// annotations that lay it out byte for byte: storage kind and length
// (Binary(4), Packed(9), Zoned(3), Length(10) ...), Scale, Picture, sign
// position, Count, Redefine, External, Global and the initial value
// (Val.Int, Val.Str, Val.Repeat ...). Fillers are numbered (FILLER1 ...,
// TOP_FILLER1 ... at level 01), a record named like the program class gets
// "Sub_" in front and a second record class of the same name a number.
//
// The walk over the items, the record classes, the filler numbers, the
// initialisation of items marked "no_init" and the removal of what was not
// converted are the base's (CLegacyOoCrVarDecls); this rule decides what is
// COBOL's.
//
// A file description becomes a FieldFile field annotated with its ASSIGN
// name, organisation, access mode, FILE STATUS item and record buffer; the
// records after the first redefine it. A level-88 condition name becomes a
// FieldCondition field right after its item, annotated with the item
// (Group) and the values and ranges that make it true.
//
// An INDEXED BY name becomes a FieldLong of its own before its table's
// record. The items of copybooks become fields of their copybook classes,
// and the fields that hold the copybook instances members of the program
// class (or of the record the COPY stood in). A LINKAGE item that PROCEDURE
// DIVISION USING does not name is Relocatable.
#pragma once

#include "conversion/legacy_oo/LegacyOoCrVarDecls.h"

#include <map>
#include <set>
#include <vector>

class CCblOoCrVarDecl : public CLegacyOoCrVarDecls
{
public:
    static constexpr const char* NAME = "var_decl";

    CCblOoCrVarDecl() : CLegacyOoCrVarDecls(NAME) {}
    CUvoConversionRule* Clone() const override { return new CCblOoCrVarDecl(*this); }
    bool Convert() override;

    // The field class of the carrier's elementary item ("FieldInt",
    // "FieldArrayString" ...); "" for a group, whose record class (in a
    // FieldArrayRecord for OCCURS) is its type.
    CStdString GetFieldClassName(int carrier) override;

protected:
    void PrepareDeclarations() override;
    // The records named like their file take a number; items named alike
    // in one scope (the level-01/77 items of the program, the items below
    // one group, the condition names beside them) get a number after the
    // name: the second REC-FILLER of a group is recFiller1.
    void ResolveNameClashes() override;
    // The base's marking, then the INDEXED BY names.
    void FinishDeclarations() override;
    // The base's declaration with the level-88 conditions kept out of it
    // and converted after it, and the JNA initialiser.
    void DeclareItem(int carrier, int body) override;
    void AnnotateStorage(int carrier) override;
    void AnnotateValue(int carrier) override;
    void AnnotateCount(int carrier) override;
    void AnnotateRedefines(int carrier) override;
    void AnnotateAttributes(int carrier) override;
    // Val.High, Val.Low, Val.Null, Val.Quote or Val.Str.
    CStdString GetFigurativeAnnotation(int value) override;
    // "Sub_" before a name of the program class, a number after a name the
    // copybook or program has given a record class.
    CStdString GetRecordClassName(int object) override;

private:
    // The annotation Relocatable on a LINKAGE item that no USING names.
    void MarkRelocatable(int item);
    void MoveIndexNames();
    void DeclareIndexNames();
    void RenameFileRecords();
    // The item's name registered in the table of its scope; a name taken
    // there gets the next free number. Names and their Java forms are
    // compared without case.
    void RegisterName(std::map<CStdString, int>& table, int object, int scope);
    void RegisterConditionNames(std::map<CStdString, int>& table, int item, int scope);
    void AnnotateFile(int carrier);
    // The first record of the communication description (CD) whose later
    // record the item is (the records of a CD share the first one's
    // storage, as those of a file do); -1 for any other item.
    int CommunicationBuffer(int item) const;
    void ConvertConditionName(int condition, int item);
    void AnnotateConditionValues(int condition, int item);
    // VALUE 1 THRU 9.
    bool IsRange(int value) const;
    // X'00' (the literal still has its X and quotes when the items are
    // declared).
    bool IsHexLiteral(int literal) const;
    // An item that "JNA.csv" lists (native code uses its storage) is made
    // by the runtime's native memory: jna(AUTOMATIC).newRecord(Rec.class)
    // for a record, jna(AUTOMATIC).newField(FieldInt.class) for any other
    // field. A LINKAGE item the program points at storage is asked as an
    // allocated one.
    void AddJnaInitializer(int carrier);

    // The text of a literal's value (of a figurative constant after ALL).
    CStdString GetLiteralText(int literal) const override;
    int GetSourceChild(int object, int symbol) const;

    std::set<CStdString> m_classNames; // record class names taken: "<include>/<lower case>"
    std::map<int, int> m_indexNames;   // table item -> its first INDEXED BY name
    std::vector<int> m_indexes;        // the INDEXED BY names moved out
    std::set<int> m_relocatable;       // LINKAGE items no USING names
};
