// CLangNode and CLangLinkerView: linker-view nodes that carry the position of
// a declaration's data.
//
// A CLangNode is a CTorvaNode with the absolute address and storage length
// of the declaration's data carrier; the language hyper model fills them
// when it merges a model's nodes into the workspace's view. Every language
// model and the language hyper model make their linker views of this class,
// so every node of such a view is a CLangNode. Stored form of a node: the
// CTorvaNode record, then the carrier offset and size (int32 each).
//
// Copies of a CLangLinkerView are whole: every node is cloned with its
// class, never sliced to the CTorvaNode part.
#pragma once

#include "model/kernel/TorvaLinkerView.h"

class CLangNode : public CTorvaNode
{
public:
    int iCarrierOffset = -1; // iAddrAbs of the declaration's data carrier
    int nCarrierSize = 0;    // nLength of that carrier

    CLangNode() = default;
    CLangNode(const CLangNode& other) = default;
    CLangNode& operator=(const CLangNode& other) = default;
    ~CLangNode() override;

    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;
    // The CTorvaNode part cleared, offset -1, size 0.
    void Clear() override;
    CTorvaNode* Clone() const override;
    // The CTorvaNode part, and both fields when the other node is a CLangNode.
    void CopyNode(const CTorvaNode& other) override;
};

class CLangLinkerView : public CTorvaLinkerView
{
public:
    CLangLinkerView() = default;
    CLangLinkerView(const CLangLinkerView& other);
    CLangLinkerView& operator=(const CLangLinkerView& other);
    ~CLangLinkerView() override;

    // A new, empty CLangNode.
    CTorvaNode* NewNode() const override;
    CTorvaLinkerView* Clone() const override;
};
