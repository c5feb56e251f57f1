// CLegacyOoConverter: source files, comments and the report of what stayed
// in the legacy form.
#include "conversion/legacy_oo/LegacyOoConverter.h"

#include "conversion/legacy_oo/LegacyOoConversionParm.h"
#include "model/lang/LangCommentView.h"
#include "shell/core/KivRunTimeInfo.h"

namespace {

// The step name of the model check after the report.
constexpr const char* kStepUnconverted = "ReportUnconverted";

} // namespace

// Makes a new tally. The copy constructor and the assignment below only share the pointer, so a
// tally lives as long as the last converter that holds it.
CLegacyOoConverter::CLegacyOoConverter() : m_pTally(std::make_shared<CLegacyOoConversionTally>()) {}

CLegacyOoConverter::CLegacyOoConverter(const CLegacyOoConverter& other)
    : CUvoConverterThread(other), m_pTally(other.m_pTally)
{
}

CLegacyOoConverter& CLegacyOoConverter::operator=(const CLegacyOoConverter& other)
{
    if (this == &other)
        return *this;
    CUvoConverterThread::operator=(other);
    m_pTally = other.m_pTally;
    return *this;
}

CLegacyOoConverter::~CLegacyOoConverter() = default;

void CLegacyOoConverter::CleanCommentText(CStdString& text)
{
    // Only the start of the text and positions right after a newline are examined, and each line
    // loses one star at most: "** x" becomes "* x".
    for (int i = 0; i < text.GetLength(); ++i)
    {
        if (i != 0 && text[i - 1] != '\n')
            continue;
        // The skip over blanks stops at the last character, so text[m] below stays in range even
        // for a line of blanks.
        int m = i;
        while (m + 1 < text.GetLength() && text[m] == ' ')
            ++m;
        if (m + 2 < text.GetLength() && text[m] == '*' && text[m + 1] != '/')
            text.Delete(m, 1);
    }
    if (!text.EndsWith("*"))
        text.Trim();
}

void CLegacyOoConverter::ConvertCommentText(CStdString& text)
{
    CleanCommentText(text);
}

void CLegacyOoConverter::RebasePath(const CStdPath&, const CStdPath& targetPrefix, const CStdPath& path, CStdPath& out)
{
    out = targetPrefix;
    out.SetFileName(path.GetFileName());
}

EUvoItemResult CLegacyOoConverter::RunRules(CUvoWorkloadItem& item, const CUvoConversionBatch& batch)
{
    const EUvoItemResult result = CUvoConverterThread::RunRules(item, batch);
    auto* pParm = dynamic_cast<CLegacyOoConversionParm*>(GetParm());
    // Batches count from 0: with three batches only number 2 goes on to the report, when the rules
    // of the earlier ones are done.
    if (result != UVO_ITEM_CONVERTED || pParm == nullptr || batch.nBatchNr + 1 != batch.nBatchCount)
        return result;
    CLegacyOoUnconverted report(*pParm, m_pTally.get());
    report.Run();
    // The report is written before the model check, so a model that fails the check has still been
    // reported and counted.
    CTorvaModel* pTarget = pParm->GetTargetModel();
    if (pTarget != nullptr && !pParm->CheckModel(kStepUnconverted, *pTarget))
        return UVO_ITEM_FAILED;
    return result;
}
