// CTorvaLoader: the protocol of the per-language database loaders.
#include "model/hyper/TorvaLoader.h"

CTorvaLoader::~CTorvaLoader() = default;

void CTorvaLoader::Init(CTorvaHyperLoader* /*pHyperLoader*/)
{
    m_bActive = false;
}

bool CTorvaLoader::LoadModel(CTorvaModel* /*pModel*/)
{
    return true;
}

bool CTorvaLoader::Finish()
{
    return true;
}
