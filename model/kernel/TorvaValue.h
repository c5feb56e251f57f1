// CTorvaValue: an entry of a model's value table.
//
// An entry knows which objects carry it (its users, in the order they took
// it). Adding or removing a user sets or resets the object's value id at the
// same time, so the two sides stay in step; the table is the only caller.
#pragma once

#include "base/StdArray.h"
#include "base/StdStream.h"
#include "model/kernel/TorvaUserList.h"

class CTorvaObject;

class CTorvaValue : public CStdSerializableObject
{
public:
    bool bFlag = false;         // kept, copied and stored; never changed here
    int idValue = -1;           // position of the text in the table's pool
    int idSpare = -1;           // kept, copied and stored; never changed here
    CTorvaUserList aiUsers;     // objects carrying the value

    CTorvaValue() = default;
    CTorvaValue(const CTorvaValue& other)
        : CStdSerializableObject(), bFlag(other.bFlag), idValue(other.idValue), idSpare(other.idSpare),
          aiUsers(other.aiUsers)
    {
    }
    CTorvaValue& operator=(const CTorvaValue& other);
    ~CTorvaValue() override;

    void Init(int valueId);
    void Clear();

    // Appends the object, sets its value id and clears its "val_empty" error
    // bit.
    void AddUser(CTorvaObject& object);
    // Removes the first occurrence of the object and sets its value id to
    // -1; nothing when the object carries no value.
    void RemoveUser(CTorvaObject& object);
    int GetUserCount() const noexcept { return aiUsers.GetSize(); }
    int GetUser(int i) const noexcept { return i >= 0 && i < aiUsers.GetSize() ? aiUsers[i] : -1; }
    bool IsUsed() const noexcept { return !aiUsers.IsEmpty(); }

    // Byte flag, int32 value id, spare, then the users as an int list.
    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;
};
