// CTorvaHyperLink: a reference from one model object to another, possibly in
// another model of the workspace.
//
// A link names its target by model id and object id and keeps a copy of the
// target's flags word taken when the link was made, so a reader can tell the
// kind of the linked object without loading its model. Object id -1 is the
// empty link; model id -1 stands for the model that holds the link. Links
// order by model id, then object id; the flags do not take part.
#pragma once

#include "model/kernel/TorvaElement.h"

class CTorvaNode;
class CTorvaObject;

class CTorvaHyperLink : public CStdSerializableObject
{
public:
    CTorvaHyperLink() = default;
    CTorvaHyperLink(int idModel, int idObject, int flags) : m_idModel(idModel), m_idObject(idObject)
    {
        m_element.SetFlags(flags);
    }
    CTorvaHyperLink(const CTorvaHyperLink& other)
        : CStdSerializableObject(), m_idModel(other.m_idModel), m_idObject(other.m_idObject), m_element(other.m_element)
    {
    }
    CTorvaHyperLink& operator=(const CTorvaHyperLink& other)
    {
        m_idModel = other.m_idModel;
        m_idObject = other.m_idObject;
        m_element = other.m_element;
        return *this;
    }
    ~CTorvaHyperLink() override;

    // Model id, object id and flags of the object.
    void SetTarget(const CTorvaObject& object);
    // Model id and object id that the linker-view node stands for, and the
    // node's flags.
    void SetTarget(const CTorvaNode& node);
    void Set(int idModel, int idObject, const CTorvaElement& element)
    {
        m_idModel = idModel;
        m_idObject = idObject;
        m_element = element;
    }
    void Reset()
    {
        m_idModel = -1;
        m_idObject = -1;
        m_element.Clear();
    }
    void SetModelId(int idModel) noexcept { m_idModel = idModel; }

    bool IsEmpty() const noexcept { return m_idObject == -1; }
    int GetModelId() const noexcept { return m_idModel; }
    int GetObjectId() const noexcept { return m_idObject; }
    int GetFlags() const noexcept { return m_element.GetFlags(); }
    CTorvaElement& GetElement() noexcept { return m_element; }
    const CTorvaElement& GetElement() const noexcept { return m_element; }
    // True when the link names an object of the model with id idModel: its
    // model id is that id or -1 (the holder's model).
    bool IsInModel(int idModel) const noexcept { return m_idModel == -1 || m_idModel == idModel; }

    bool operator==(const CTorvaHyperLink& other) const noexcept
    {
        return m_idModel == other.m_idModel && m_idObject == other.m_idObject;
    }
    bool operator!=(const CTorvaHyperLink& other) const noexcept { return !(*this == other); }
    bool operator<(const CTorvaHyperLink& other) const noexcept
    {
        return m_idModel != other.m_idModel ? m_idModel < other.m_idModel : m_idObject < other.m_idObject;
    }
    bool operator>(const CTorvaHyperLink& other) const noexcept { return other < *this; }

    // Object stream: int32 flags, int32 model id, int32 object id. Load
    // resets first and sets the flags last; on a failed read the link keeps
    // what was read so far.
    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;

private:
    int m_idModel = -1;
    int m_idObject = -1;
    CTorvaElement m_element;
};

// Three-way order of links for sorting and searching link lists: -1 when a
// is less (model id, then object id), 0 when equal, 1 otherwise.
int CompareHyperLinks(const CTorvaHyperLink& a, const CTorvaHyperLink& b);
int CompareHyperLinks(const CTorvaHyperLink* a, const CTorvaHyperLink* b);
