// The names of the Java runtime library that the conversions write, from the
// one list of them, JavaRuntime.def.
//
// The conversion rules (COBOL, JCL, BMS) take a runtime name from here by its
// ID (JavaRt(JRT_RECORD) is "Record", JavaRtQualifiedName(JRT_RECORD)
// "nl.hollowbrook.programstructure.Record"), and the stub generator
// (JavaRuntimeStub.h) writes the stub of the runtime from the same entries,
// so the names the produced code uses and the names the compile gate checks
// them against cannot drift apart.
//
// The list holds packages, the types in them (nested types under their
// enclosing type) and the members of each type with their signatures. A
// member line may stand for a vocabulary of several names with one
// signature (the options of a CICS command); those have no ID of their own.
#pragma once

#include "base/StdString.h"

// The IDs of the entries that have one, in list order.
enum EJavaRt : int
{
#define JAVA_RT_PACKAGE(id, name) JRT_##id,
#define JAVA_RT_TYPE(id, owner, name, kind, heading) JRT_##id,
#define JAVA_RT_MEMBER(id, owner, kind, name, signature) JRT_##id,
#define JAVA_RT_MEMBERS(owner, kind, signature, names)
#include "languages/java/JavaRuntime.def"
#undef JAVA_RT_PACKAGE
#undef JAVA_RT_TYPE
#undef JAVA_RT_MEMBER
#undef JAVA_RT_MEMBERS
    JRT_COUNT,
    // A vocabulary line's entry, or no owner.
    JRT_NONE = -1
};

// What an entry declares.
enum class EJavaRtKind
{
    PACKAGE,
    // Types.
    CLASS,
    ABSTRACT,
    INTERFACE,
    ANNOTATION,
    ENUM,
    // Members.
    METHOD,
    STATIC,
    FIELD,
    CONSTRUCTOR
};

// One line of the list: for a vocabulary line (JAVA_RT_MEMBERS) the names
// are separated by blanks and the ID is JRT_NONE.
struct SJavaRtEntry
{
    EJavaRt id;
    EJavaRt owner;
    EJavaRtKind kind;
    const char* pszName;
    const char* pszSignature;
};

// Every line of the list, in its order.
const SJavaRtEntry* JavaRtEntries(int& count);

// The entry of an ID.
const SJavaRtEntry& JavaRtEntry(EJavaRt id);
// Its name as the produced code writes it unqualified: a type's simple name,
// a member's name, a package's dotted name.
const char* JavaRt(EJavaRt id);
// A type's full name (package, enclosing types, name), a package's dotted
// name; a member's name.
CStdString JavaRtQualifiedName(EJavaRt id);
// The package that holds a type (the type's own for a nested one).
EJavaRt JavaRtPackage(EJavaRt id);
// The type lists a member of that name (on a line of its own or in a
// vocabulary line): an enum's constant, a method, a field.
bool JavaRtHasMember(EJavaRt type, const CStdString& name);
// The same for a member of that signature, as the list writes it ("Self
// (Runnable procedure)"): a rule that passes an argument of its own kind
// (a lambda, a method reference) asks for the overload that takes it; a
// null signature is any.
bool JavaRtHasMember(EJavaRt type, const CStdString& name, const char* pszSignature);
// Some line of the list names a type or member so (its simple name): a name
// the produced code may use without declaring it.
bool JavaRtNames(const CStdString& name);
// Some type of the list has that simple name: a class the conversion
// declares must not take it, or the runtime's type is hidden where the
// class uses it, and the stub would declare the class's name.
bool JavaRtNamesType(const CStdString& name);

inline bool IsJavaRtType(EJavaRtKind kind)
{
    return kind >= EJavaRtKind::CLASS && kind <= EJavaRtKind::ENUM;
}
