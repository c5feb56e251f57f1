// CBmsJavaCreate: the display-file writer of the BMS conversion (rule "map").
//
// For one BMS map set it adds to the Java target model one display-file
// class for the terminal emulation of the runtime library, in the package
// "com.velder.q7.converted.display"; every runtime name it writes comes
// from the list of them (JavaRuntime.def):
//
//   @DisplaySize(r = 24, c = 80)
//   @ControlKey(Key.ENTER) ... @ControlKey(Key.CA03)
//   @DisplayFileDefinition
//   public class ACCTSET {
//      @RecordDefinition
//      public class ACCTMAP {
//         @DisplayItem(r = 1, c = 1, t = "ACCOUNT INQUIRY", usage = Output)
//         @DisplayAttr(value = HighIntensity)
//         @DisplayAttr(value = Protect)
//         DisplayText ACCTMAP_label_1;
//         @Length(10)
//         @DisplayItem(r = 3, c = 14, usage = Both)
//         @DisplayAttr(value = PositionCursor)
//         FieldString ACCTID;
//      }
//   }
//
// The class is named after the map set's label (the source file's name when
// it has none), each record class after its map, each field after its label,
// all through the BMS naming rule, so every name is a Java identifier. A
// field without a label (a text on the screen) is a "DisplayText" named
// after its map with "_label_" and a number counted over the whole map set.
// The "t" element is the text of the INITIAL literal (its apostrophes gone,
// a doubled apostrophe made one, the line breaks of a continuation gone),
// written as a Java string literal. The words of ATTRB= act as
// BmsDisplayAttributes.def says (the first word that sets "usage" sets it);
// after the last, a dark protected field gets
// "Hidden" and "Protect", a dark one "Nondisplay", a protected one "Protect".
#pragma once

#include "conversion/bms/BmsJavaConverter.h"

class CBmsJavaCreate : public CBmsJavaConversionRule
{
public:
    static constexpr const char* NAME = "map";
    static constexpr const char* PACKAGE = "com.velder.q7.converted.display";
    // The screen and the keys the display-file class declares.
    static constexpr int SCREEN_ROWS = 24;
    static constexpr int SCREEN_COLUMNS = 80;
    static constexpr int FUNCTION_KEYS = 24;
    static constexpr int ATTENTION_KEYS = 3;

    // What a word of ATTRB= does (BmsDisplayAttributes.def).
    enum EAttributeEffect : int
    {
        ATTRIBUTE_ATTR,
        ATTRIBUTE_USAGE,
        ATTRIBUTE_PROTECTED,
        ATTRIBUTE_DARK,
        ATTRIBUTE_NUMERIC
    };
    struct SAttribute
    {
        const char* pszWord;
        EAttributeEffect effect;
        EJavaRt value;
    };

    CBmsJavaCreate() : CBmsJavaConversionRule(NAME) {}
    CBmsJavaCreate(const CBmsJavaCreate& other) = default;
    CBmsJavaCreate& operator=(const CBmsJavaCreate& other) = default;
    ~CBmsJavaCreate() override;

    CUvoConversionRule* Clone() const override;
    // The display-file class with its record classes; true.
    bool Convert() override;

    // The leading "0" characters removed; a text of zeros only gives "0".
    static CStdString StripLeadingZeros(const CStdString& text);
    // The text of an INITIAL literal (see above).
    static CStdString InitialText(const CStdString& literal);
    // The imports of every display-file class, in order: the runtime's
    // packages and types the class names.
    static void GetImports(CStdArray<CStdString>& imports);
    // The ATTRB word's entry; null for a word that adds nothing.
    static const SAttribute* FindAttribute(const CStdString& word);

private:
    // The naming rules: the parameter's, else the BMS parameter's.
    const CJavaTargetParm& Names() const;
    // The class with its annotations; returns its code block.
    int AddDisplayFileClass();
    void AddRecordClasses(int displayBlock);
    void AddField(int block, int field, const CStdString& screenName, int& labelCounter);
    // The words of the field's ATTRB=, in order.
    void GetAttributeWords(int field, CStdArray<CStdString>& words) const;
    void AddDisplayItem(int declaration, int field, const CStdArray<CStdString>& words);
    // An annotation "@Type(...)" of the object; returns it.
    int Annotate(int object, EJavaRt type);
    // The element "name = value" of an annotation: an int, a string, or a
    // name (a constant the imports make visible).
    void AddIntElement(int annotation, EJavaRt name, int value);
    void AddStringElement(int annotation, EJavaRt name, const CStdString& value);
    void AddNameElement(int annotation, const char* name, EJavaRt value);
    // @DisplayAttr(value = <value>) on the declaration.
    void AddDisplayAttr(int declaration, EJavaRt value);
};
