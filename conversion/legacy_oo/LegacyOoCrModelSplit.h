// The rules that split a program's target model into the models of their
// own files, in their order:
//  - "model_interfaces" gives a program that is no test module its
//    prototype interface: a model of the interfaces package holding the
//    public interface "I<class>" (extends PrototypeInterface) with the run
//    method, whose parameters are copies of the program's @Param fields in
//    their numbered order; the record classes those parameters are typed
//    with move into the interface, and the program imports them and the
//    interface and is annotated @Prototype(I<class>.class);
//  - "partial_class" moves the program's data class ("<class>Data") into a
//    model of its own in the program's package, which the producer writes
//    as the file of that class; the program imports each of its classes.
//    An empty data class is deleted;
//  - "model_includes" moves every copybook class (its include wrapper)
//    into a model "cpb_<class name in lower case>", which the producer
//    writes as a class of the includes package; the program imports the
//    classes. A copybook class is shared: the first program that reaches
//    its model creates it, every later one drops its own copy and imports
//    the first one's. The class name carries the copybook's whole REPLACING
//    text, so copies with other replacements are other classes (and other
//    models). A code copybook's model publishes the methods that code
//    outside the copybook calls, and its run method reaches the program's
//    procedures through its "prg" parameter (the program interface).
//
// The data declarations nest the record classes of the program's own items
// in the program class; the split first gathers them into the data class,
// whose classes they are (GatherDataClasses), so that the interface and the
// data model take them from there. A class whose name the program class
// already resolves otherwise (the data class's own name, an import, the
// interface) stays nested, where it shadows that name as before.
#pragma once

#include "conversion/legacy_oo/LegacyOoConversionRule.h"

#include <set>

// What the three rules share: finishing the models they create, readying
// a subtree to leave the program model, and the data class.
class CLegacyOoModelSplitRule : public CLegacyOoConversionRule
{
public:
    using CLegacyOoConversionRule::CLegacyOoConversionRule;

    // Moves the record classes of the main class body into the body of the
    // root (data) class, then readies the data class to leave the model;
    // nothing once they are there. The number of classes moved.
    int GatherDataClasses();

protected:
    // Saves, unloads and releases a model the rule created.
    void FinishModel(int idModel);
    // The subtree leaves the model the last rule and the converter's check
    // work on: what a rule marked for deletion goes now, and what the rules
    // could not convert is reported and kept as comments.
    void PrepareToLeave(int object);
};

class CLegacyOoCrModelInterfaces : public CLegacyOoModelSplitRule
{
public:
    static constexpr const char* NAME = "model_interfaces";
    // The interface every prototype interface extends.
    static constexpr const char* PROTOTYPE_INTERFACE = "PrototypeInterface";

    CLegacyOoCrModelInterfaces() : CLegacyOoModelSplitRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CLegacyOoCrModelInterfaces(*this); }
    bool Convert() override;

    // The run method with the return type and the parameters of the
    // program, and the imports their types need.
    void FillPrototypeInterface(int idModel, int interfaceBody);
    // Moves the classes of the data class body that the interface's types
    // name (directly or in an array or control wrapper) into the interface,
    // pass after pass, and makes the program import them and the interface.
    void MoveParameterClasses(int rootClassBody, int idModel, int interfaceBody);

private:
    // The model's source, package and public interface, extending the
    // prototype interface, with its comment, its imports and its run
    // method; the interface's body, -1 without the model.
    int CreatePrototypeInterface(int idModel, const CStdString& interfaceName, const CStdString& className);
    // The import that makes the type of the @Param member resolve in the
    // interface (a class of a copybook, whichever copybook it stands in);
    // empty when it needs none.
    CStdString GetParameterImport(int member);
    // The import of the copybook class a type names first (a copybook's own
    // class before a record class nested in one); empty when no copybook
    // of the program declares it.
    CStdString GetCopybookClassImport(const CStdString& typeText);
    // The simple name of the class a type's text names first.
    static CStdString GetNamedClass(const CStdString& typeText);
    // Imports the copybook classes that the types of the interface (its
    // parameters and the fields of the classes that moved in) name and no
    // import or declaration makes known there; a class of the program that
    // it cannot import is a warning with the source.
    void ImportNamedClasses(int idModel, int interfaceBody);
};

class CLegacyOoCrPartialClass : public CLegacyOoModelSplitRule
{
public:
    static constexpr const char* NAME = "partial_class";
    // The name of the data class's model: the class name and this suffix.
    static constexpr const char* MODEL_SUFFIX = ".Data";

    CLegacyOoCrPartialClass() : CLegacyOoModelSplitRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CLegacyOoCrPartialClass(*this); }
    // False (an error) when the data class's model exists already.
    bool Convert() override;

    // The program imports every class of the data class.
    void AddDataMemberImports();
    // After the data class went into its model; nothing here.
    virtual void OnDataClassMoved(int idModel, int cls);
};

class CLegacyOoCrModelIncludes : public CLegacyOoModelSplitRule
{
public:
    static constexpr const char* NAME = "model_includes";
    // The prefix of the models of copybook classes.
    static constexpr const char* MODEL_PREFIX = "cpb_";

    CLegacyOoCrModelIncludes() : CLegacyOoModelSplitRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CLegacyOoCrModelIncludes(*this); }
    bool Convert() override;

    // Every method of the wrapper's class called from outside the copybook
    // becomes public.
    void PublishCalledMethods(int wrapper);
    // The methods of a code copybook (its run method and the paragraphs it
    // begins) call the program's procedures through their program
    // parameter, which every method that calls them, or calls a method of
    // the class that needs it, takes; the parameter's type (the program
    // interface) or an empty text.
    CStdString QualifyProgramCalls(int wrapper);
    // The program calls the paragraphs the copybook begins through the
    // field that holds the class's instance, passing itself to those that
    // take the program.
    void QualifyCopybookCalls(int cls, const std::set<int>& needs);

    // The model name of a copybook class: "cpb_" and the name in lower case.
    static CStdString GetModelName(const CStdString& className);

private:
    // The types in the wrapper's class that name a record class of the
    // program class name it by its full name, where it went.
    void QualifyRecordTypes(int wrapper);
    // The program's class imports (not those of a whole package) whose
    // class the wrapper's class refers to, but for its own name.
    void CollectUsedImports(int wrapper, const CStdString& className, CStdArray<CStdString>& imports);
    // Moves the wrapper into the new model and lifts its parts under the
    // model's root.
    void MoveWrapper(int idModel, int wrapper);
};
