/*
 * Stores one value entry with the ids of the objects using it, where only AddUser and RemoveUser
 * write to the objects as well; Clear, Load and assignment change the entry alone and leave the
 * objects' value ids as they were.
 */
#include "model/kernel/TorvaValue.h"

#include "model/kernel/TorvaArrays.h"
#include "model/kernel/TorvaObject.h"

CTorvaValue::~CTorvaValue() = default;

CTorvaValue& CTorvaValue::operator=(const CTorvaValue& other)
{
    bFlag = other.bFlag;
    idValue = other.idValue;
    idSpare = other.idSpare;
    aiUsers = other.aiUsers;
    return *this;
}

void CTorvaValue::Init(int valueId)
{
    Clear();
    idValue = valueId;
}

void CTorvaValue::Clear()
{
    bFlag = false;
    idValue = -1;
    idSpare = -1;
    aiUsers.RemoveAll();
}

void CTorvaValue::AddUser(CTorvaObject& object)
{
    aiUsers.Add(object.GetObjectId());
    object.SetValueId(idValue);
    object.SetErrorBit(TORVA_ERR_VAL_EMPTY, false);
}

void CTorvaValue::RemoveUser(CTorvaObject& object)
{
    // The object is expected to carry this very entry's value: its id is not compared here, so the
    // caller picks the entry by it.
    if (object.GetValueId() == -1)
        return;
    aiUsers.RemoveFirst(object.GetObjectId());
    object.SetValueId(-1);
}

bool CTorvaValue::Load(CStdSerializer& serializer)
{
    Clear();
    return serializer.ReadChar(bFlag) && serializer.ReadInt32(idValue) && serializer.ReadInt32(idSpare) &&
           serializer.ReadIntArray(aiUsers.Array());
}

bool CTorvaValue::Save(CStdSerializer& serializer) const
{
    return serializer.WriteChar(bFlag) && serializer.WriteInt32(idValue) && serializer.WriteInt32(idSpare) &&
           aiUsers.Write(serializer);
}
