// CCblOoCrStatIf: IF statements get their condition part; NEXT SENTENCE
// becomes a break out of the sentence.
#include "conversion/cobol/CblOoCrStatIf.h"

#include "languages/cobol/CobolModel.h"
#include "languages/cobol/CobolProducer.h"
#include "languages/java/JavaModel.h"

namespace {

using M = CCobolModel;

// The parts of the source that hold the statements of a sentence.
bool IsSentenceHolder(int symbol)
{
    return symbol == M::SYM_PARAGRAPH || symbol == M::SYM_SECTION || symbol == M::SYM_DIVISION_PROCEDURE;
}

} // namespace

bool CCblOoCrStatIf::Convert()
{
    COoModel* pTarget = GetTargetModel();
    if (pTarget == nullptr)
        return true;
    const CStdArray<int> statements = pTarget->GetSymbolTable().GetUsers(OO_SYM_STAT_IF);
    for (int statement : statements)
    {
        const int condition = pTarget->GetFirstChild(statement);
        const int symbol = pTarget->GetSymbolId(condition);
        // An if that a rule built has its condition part already.
        if (condition == -1 || symbol == OO_SYM_EXPR_CONDITION || symbol == OO_SYM_THEN || symbol == OO_SYM_ELSE)
            continue;
        // A condition with a copybook's code in it stays COBOL: the IF is
        // reported as not converted.
        if (HoldsStatements(condition))
            continue;
        pTarget->InsertParent(condition, OO_SYM_EXPR_CONDITION);
    }
    const int nextSentence = GetSymbolId(M::SYM_STAT_NEXT_SENTENCE);
    if (nextSentence == -1)
        return true;
    int labels = 0;
    const CStdArray<int> jumps = pTarget->GetSymbolTable().GetUsers(nextSentence);
    for (int jump : jumps)
    {
        if (pTarget->GetObjectConst(jump).IsUsed())
            ConvertNextSentence(jump, labels);
    }
    return true;
}

int CCblOoCrStatIf::FindSentenceStatement(int object) const
{
    const COoModel* pTarget = GetTargetModel();
    const CTorvaModel* pSource = GetSourceModel();
    for (int x = object; x != -1; x = pTarget->GetParent(x))
    {
        const int original = pTarget->GetExternalId(x);
        if (original < 0 || !pSource->IsValidObjectId(original))
            continue;
        if (IsSentenceHolder(pSource->GetSymbolId(pSource->GetParent(original))))
            return pTarget->GetSymbolId(pTarget->GetParent(x)) == OO_SYM_CODE_BLOCK ? x : -1;
    }
    return -1;
}

bool CCblOoCrStatIf::EndsSentence(int statement) const
{
    const CTorvaModel* pSource = GetSourceModel();
    const int original = GetTargetModel()->GetExternalId(statement);
    const int holder = pSource->GetParent(original);
    if (pSource->GetChild(holder, pSource->GetChildCount(holder) - 1) == original)
        return true;
    return CCobolProducer::FindSentencePeriod(*pSource, original) != -1;
}

bool CCblOoCrStatIf::IsLastAction(int object, int statement) const
{
    const COoModel* pTarget = GetTargetModel();
    for (int x = object; x != statement; x = pTarget->GetParent(x))
    {
        const int parent = pTarget->GetParent(x);
        if (parent == -1)
            return false;
        const int symbol = pTarget->GetSymbolId(parent);
        if (symbol == OO_SYM_CODE_BLOCK)
        {
            if (pTarget->GetChild(parent, pTarget->GetChildCount(parent) - 1) != x)
                return false;
        }
        // Only the branches of an if pass control on to what follows it.
        else if (symbol != OO_SYM_THEN && symbol != OO_SYM_ELSE && symbol != OO_SYM_STAT_IF)
            return false;
    }
    return true;
}

void CCblOoCrStatIf::ConvertNextSentence(int jump, int& labels)
{
    COoModel* pTarget = GetTargetModel();
    const CTorvaModel* pSource = GetSourceModel();
    const int first = FindSentenceStatement(jump);
    if (first == -1 || first == jump)
        return;
    // The statements of the sentence from the first on, in the target's
    // block; statements that rules added in between go with their
    // neighbours.
    const int block = pTarget->GetParent(first);
    const int outer = pTarget->GetParent(block);
    if (pTarget->GetSymbolId(outer) == JAVA_SYM_STAT_LABEL)
    {
        // Another NEXT SENTENCE of the same sentence: its block is there.
        pTarget->SetObjectSymbolId(jump, OO_SYM_STAT_BREAK);
        pTarget->CreateReference(jump, pTarget->GetValueText(outer), OO_SYM_LABEL);
        return;
    }
    const int holder = pSource->GetParent(pTarget->GetExternalId(first));
    CStdArray<int> sentence;
    bool bEnded = false;
    int parent = -1;
    int position = -1;
    pTarget->GetParentAndIndex(first, parent, position);
    for (int i = position; i < pTarget->GetChildCount(block) && !bEnded; ++i)
    {
        const int statement = pTarget->GetChild(block, i);
        const int original = pTarget->GetExternalId(statement);
        const bool bCopied =
            original >= 0 && pSource->IsValidObjectId(original) && pSource->GetParent(original) == holder;
        if (bCopied && EndsSentence(statement))
            bEnded = true;
        sentence.Add(statement);
    }
    if (!bEnded)
        return;
    if (sentence.GetSize() == 1 && IsLastAction(jump, first))
    {
        pTarget->DeleteObject(jump);
        return;
    }
    const CStdString label = CStdString::StdFormat("sentence%d", ++labels);
    const int labelled = pTarget->CreateDefinition(block, JAVA_SYM_STAT_LABEL, -1, position);
    pTarget->SetObjectValueId(labelled, pTarget->ValueOf(label));
    const int body = pTarget->CreateDefinition(labelled, OO_SYM_CODE_BLOCK);
    pTarget->MoveObjects(sentence, body, -1);
    pTarget->SetObjectSymbolId(jump, OO_SYM_STAT_BREAK);
    pTarget->CreateReference(jump, label, OO_SYM_LABEL);
}
