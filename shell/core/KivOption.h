// CKivOption: one typed setting of a project.
//
// A group, a switch, a number, a text, a file-system path or a choice from a
// list. The option tree holds one option per node and hands out copies; a
// changed copy reaches the tree only when it is stored back (SetItem), and
// the tree stores only options that are valid (IsValid). Options are plain
// values: copied and compared field by field.
//
// The fields are public because the project-file reader fills an option as
// the file gives it (it may break the invariants below; only its value is
// ever taken over by the merge). Code that defines options uses the definers
// and setters, which keep the invariants: a Group's value is empty; only Path
// options carry the relative-path flag, set exactly when the base path is not
// empty; only Choice options hold choices.
#pragma once

#include "base/StdArray.h"
#include "base/StdPath.h"
#include "base/StdString.h"
#include "shell/core/KivOptionPath.h"

// Type codes (KivOptionType, KivOptionTypes.def). The two codes after the
// types are search codes of CKivOptionTree::FindOptions only.
enum KivOptionType : int
{
    KIVOPT_UNDEFINED = -1,
#define KIV_OPTION_TYPE(id, text) KIVOPT_##id,
#include "shell/core/KivOptionTypes.def"
#undef KIV_OPTION_TYPE
    KIVOPT_ANY_VALUE,  // FindOptions: every option that is not a Group
    KIVOPT_CHILDREN_OF // FindOptions: the children of the node given as subtype
};

// Subtype codes (KivOptionSubtype): Group subtypes (KivGroupSubtypes.def),
// then Path subtypes (KivPathSubtypes.def), each counted from 0.
enum KivOptionSubtype : int
{
    KIVSUB_NONE = -1,
#define KIV_GROUP_SUBTYPE(id, text) KIVSUB_##id,
#include "shell/core/KivGroupSubtypes.def"
#undef KIV_GROUP_SUBTYPE
    KIVSUB_GROUP_COUNT,
    KIVSUB_PATH_BEFORE_FIRST = -1,
#define KIV_PATH_SUBTYPE(id, text) KIVSUB_##id,
#include "shell/core/KivPathSubtypes.def"
#undef KIV_PATH_SUBTYPE
    KIVSUB_PATH_COUNT
};

using CKivStringArray = CStdArray<CStdString>;

class CKivOption
{
public:
    CKivOption() { Reset(); }
    CKivOption(const CKivOption& other) = default;
    CKivOption(CKivOption&& other) noexcept = default;
    CKivOption& operator=(const CKivOption& other) = default;
    CKivOption& operator=(CKivOption&& other) noexcept = default;
    virtual ~CKivOption() = default;

    // Undefined: no flags, type and subtype -1, texts, choices and base empty.
    void Reset();

    // Every field equal (texts case-sensitive).
    bool operator==(const CKivOption& other) const;
    bool operator!=(const CKivOption& other) const { return !(*this == other); }
    // Every field but value and default value equal.
    bool IsSameDefinition(const CKivOption& other) const;

    // ---- definers: Reset, then name, type, subtype and default (= value) ----
    void SetGroup(const CStdString& name);
    // Kept for the class's interface; the program itself does not call it.
    void SetInputGroup(const CStdString& name);
    void SetIoGroup(const CStdString& name);
    void SetOutputGroup(const CStdString& name);
    void SetBoolean(const CStdString& name, bool value);
    void SetInteger(const CStdString& name, int value);
    void SetFloatingPoint(const CStdString& name, double value);
    void SetString(const CStdString& name, const CStdString& value);
    void SetPath(const CStdString& name, const CKivOptionPath& basePath, const CStdString& value);
    void SetFile(const CStdString& name, const CKivOptionPath& basePath, const CStdString& value);
    void SetDirectory(const CStdString& name, const CKivOptionPath& basePath, const CStdString& value);
    void SetChoice(const CStdString& name);
    void SetChoice(const CStdString& name, const CKivStringArray& choices, const CStdString& value);
    // The choice at the index becomes default and value; an index out of
    // range leaves both empty.
    void SetChoice(const CStdString& name, const CKivStringArray& choices, int index);

