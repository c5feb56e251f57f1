// CJavaTargetParm: the naming rules of the generated Java.
#include "conversion/java_target/JavaTargetParm.h"

#include "languages/java/JavaText.h"

#include <string>

namespace {

// Mainframe name characters that Java identifiers cannot hold, spelled out.
struct SSpelledCharacter
{
    char ch;
    const char* text;
};

constexpr SSpelledCharacter kSpelled[] = {
    {'@', "at_"},
    {'#', "hash_"},
    {'$', "dlr_"},
};

// Methods of the runtime's job classes that a generated name may not take.
constexpr const char* kRuntimeReservedWords[] = {
    "closeFiles",
};

bool IsAsciiDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

char AsciiUpper(char ch)
{
    return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

char AsciiLower(char ch)
{
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

// The legacy characters spelled out; '-' and every character that cannot
// continue a Java identifier become '_'.
std::string SpellOut(const std::string& name)
{
    std::string out;
    for (char ch : name)
    {
        const char* spelled = nullptr;
        for (const SSpelledCharacter& s : kSpelled)
            spelled = s.ch == ch ? s.text : spelled;
        if (spelled != nullptr)
            out += spelled;
        else
            out += IsJavaIdentifierPart(ch) ? ch : '_';
    }
    return out;
}

// An underscore at the end or before a digit stays; any other goes and the
// character that takes its place becomes a capital (which is visited in
// turn when it is an underscore itself).
void JoinWords(std::string& s)
{
    size_t i = 0;
    while (i < s.size())
    {
        if (s[i] != '_' || i + 1 == s.size() || IsAsciiDigit(s[i + 1]))
        {
            ++i;
            continue;
        }
        s.erase(i, 1);
        s[i] = AsciiUpper(s[i]);
    }
}

} // namespace

CJavaTargetParm::~CJavaTargetParm() = default;

CStdString CJavaTargetParm::GetBasePackage() const
{
    return CStdString();
}

bool CJavaTargetParm::IsReservedWord(const CStdString& word) const
{
    return IsReservedName(word);
}

CStdString CJavaTargetParm::GetClassName(const CStdString& name) const
{
    CStdString cls = MakeIdentifier(name, true);
    if (!cls.IsEmpty() && !IsJavaTypeName(cls))
        cls = "My" + cls;
    return cls;
}

CStdString CJavaTargetParm::MakeJavaIdentifier(const CStdString& name, bool bLowerCase, bool bCapitalise)
{
    if (name.IsEmpty())
        return name;
    std::string s = SpellOut(name.Str());
    if (bLowerCase)
    {
        for (char& ch : s)
            ch = AsciiLower(ch);
    }
    JoinWords(s);
    if (bCapitalise)
        s[0] = AsciiUpper(s[0]);
    if (!IsJavaIdentifierStart(s[0]))
        s.insert(s.begin(), '_');
    CStdString identifier(s);
    if (IsReservedName(identifier))
    {
        s[0] = AsciiUpper(s[0]);
        identifier = "my" + CStdString(s);
    }
    return identifier;
}

bool CJavaTargetParm::IsReservedName(const CStdString& word)
{
    if (IsJavaReservedWord(word))
        return true;
    for (const char* reserved : kRuntimeReservedWords)
    {
        if (word == reserved)
            return true;
    }
    return false;
}

const char* const* CJavaTargetParm::RuntimeReservedWords(int& count)
{
    count = static_cast<int>(sizeof(kRuntimeReservedWords) / sizeof(kRuntimeReservedWords[0]));
    return kRuntimeReservedWords;
}
