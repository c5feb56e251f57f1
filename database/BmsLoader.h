// CBmsLoader: the BMS tables of the analysis database.
//
// The BMS twin of the JCL loader: the same eight tables with the prefix
// "Bms_", the same temporary file ("Tbl_Bms_LogicalFilesRefTmp.bin") and the
// same joins at the finish. A BMS map set declares no jobs, steps or files,
// so its model step collects nothing: a workspace with BMS models gets the
// eight tables empty, and the temporary file is made and removed.
#pragma once

#include "database/JclLoader.h"

class CBmsLoader : public CJclLoader
{
public:
    CBmsLoader();
    CBmsLoader(const CBmsLoader& other) = default;
    CBmsLoader& operator=(const CBmsLoader& other) = default;
    ~CBmsLoader() override;

    // True when the workspace knows the model's language; nothing is read.
    bool LoadModel(CTorvaModel* pModel) override;

protected:
    void AssignCarrierOffsets(CLangDataView& view) const override;
};
