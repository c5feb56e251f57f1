// CUvoConversionRule and CUvoConversionParm.
#include "conversion/engine/UvoConversionRule.h"

#include "base/StdRunTimeInfo.h"
#include "conversion/engine/UvoDebug.h"
#include "conversion/engine/UvoPaths.h"
#include "conversion/engine/UvoModelAccess.h"
#include "model/hyper/TorvaHyperModel.h"
#include "model/lang/LangHyperModelHandler.h"
#include "shell/core/KivRunTimeInfo.h"

// ============================================================================
// CUvoConversionRule
// ============================================================================

CUvoConversionRule::~CUvoConversionRule() = default;

// Copies exactly this class. A derived rule that inherited this version would be cut down to a
// base rule, whose Execute reports success without doing any work. The skip flag is copied too, so
// a clone of a skipped rule is skipped as well.
CUvoConversionRule* CUvoConversionRule::Clone() const
{
    return new CUvoConversionRule(*this);
}

void CUvoConversionRule::Reset() {}

// The base rule does nothing and counts as successful; derived rules put their work here.
bool CUvoConversionRule::Execute(CUvoConversionParm&)
{
    return true;
}

void CUvoConversionRule::OnBatchFinished(CUvoConversionParm&) {}

// ============================================================================
// CUvoConversionParm
// ============================================================================

CUvoConversionParm::CUvoConversionParm(const CUvoConversionParm& other)
{
    *this = other;
}

// The item rank, like the output text and the thread number, keeps the value this object already
// had. A copy-constructed parameter therefore starts with rank -1, thread number 0 and no output.
CUvoConversionParm& CUvoConversionParm::operator=(const CUvoConversionParm& other)
{
    if (this == &other)
        return *this;
    m_bDump = other.m_bDump;
    m_dumpDir = other.m_dumpDir;
    m_jobPath = other.m_jobPath;
    m_pHyperModel = other.m_pHyperModel;
    m_pHandler = other.m_pHandler;
    m_idSource = other.m_idSource;
    m_idTarget = other.m_idTarget;
    // The models were fetched for the other parameter's thread.
    m_pSourceCache = nullptr;
    m_pTargetCache = nullptr;
    return *this;
}

CUvoConversionParm::~CUvoConversionParm()
{
    // The debug context may still point to this object, and that pointer would dangle once it is
    // destroyed.
    Debug::ForgetDebugContext(this);
}

CUvoConversionParm* CUvoConversionParm::Clone() const
{
    return new CUvoConversionParm(*this);
}

// The three arrays run in parallel: entry i of each describes the same finding. The result is the
// model's own verdict from IsConsistent, not one worked out from the fatal flags here.
bool CUvoConversionParm::CheckModel(const CStdString& step, CTorvaModel& model)
{
    CTorvaModel::CBoolArray fatal;
    CTorvaModel::CIntArray objects;
    CTorvaModel::CStringArray messages;
    const bool ok = model.IsConsistent(fatal, objects, messages);
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    const CStdString name = CUvoPaths::SourceFileName(model);
    for (int i = 0; i < messages.GetSize(); ++i)
    {
        const CStdString text = CStdString::StdFormat("%s: Model %s (%d): %d: %s\n", step.GetString(), name.GetString(),
                                                      model.GetModelId(), objects[i], messages[i].GetString());
        // The finished text goes through "%s" because a percent sign in a name or message would
        // otherwise be read as a format.
        if (fatal[i])
            store.Error("%s", text.GetString());
        else
            store.Warning("%s", text.GetString());
    }
    if (!messages.IsEmpty())
        store.Auto("%s: Model %s (%d) contained %d consistency errors.", step.GetString(), name.GetString(),
                   model.GetModelId(), messages.GetSize());
    return ok;
}

// With a handler, the cached pair is tried first and anything else is fetched through the handler.
// Without one, the workspace is asked on every call and the caches play no part.
CTorvaModel* CUvoConversionParm::GetModel(int idModel)
{
    if (m_pHandler != nullptr)
    {
        if (m_pSourceCache != nullptr && idModel == m_idSource)
            return m_pSourceCache;
        if (m_pTargetCache != nullptr && idModel == m_idTarget)
            return m_pTargetCache;
        // The error text is dropped here; a caller learns of a failed fetch only by the null
        // result.
        CStdString error;
        return CUvoModelAccess::Fetch(*m_pHandler, idModel, true, error);
    }
    if (m_pHyperModel == nullptr || !m_pHyperModel->IsValidModelId(idModel))
        return nullptr;
    CTorvaModel& model = m_pHyperModel->GetModel(idModel, false);
    // The workspace returns a reference, which cannot be null, so a model whose own id is -1
    // stands for one that is not there.
    return model.GetModelId() == -1 ? nullptr : &model;
}

// Null has two meanings here: there is no such model, or it is not a CLangModel.
CLangModel* CUvoConversionParm::GetLangModel(int idModel)
{
    return dynamic_cast<CLangModel*>(GetModel(idModel));
}

// Goes to the handler even for the current source or target, as the cached models are not
// consulted.
const CLangModel* CUvoConversionParm::ReadModel(int idModel)
{
    if (m_pHandler == nullptr)
        return nullptr;
    CStdString error;
    return dynamic_cast<const CLangModel*>(CUvoModelAccess::Fetch(*m_pHandler, idModel, false, error));
}

CTorvaModel* CUvoConversionParm::GetCachedModel(int idModel, CTorvaModel*& pCache)
{
    if (m_pHandler == nullptr)
        return GetModel(idModel);
    // A failed fetch leaves the cache null, so the next call tries again. When source and target
    // ids are equal, GetModel hands the already cached model to the other cache too.
    if (pCache == nullptr || pCache->GetModelId() != idModel)
        pCache = GetModel(idModel);
    return pCache;
}

CTorvaModel* CUvoConversionParm::GetSourceModel()
{
    return GetCachedModel(m_idSource, m_pSourceCache);
}

CLangModel* CUvoConversionParm::GetSourceLangModel()
{
    return dynamic_cast<CLangModel*>(GetSourceModel());
}

CTorvaModel* CUvoConversionParm::GetTargetModel()
{
    return GetCachedModel(m_idTarget, m_pTargetCache);
}

CLangModel* CUvoConversionParm::GetTargetLangModel()
{
    return dynamic_cast<CLangModel*>(GetTargetModel());
}

void CUvoConversionParm::SetModelIds(int idSource, int idTarget)
{
    m_idSource = idSource;
    m_idTarget = idTarget;
    // The cached pointers belong to the previous pair and must not be handed out for the new ids.
    m_pSourceCache = nullptr;
    m_pTargetCache = nullptr;
}

void CUvoConversionParm::SetModels(int idSource, CTorvaModel* pSource, int idTarget, CTorvaModel* pTarget)
{
    // Must run before the two pointers are stored, since it clears both caches.
    SetModelIds(idSource, idTarget);
    m_pSourceCache = pSource;
    m_pTargetCache = pTarget;
}

void CUvoConversionParm::Clear()
{
    m_bDump = false;
    m_dumpDir.Clear();
    m_jobPath.Clear();
    m_pHyperModel = nullptr;
    m_pHandler = nullptr;
    // Also drops both cached models, which came from the workspace or handler just let go.
    SetModelIds(-1, -1);
}

// Text adds up over calls until ClearOutput. Text that may hold a percent sign has to be passed as
// an argument to "%s", not as the format.
void CUvoConversionParm::AppendOutput(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    m_strOutput.AppendFormatV(format, args);
    va_end(args);
}
