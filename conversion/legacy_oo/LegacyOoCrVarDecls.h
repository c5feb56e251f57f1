// CLegacyOoCrVarDecls: the base of the rules that turn the data items of a
// legacy program into the declarations of the object-oriented target.
//
// The target model starts as a copy of the source; the rule rewrites it in
// place, walking the data view (carrier 0 is the root, its sub-carriers the
// level-01/77 items; the target's carriers have the source's ids). Every
// item becomes a typed field, every group a record class (extends Record)
// holding its items and a field of that class; fillers are numbered
// (FILLER1 ... inside a record, TOP_FILLER1 ... at the top); the initial
// values become value annotations (Val.Int, Val.Str ...); what the
// conversion did not take from the source's clauses is removed.
//
// The base owns the walk and the steps every language shares; what depends
// on the source language (the field class of an item, its storage
// annotations, the names of records) is a virtual operation the language's
// rule replaces. Its own answers: every item is a FieldString, no storage
// annotation, the record class is named after the item.
//
// Initialisation. A declaration marked "no_init" (a property value that an
// earlier rule leaves under it) gets no annotations: the statement that
// initialises it (a "property" valued "init" beside its reference) becomes
// an assignment, and its value passes the initialiser chain (hooks, the JNA
// call of an item "JNA.csv" lists, the factory call), and the declaration
// gets the annotation NoInit. A record's initialiser is the record factory
// call newRecord(Name.class), jna(AUTOMATIC).newRecord(Name.class) for a
// listed item.
//
// A second record class of a name a class of the same body already has is
// placed under a "dummy" definition rather than merged with the first; the
// objects marked "delete_var" get the symbol "dummy" at the end, and the
// last rule removes them.
#pragma once

#include "conversion/legacy_oo/LegacyOoConversionRule.h"

#include <map>
#include <set>

class CLangDataCarrier;

class CLegacyOoCrVarDecls : public CLegacyOoConversionRule
{
public:
    static constexpr const char* NAME = "CLegacyOoCrVarDecls";
    // Marker values: a declaration initialised by a statement; the property
    // of that statement; an object to delete; the symbol of what goes.
    static constexpr const char* NO_INIT = "no_init";
    static constexpr const char* INIT = "init";
    static constexpr const char* DELETE_VAR = "delete_var";
    static constexpr const char* DUMMY = "dummy";
    // The longest class file name (Outer$Group$Item.class) a record class
    // is declared with in place; a deeper one is declared in the outermost
    // class. Well within the 255 bytes file systems take.
    static constexpr int MAX_CLASS_FILE_NAME = 200;

    explicit CLegacyOoCrVarDecls(const CStdString& name = NAME) : CLegacyOoConversionRule(name) {}
    CUvoConversionRule* Clone() const override { return new CLegacyOoCrVarDecls(*this); }
    bool Convert() override;

    // The field class of the carrier's elementary item; the base's:
    // "FieldString".
    virtual CStdString GetFieldClassName(int carrier);

protected:
    // The run's steps, in this order.
    virtual void PrepareDeclarations() {}
    virtual void ResolveNameClashes() {}
    // The "dummy" marking of what goes.
    virtual void FinishDeclarations();

    // Declares the carrier's item in the body that holds it.
    virtual void DeclareItem(int carrier, int body);
    // False (and the item deleted) for an item the source marked
    // "delete_var".
    virtual bool DeleteMarkedCarrier(int carrier);
    virtual void OnRecordInitializer(int /*call*/, int /*carrier*/) {}
    virtual void OnRecordClassCreated(int /*cls*/, int /*carrier*/) {}

    // Annotations of a declaration (AnnotateDeclaration calls them in the
    // order of this list; AnnotateValue is the storage step's).
    virtual void AnnotateValue(int carrier);
    virtual void AnnotateCount(int /*carrier*/) {}
    // "name" when the rule renamed the item, "transparent" when the source
    // marks it.
    virtual void AnnotateAttributes(int carrier);
    virtual void AnnotateElementary(int /*carrier*/) {}
    // "redefine" with the redefined item.
    virtual void AnnotateRedefines(int carrier);
    virtual void AnnotateExtra(int /*carrier*/) {}
    virtual void AnnotateStorage(int /*carrier*/) {}
    // The value annotation of a figurative constant: Val.Str.
    virtual CStdString GetFigurativeAnnotation(int value);