    // ---- flags and structure ------------------------------------------------
    void SetReadOnly(bool readOnly) { m_bReadOnly = readOnly; }
    bool IsReadOnly() const noexcept { return m_bReadOnly; }
    void SetArray(bool array) { m_bArray = array; }
    // Path options only: stores the base and sets the relative-path flag
    // exactly when it is not empty.
    void SetBasePath(const CKivOptionPath& basePath);
    const CKivOptionPath& GetBasePath() const noexcept { return m_basePath; }
    // Choice options only: replaces the choices; a non-empty list sets the
    // value to its first entry.
    void SetChoices(const CKivStringArray& choices);
    void SetChoicesText(const CStdString& text, char separator);
    void GetChoices(CKivStringArray& choices) const;
    CStdString GetChoicesText(char separator) const;

    const CStdString& GetName() const noexcept { return m_strName; }
    void SetName(const CStdString& name) { m_strName = name; }
    int GetType() const noexcept { return m_nType; }
    int GetSubtype() const noexcept { return m_nSubtype; }
    // Path options only (no effect on others).
    void SetPathSubtype(int subtype);
    const CStdString& GetDefaultValue() const noexcept { return m_strDefault; }

    // ---- predicates -------------------------------------------------------------
    bool IsArray() const noexcept { return m_bArray; }
    bool IsRelative() const noexcept { return m_bRelative; }
    bool IsUndefined() const noexcept { return m_nType == KIVOPT_UNDEFINED; }
    bool IsGroup() const noexcept { return m_nType == KIVOPT_GROUP; }
    bool IsNormalGroup() const noexcept { return IsGroup() && m_nSubtype == KIVSUB_NORMAL; }
    bool IsInputGroup() const noexcept { return IsGroup() && m_nSubtype == KIVSUB_INPUT; }
    bool IsIoGroup() const noexcept { return IsGroup() && m_nSubtype == KIVSUB_IO; }
    bool IsOutputGroup() const noexcept { return IsGroup() && m_nSubtype == KIVSUB_OUTPUT; }
    bool IsBoolean() const noexcept { return m_nType == KIVOPT_BOOLEAN; }
    bool IsInteger() const noexcept { return m_nType == KIVOPT_INTEGER; }
    bool IsFloatingPoint() const noexcept { return m_nType == KIVOPT_FLOAT; }
    bool IsString() const noexcept { return m_nType == KIVOPT_STRING; }
    bool IsPath() const noexcept { return m_nType == KIVOPT_PATH; }
    bool IsPathAny() const noexcept { return IsPath() && m_nSubtype == KIVSUB_ANY; }
    bool IsFile() const noexcept { return IsPath() && m_nSubtype == KIVSUB_FILE; }
    bool IsDir() const noexcept { return IsPath() && m_nSubtype == KIVSUB_DIR; }
    bool IsChoice() const noexcept { return m_nType == KIVOPT_CHOICE; }

    // ---- values (a Group gives the neutral result) ------------------------------
    CStdString GetValueText() const;
    bool GetValueBoolean() const;
    // Choice: the value's position among the choices, -1 when absent.
    // Others: the value's leading decimal digits (0 when there are none).
    int GetValueInteger() const;
    double GetValueFloatingPoint() const;
    void GetValuePath(CStdPath& path) const;

    // Setters: no effect on a Group, no validation.
    void SetValueText(const CStdString& text);
    void SetValueBoolean(bool value);
    void SetValueInteger(int value);
    void SetValueFloatingPoint(double value);
    void SetValuePath(const CStdPath& path);

    // ---- validation and type names ----------------------------------------------
    bool IsValid() const;
    CStdString GetTypeText(bool lower = false) const;
    CStdString GetSubtypeText(bool lower = false) const;
    static CStdString TypeText(int type, bool lower = false);
    static CStdString SubtypeText(int type, int subtype, bool lower = false);
    // Code of a type or subtype text ignoring case; -1 when it is none.
    static int ParseType(const CStdString& text);
    static int ParseSubtype(const CStdString& text);

    // ---- fields, in their order -------------------------------------------------
    bool m_bArray = false;          // held by the tree as a run of elements plus an end-of-array node
    bool m_bReadOnly = false;       // the user may not change it; a project file's value is not taken
    bool m_bRelative = false;       // Path only: relative to the base option's directory
    int m_nType = KIVOPT_UNDEFINED;
    int m_nSubtype = KIVSUB_NONE;
    CStdString m_strName; // without array postfix
    CStdString m_strValue;
    CStdString m_strDefault;        // given at definition; compared and copied only
    CKivStringArray m_astrChoices;  // Choice only, in display order
    CKivOptionPath m_basePath;      // Path only: option path of the base directory option

private:
    void Define(const CStdString& name, int type, int subtype, const CStdString& value);
};
