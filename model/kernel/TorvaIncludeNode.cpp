/*
 * Copies, clears and streams an include node, with its property table last in the stream.
 */
#include "model/kernel/TorvaIncludeNode.h"

CTorvaIncludeNode& CTorvaIncludeNode::operator=(const CTorvaIncludeNode& other)
{
    // A new field must be added here and in the copy constructor, Clear, Load and Save.
    idFile = other.idFile;
    idObj = other.idObj;
    iStart = other.iStart;
    nLength = other.nLength;
    properties = other.properties;
    return *this;
}

CTorvaIncludeNode::~CTorvaIncludeNode() = default;

void CTorvaIncludeNode::Init(int fileIndex)
{
    // Must come first, since it sets the file index to -1.
    Clear();
    idFile = fileIndex;
}

void CTorvaIncludeNode::Clear()
{
    idFile = -1;
    idObj = -1;
    iStart = -1;
    nLength = -1;
    properties.Clear();
}

bool CTorvaIncludeNode::Load(CStdSerializer& serializer)
{
    Clear();
    // The chain stops at the first failed read, so later fields keep their cleared values.
    return serializer.ReadInt32(idFile) && serializer.ReadInt32(idObj) && serializer.ReadInt32(iStart) &&
           serializer.ReadInt32(nLength) && properties.Load(serializer);
}

bool CTorvaIncludeNode::Save(CStdSerializer& serializer) const
{
    return serializer.WriteInt32(idFile) && serializer.WriteInt32(idObj) && serializer.WriteInt32(iStart) &&
           serializer.WriteInt32(nLength) && properties.Save(serializer);
}
