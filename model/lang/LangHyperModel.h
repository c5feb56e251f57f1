// CLangHyperModel: the workspace class the system instantiates.
//
// A CTorvaHyperModel that knows its models are CLangModels: it hands out
// CLangModel references (its own scratch model for an invalid or unreadable
// id), makes its linker views of CLangLinkerView, hooks the linking pass so
// that each linked model gets OnLinked, its data layout and its data
// transfers before it is saved back, and gives the workspace nodes of
// declarations the address and length of their data carriers.
//
// Identity "TorvaHyperModel", 20150623: a workspace file written by this
// class is read back only by this class.
#pragma once

#include "model/hyper/TorvaHyperModel.h"
#include "model/lang/LangDataView.h"
#include "model/lang/LangModel.h"

class CLangHyperModel : public CTorvaHyperModel
{
public:
    static constexpr int LANG_IDENTITY_VERSION = 20150623;

    CLangHyperModel();
    // The workspace part and the global data view; the MDL command, the spec
    // and the scratch model are the copy's own (empty).
    CLangHyperModel(const CLangHyperModel& other);
    CLangHyperModel& operator=(const CLangHyperModel& other);
    ~CLangHyperModel() override;

    // "TorvaHyperModel", 20150623.
    SStdObjectIdentity GetIdentity() const override;
    // A new, empty CLangLinkerView.
    CTorvaLinkerView* NewLinkerView() const override;
    // The workspace reset, then the global data view is emptied.
    void Reset() override;
    // The model as a CLangModel; the scratch model for an invalid or
    // unreadable id (or a model of another class).
    CLangModel& GetModel(int id, bool refresh = false) override;
    // The workspace merge with each declaration node carrying its data
    // carrier's address and length.
    void MergeModelNodes(int modelId) override;
    // The workspace's nodes of a model not yet registered, with the carrier
    // addresses and lengths as MergeModelNodes gives them.
    std::unique_ptr<CTorvaLinkerView> PrepareModelNodes(CTorvaModel& model) const override;
    // The model's OnLinked with the workspace linker view.
    void OnModelLinked(int modelId) override;
    // The loaded model's ChangesWhenLinked (true for a model of another
    // class).
    bool ChangesModelWhenLinked(int modelId) const override;
    // LayoutDataView and RebuildDataTransfers of a language model; they
    // read and change that model alone.
    void LayOutLinkedModel(CTorvaModel& model) const override;

    // The workspace registration; the registered model receives copies of
    // the MDL command and the spec.
    int AddModel(CTorvaModel& model, const CStdPath& sourcePath) override;
    // Copies of the MDL command and the spec into a model not registered yet.
    // It only reads the workspace, so workers may prepare their models side
    // by side while another thread registers models.
    void GiveMdl(CTorvaModel& model) const;
    // Builds the parsers of the shared MDL command and spec, so that the
    // copies models receive can parse; the spec's answer.
    bool CreateParsers();
    void GetMdlCommand(CTorvaMdlCommand& out) const { out = m_mdlCommand; }
    // Copies of the MDL command and the spec into the model.
    void ApplyMdlToModel(int modelId);

    CLangDataView& GetGlobalDataView() noexcept { return m_globalDataView; }
    // A fingerprint of a subtree: global symbol and value ids weighted by
    // the first n - 1 weights in turn (the sum wraps at 32 bits).
    int GetSubtreeChecksum(const CStdArray<int>& weights, int modelId, int objectId);

protected:
    // A model read from its file receives the copies too.
    void OnModelLoaded(int id) override;
    void PrepareReadModel(CTorvaModel& model) const override;
    // The carriers of a data view built before the registration take the
    // model id, then the workspace behaviour.
    void AppendModelNodes(CTorvaModel& model, int modelId, CTorvaLinkerView& view) override;

private:
    // Replaces a workspace view made while the base was being built (of
    // the base's class) by a CLangLinkerView holding the same nodes.
    void InitLinkerViewClass();
    // Builds the model's data view and gives every declaration node of the
    // model's view its carrier's address and length.
    static void AddCarriersToNodes(CLangModel& model, CTorvaLinkerView& view);

    CTorvaMdlCommand m_mdlCommand;
    CTorvaSpec m_spec;
    CLangDataView m_globalDataView;
    CLangModel m_scratchModel;
};
