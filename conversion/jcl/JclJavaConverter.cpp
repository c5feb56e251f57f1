// CJclJavaConverter: target language, parameter, rules and comment clean-up
// of the JCL-to-Java conversion.
#include "conversion/jcl/JclJavaConverter.h"

#include "languages/jcl/JclModel.h"
#include "conversion/jcl/JclJavaConversionParm.h"
#include "conversion/jcl/JclJavaCrJob.h"
#include "conversion/jcl/JclJavaRefactor.h"
#include "model/lang/LangCommentView.h"

namespace {

// The characters of a comment box's frame.
constexpr const char* kFrameCharacters = " *=";
// A comment that begins so is rewritten (see the header).
constexpr const char* kControlWord = "CONTROL";
// The character of "CONTROL" that goes (0-based).
constexpr int kControlDropped = 5;

// One character outside the frame set is enough for false. An empty text gives true, but the
// caller here passes at least one character.
bool IsFrame(const CStdString& text)
{
    for (char ch : text.Str())
    {
        if (CStdString(kFrameCharacters).Find(ch) < 0)
            return false;
    }
    return true;
}

} // namespace

CJclJavaConverter::~CJclJavaConverter() = default;

CStdThread* CJclJavaConverter::Clone() const
{
    return new CJclJavaConverter(*this);
}

CUvoConversionParm* CJclJavaConverter::CreateParm()
{
    auto* pParm = new CJclJavaConversionParm();
    pParm->SetHandler(GetHandler());
    return pParm;
}

void CJclJavaConverter::RegisterRefactoringRules()
{
    AddRefactoringRule(
        new CUvoTinyWrapperRule<JCL_REFACTOR_CARD_DATA, CJclJavaRefactorCardData>(new CJclJavaRefactorCardData()));
    AddRefactoringRule(new CUvoTinyWrapperRule<JCL_REFACTOR_DATA_DEFINITIONS, CJclJavaRefactorDataDefinitions>(
        new CJclJavaRefactorDataDefinitions()));
    AddRefactoringRule(
        new CUvoTinyWrapperRule<JCL_REFACTOR_HIERARCHY, CJclJavaRefactorHierarchy>(new CJclJavaRefactorHierarchy()));
}

void CJclJavaConverter::RegisterConversionRules()
{
    AddConversionRule(new CJclJavaCrJob());
}

void CJclJavaConverter::ConvertCommentText(CStdString& text)
{
    text = CleanCommentText(text);
}

CStdString CJclJavaConverter::CleanCommentLine(const CStdString& line)
{
    return CleanCommentText(line.StartsWith("//*") ? line.Mid(2) : line);
}

CStdString CJclJavaConverter::CleanCommentText(const CStdString& original)
{
    CStdString text = original;
    text.TrimLeft();
    if (text.StartsWith("*"))
        text = text.Mid(1);
    if (text.StartsWith("// "))
        text = text.Mid(3);
    else if (text.StartsWith("//"))
        text = text.Mid(2);
    text.TrimRight();
    if (text.GetLength() > COMMENT_WIDTH)
    {
        // A text of 70 characters has a cut of 5. If its first five are frame characters they are
        // dropped, otherwise the text is shortened at its right end.
        const int cut = text.GetLength() - COMMENT_WIDTH;
        if (IsFrame(text.Left(cut)))
            text = text.Mid(cut);
        else
        {
            // Noted before the text is shortened, because the closing star is among the characters
            // that Left drops. Trimming the left end may already bring the text within the width,
            // and then nothing more is cut.
            const bool bBoxEnd = text.EndsWith("*");
            text.TrimLeft();
            if (text.GetLength() > COMMENT_WIDTH)
            {
                text = text.Left(COMMENT_WIDTH);
                if (bBoxEnd && text.EndsWith(" "))
                    text.SetAt(COMMENT_WIDTH - 1, '*');
            }
        }
    }
    // Tested last, on the shortened text, which must begin with the word itself: a blank in front
    // prevents the match. One character goes and one comes, so the width still holds.
    if (text.StartsWith(kControlWord))
        text = " " + text.Left(kControlDropped) + text.Mid(kControlDropped + 1);
    return text;
}
