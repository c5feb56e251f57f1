/*
 * Copies, clears, stores and loads one symbol entry and links it with objects. AddUser and
 * RemoveUser change both the user list and the object's own symbol id, while Clear, Load and
 * assignment touch the entry alone and leave the objects' ids as they were.
 */
#include "model/kernel/TorvaSymbol.h"

#include "model/kernel/TorvaArrays.h"
#include "model/kernel/TorvaObject.h"

// ---- CTorvaSymbol ---------------------------------------------------------------

CTorvaSymbol::~CTorvaSymbol() = default;

CTorvaSymbol& CTorvaSymbol::operator=(const CTorvaSymbol& other)
{
    idSymbol = other.idSymbol;
    idSpare = other.idSpare;
    idName = other.idName;
    idSubname = other.idSubname;
    aiUsers = other.aiUsers;
    return *this;
}

void CTorvaSymbol::Init(int nameId, int subnameId)
{
    Clear();
    idName = nameId;
    idSubname = subnameId;
}

void CTorvaSymbol::Clear()
{
    idSymbol = -1;
    idSpare = -1;
    idName = -1;
    idSubname = -1;
    aiUsers.RemoveAll();
}

void CTorvaSymbol::AddUser(CTorvaObject& object)
{
    if (object.GetObjectId() == -1)
        return;
    aiUsers.Add(object.GetObjectId());
    object.SetSymbolId(idSymbol);
}

void CTorvaSymbol::RemoveUser(CTorvaObject& object)
{
    // Only -1 is tested, so the caller must pick the entry that the object's symbol id names.
    if (object.GetSymbolId() == -1)
        return;
    aiUsers.RemoveFirst(object.GetObjectId());
    object.SetSymbolId(-1);
}

bool CTorvaSymbol::Load(CStdSerializer& serializer)
{
    Clear();
    // Reads in the order Save writes and stops at the first failure, keeping the fields read so
    // far.
    return serializer.ReadInt32(idSymbol) && serializer.ReadInt32(idSpare) && serializer.ReadInt32(idName) &&
           serializer.ReadInt32(idSubname) && serializer.ReadIntArray(aiUsers.Array());
}

bool CTorvaSymbol::Save(CStdSerializer& serializer) const
{
    return serializer.WriteInt32(idSymbol) && serializer.WriteInt32(idSpare) && serializer.WriteInt32(idName) &&
           serializer.WriteInt32(idSubname) && aiUsers.Write(serializer);
}
