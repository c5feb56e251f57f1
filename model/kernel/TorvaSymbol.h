// CTorvaSymbol: an entry of a model's symbol table.
//
// An entry knows which objects carry it (its users, in the order they took
// it). Adding or removing a user sets or resets the object's symbol id at the
// same time, so the two sides stay in step; the table is the only caller.
#pragma once

#include "base/StdArray.h"
#include "base/StdStream.h"
#include "model/kernel/TorvaUserList.h"

class CTorvaObject;

class CTorvaSymbol : public CStdSerializableObject
{
public:
    int idSymbol = -1;          // position in the table; -1 for a cleared entry
    int idSpare = -1;           // kept, copied and stored; never changed here
    int idName = -1;            // the name's position in the table's text pool
    int idSubname = -1;         // the sub-name's position; -1 without sub-name
    CTorvaUserList aiUsers;     // objects carrying the symbol

    CTorvaSymbol() = default;
    CTorvaSymbol(const CTorvaSymbol& other)
        : CStdSerializableObject(), idSymbol(other.idSymbol), idSpare(other.idSpare), idName(other.idName),
          idSubname(other.idSubname), aiUsers(other.aiUsers)
    {
    }
    CTorvaSymbol& operator=(const CTorvaSymbol& other);
    ~CTorvaSymbol() override;

    // Clears the entry, then stores the two text ids.
    void Init(int nameId, int subnameId);
    void Clear();

    // Appends the object (no duplicate test) and sets its symbol id; nothing
    // for an object whose id is -1.
    void AddUser(CTorvaObject& object);
    // Removes the first occurrence of the object and sets its symbol id to
    // -1; nothing when the object carries no symbol.
    void RemoveUser(CTorvaObject& object);
    int GetUserCount() const noexcept { return aiUsers.GetSize(); }
    int GetUser(int i) const noexcept { return i >= 0 && i < aiUsers.GetSize() ? aiUsers[i] : -1; }
    bool IsUsed() const noexcept { return !aiUsers.IsEmpty(); }

    // int32 symbol id, spare, name id, sub-name id, then the users as an int
    // list. Load clears first.
    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;
};
