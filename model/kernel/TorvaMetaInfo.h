// CTorvaMetaInfo: the options a grammar declares through option nodes of its
// parse trees (case sensitivity, language text, definition-reference pairs
// and further pairs such as symbol aliases), kept with every model for the
// linkers and the model definition layer.
#pragma once

#include "base/StdPropValueTable.h"
#include "base/StdStream.h"
#include "base/StdString.h"

class CTorvaMetaInfo : public CStdSerializableObject
{
public:
    bool bCaseSensitive = true;
    CStdString strLanguage;
    CStdPropValueTable defRefPairs; // "def-ref": first sub-node name -> second
    CStdPropValueTable otherPairs;  // "sym-alias" contents and every other option

    CTorvaMetaInfo() = default;
    CTorvaMetaInfo(const CTorvaMetaInfo& other)
        : CStdSerializableObject(), bCaseSensitive(other.bCaseSensitive), strLanguage(other.strLanguage),
          defRefPairs(other.defRefPairs), otherPairs(other.otherPairs)
    {
    }
    CTorvaMetaInfo& operator=(const CTorvaMetaInfo& other);
    ~CTorvaMetaInfo() override;

    // Case-sensitive true, both tables and the language text empty.
    void Clear();

    // Byte flag, the def-ref table, the other table, the language text.
    // Load clears first.
    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;
};
