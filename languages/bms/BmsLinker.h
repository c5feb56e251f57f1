// CBmsLinker: the linker of BMS models, the JCL linker under its own name
// (same linkable kinds, alias and lookups).
#pragma once

#include "languages/jcl/JclLinker.h"

class CBmsLinker : public CJclLinker
{
public:
    CBmsLinker() = default;
    CBmsLinker(const CBmsLinker& other) = default;
    ~CBmsLinker() override;
};
