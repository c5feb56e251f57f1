// The stub of the Java runtime library, written mechanically from the list of
// runtime names (JavaRuntime.def), which the compile gate compiles the
// produced code against (scripts/compile-gate.sh, tools/javastub.cpp).
//
// Every listed type becomes a source file in its package's folder, nested
// types inside their enclosing type. The stub is permissive where the list
// says so: a method listed without parameters takes any arguments
// (Object...), every method body throws, a class has a constructor without
// arguments besides the listed ones. It declares nothing the list does not
// name, and no instance field: a listed field is static (an annotation's
// element, an enum's constant, a constant). A signature names runtime types
// by their simple names; the stub writes their full names, so that a name
// the runtime shares with java.lang (Record) means the runtime's.
#pragma once

#include <string>
#include <vector>

// One file of the stub: its path below the stub's folder
// ("nl/hollowbrook/programstructure/Record.java") and its text.
struct SJavaStubFile
{
    std::string path;
    std::string text;
};

// The stub's files; false with the reason in error when the list cannot
// make one (a signature that names an ambiguous simple name, an owner that
// is no type).
bool MakeJavaRuntimeStub(std::vector<SJavaStubFile>& files, std::string& error);
