/*
 * Copies, resets and streams the options; Save and Load pass the four fields in the same order, so
 * a change to one must be mirrored in the other.
 */
#include "model/kernel/TorvaMetaInfo.h"

CTorvaMetaInfo& CTorvaMetaInfo::operator=(const CTorvaMetaInfo& other)
{
    bCaseSensitive = other.bCaseSensitive;
    strLanguage = other.strLanguage;
    defRefPairs = other.defRefPairs;
    otherPairs = other.otherPairs;
    return *this;
}

CTorvaMetaInfo::~CTorvaMetaInfo() = default;

void CTorvaMetaInfo::Clear()
{
    bCaseSensitive = true;
    strLanguage.Empty();
    defRefPairs.Clear();
    otherPairs.Clear();
}

bool CTorvaMetaInfo::Load(CStdSerializer& serializer)
{
    Clear();
    // The chain stops at the first failed read, so fields after it keep the defaults set by Clear.
    return serializer.ReadChar(bCaseSensitive) && defRefPairs.Load(serializer) && otherPairs.Load(serializer) &&
           serializer.ReadString(strLanguage);
}

bool CTorvaMetaInfo::Save(CStdSerializer& serializer) const
{
    return serializer.WriteChar(bCaseSensitive) && defRefPairs.Save(serializer) && otherPairs.Save(serializer) &&
           serializer.WriteString(strLanguage);
}
