// The runtime names of JavaRuntime.def as a table.
#include "languages/java/JavaRuntime.h"

#include "base/StdArray.h"

namespace {

// Expands JavaRuntime.def into one constant table and answers lookups on it. Lookups by id go
// through IdIndex to a line of the table, and from there the owner ids lead up to the enclosing
// types and the package. Lookups by name scan the whole table, because one line may hold several
// names.
constexpr SJavaRtEntry kEntries[] = {
#define JAVA_RT_PACKAGE(id, name) {JRT_##id, JRT_NONE, EJavaRtKind::PACKAGE, name, ""},
#define JAVA_RT_TYPE(id, owner, name, kind, heading) {JRT_##id, JRT_##owner, EJavaRtKind::kind, name, heading},
#define JAVA_RT_MEMBER(id, owner, kind, name, signature) {JRT_##id, JRT_##owner, EJavaRtKind::kind, name, signature},
#define JAVA_RT_MEMBERS(owner, kind, signature, names) {JRT_NONE, JRT_##owner, EJavaRtKind::kind, names, signature},
#include "languages/java/JavaRuntime.def"
#undef JAVA_RT_PACKAGE
#undef JAVA_RT_TYPE
#undef JAVA_RT_MEMBER
#undef JAVA_RT_MEMBERS
};

constexpr int kEntryCount = static_cast<int>(sizeof(kEntries) / sizeof(kEntries[0]));

// The line of each ID: the IDs count the lines that have one, in order.
struct SIdIndex
{
    int line[JRT_COUNT] = {};
    SIdIndex()
    {
        for (int i = 0; i < kEntryCount; ++i)
        {
            if (kEntries[i].id != JRT_NONE)
                line[kEntries[i].id] = i;
        }
    }
};

const SIdIndex& IdIndex()
{
    // Built on the first call, so it does not depend on the order in which static objects are
    // initialised.
    static const SIdIndex index;
    return index;
}

// An entry's text may list several names, separated by blanks.
bool EntryNames(const SJavaRtEntry& entry, const CStdString& name)
{
    CStdString::CStringArray names;
    CStdString(entry.pszName).Split(' ', names);
    for (const CStdString& listed : names)
    {
        if (listed == name)
            return true;
    }
    return false;
}

} // namespace

const SJavaRtEntry* JavaRtEntries(int& count)
{
    count = kEntryCount;
    return kEntries;
}

// The id must be a real one, from 0 to below JRT_COUNT; JRT_NONE is -1 and no valid index.
const SJavaRtEntry& JavaRtEntry(EJavaRt id)
{
    return kEntries[IdIndex().line[id]];
}

const char* JavaRt(EJavaRt id)
{
    return JavaRtEntry(id).pszName;
}

EJavaRt JavaRtPackage(EJavaRt id)
{
    EJavaRt current = id;
    // JRT_NONE is tested first because it cannot be looked up. A package gives itself.
    while (current != JRT_NONE && JavaRtEntry(current).kind != EJavaRtKind::PACKAGE)
        current = JavaRtEntry(current).owner;
    return current;
}

CStdString JavaRtQualifiedName(EJavaRt id)
{
    const SJavaRtEntry& entry = JavaRtEntry(id);
    // Packages and members end the recursion with their listed name. A type Inner in Outer in
    // package a.b gives "a.b.Outer.Inner".
    if (!IsJavaRtType(entry.kind) || entry.owner == JRT_NONE)
        return entry.pszName;
    return JavaRtQualifiedName(entry.owner) + "." + entry.pszName;
}

bool JavaRtNames(const CStdString& name)
{
    for (const SJavaRtEntry& entry : kEntries)
    {
        if (entry.kind != EJavaRtKind::PACKAGE && EntryNames(entry, name))
            return true;
    }
    return false;
}

bool JavaRtNamesType(const CStdString& name)
{
    for (const SJavaRtEntry& entry : kEntries)
    {
        if (IsJavaRtType(entry.kind) && EntryNames(entry, name))
            return true;
    }
    return false;
}

bool JavaRtHasMember(EJavaRt type, const CStdString& name)
{
    return JavaRtHasMember(type, name, nullptr);
}

bool JavaRtHasMember(EJavaRt type, const CStdString& name, const char* pszSignature)
{
    for (const SJavaRtEntry& entry : kEntries)
    {
        // Nested types also have the type as owner, so they are excluded by kind. The signature is
        // compared as whole text, blanks included.
        if (entry.owner == type && !IsJavaRtType(entry.kind) &&
            (pszSignature == nullptr || CStdString(entry.pszSignature) == pszSignature) && EntryNames(entry, name))
            return true;
    }
    return false;
}
