// CTorvaIncludeNode: one node of a model's include tree, the stretch of the
// expanded source that came from one file (the main source or an included
// copybook, procedure or member).
#pragma once

#include "base/StdPropValueTable.h"
#include "base/StdStream.h"

class CTorvaIncludeNode : public CStdSerializableObject
{
public:
    int idFile = -1;            // the file's index in the include tree's file list
    int idObj = -1;             // the model object where the include begins
    int iStart = -1;            // first character in the expanded text
    int nLength = -1;           // characters of the expanded text it covers
    CStdPropValueTable properties; // pairs that language code attaches

    CTorvaIncludeNode() = default;
    CTorvaIncludeNode(const CTorvaIncludeNode& other)
        : CStdSerializableObject(), idFile(other.idFile), idObj(other.idObj), iStart(other.iStart),
          nLength(other.nLength), properties(other.properties)
    {
    }
    CTorvaIncludeNode& operator=(const CTorvaIncludeNode& other);
    ~CTorvaIncludeNode() override;

    // Clears the node, then sets the file index.
    void Init(int fileIndex);
    // The four ids -1, no properties.
    void Clear();

    // int32 file, object, start, length, then the property table. Load
    // clears first.
    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;
};