    // The initialiser chain: each takes the object built so far and returns
    // the one that stands for it.
    virtual int InitializerHookA(int /*carrier*/, int object) { return object; }
    virtual int InitializerHookB(int /*carrier*/, int object) { return object; }
    virtual int InitializerHookC(int /*carrier*/, int object) { return object; }
    virtual int InitializerHookD(int /*carrier*/, int object) { return object; }
    virtual int InitializerHookE(int /*carrier*/, int object) { return object; }
    // jna(AUTOMATIC) called on the object for an item "JNA.csv" lists.
    virtual int AddJnaCall(int carrier, int object);
    virtual int InitializerHookF(int /*carrier*/, int object) { return object; }
    virtual int AddFactoryCall(int /*carrier*/, int object) { return object; }
    virtual bool IsDeclaredWithInitializer(int /*carrier*/) const { return false; }

    // The name of the class made for the group item.
    virtual CStdString GetRecordClassName(int object);
    // The type of the group carrier's field of the record class: the
    // class's name, in a FieldArrayRecord when the group occurs.
    virtual CStdString GetRecordTypeName(int carrier, int cls);
    // An ALL before the value: the value without it (true).
    virtual bool StripAll(int& /*value*/) { return false; }
    // The value an initialising statement assigns to an item marked
    // "no_init" (the statement becomes the assignment); -1.
    virtual int TakeInitialValue(int item);

    // The level-01/77 items of the program and the top items of the
    // copybook classes.
    void DeclareTopLevelItems();
    // The record class of the group carrier in the body, with its items.
    int CreateRecordClass(int carrier, int body);
    // A group an earlier rule typed with a class (the class of the copybook
    // that holds its items): its type is made again by GetRecordTypeName
    // and linked to that class, which is the result; -1 (the type left as
    // it stands) when the type names no class.
    int RetypeRecord(int carrier);
    // The items of a retyped group that no other step declared.
    void DeclareCopiedItems(int carrier);
    // The outermost class holding the body when a record class of the name
    // declared there would get a class file name longer than
    // MAX_CLASS_FILE_NAME; -1 when it fits (or the body is the outermost
    // class's own).
    int HoistedClassHolder(int body, const CStdString& name) const;
    // The name, or the name with _2, _3 ... when a class in the tree of the
    // outermost class has it.
    CStdString UniqueClassName(int outermost, const CStdString& name) const;
    void AnnotateDeclaration(int carrier);
    int BuildInitializerChain(int carrier, int value);
    // newRecord(Name.class) on the object (a placeholder when -1), after
    // the chain's JNA call and hooks.
    int AddRecordFactoryCall(int carrier, const CStdString& className, int value);
    // The clauses left over from the source go; declarations and what the
    // conversion made stay.
    void RemoveUnconvertedChildren(int item);
    void NumberFillers();
    // A number's literal becomes the integer (its whole part) or the string
    // of its text, negative when it was.
    int RewriteAsIntLiteral(int value);
    int RewriteAsStringLiteral(int value);
    // An item of a copybook class outside a method is public.
    void MakePublicInInclude(int item);

    // The source item's name (the rule's when it gave one).
    CStdString GetSourceName(int object) const;
    // The annotation form of the key; Val.<form of key>.
    CStdString Annotation(const char* key) const;
    CStdString ValueAnnotation(const char* key) const;
    // The text of a literal's value: the value of its last part.
    virtual CStdString GetLiteralText(int literal) const;
    void DeleteChildren(int object);
    // The source carrier.
    const CLangDataCarrier& Carrier(int carrier) const;

    int m_mainBody = -1;
    int m_transparent = -1;             // the value "transparent" in the source, -1
    std::map<int, int> m_recordClasses; // carrier -> its record class
    std::map<int, CStdString> m_names;  // object -> the name the rule gave it
    std::set<int> m_initialised;        // items a statement initialises ("no_init")
    std::set<int> m_declared;           // items DeclareItem took

private:
    // The object holds a child valued as given.
    int FindMarker(int object, const char* marker) const;
};
