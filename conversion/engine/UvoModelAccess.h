// CUvoModelAccess and CUvoModelReader: how the converter threads load,
// write and register models of the shared workspace.
//
// The workspace is reached through the language layer's handler, whose lock
// guards the workspace's lists. Reading or writing a model file takes long
// compared with the bookkeeping, so these operations do only the
// bookkeeping under the handler's write lock and the file transfer outside
// it: a model is read into a new model object and then installed (unless
// another thread installed it meanwhile), a model is taken out of the
// workspace, written and deleted. The caller holds the model's own lock
// (CLangModelLock) for reading or writing while it does so, so no thread
// writes a model file another one reads.
//
// Target models are registered without merging their nodes into the
// workspace's linker view: a conversion leaves the view as the linking pass
// made it.
#pragma once

#include "base/StdPath.h"
#include "base/StdString.h"

class CLangHyperModelHandler;
class CLangModel;
class CTorvaModel;
class CUvoConversionParm;

class CUvoModelAccess
{
public:
    // The model, loaded when needed; null with the reason for an id that
    // names no readable model. bMarkChanged: the model counts as changed
    // from now on (saved when unloaded); otherwise a model that was not
    // changed stays so.
    static CTorvaModel* Fetch(CLangHyperModelHandler& handler, int idModel, bool bMarkChanged, CStdString& error);
    // Saves a loaded model and unloads it; true at once when it is not
    // loaded. False with the reason when the file could not be written (the
    // model then stays loaded and changed).
    static bool SaveAndUnload(CLangHyperModelHandler& handler, int idModel, CStdString& error);
    // Unloads the model without saving it.
    static void Discard(CLangHyperModelHandler& handler, int idModel);
    // Whether the model is loaded now.
    static bool IsLoaded(CLangHyperModelHandler& handler, int idModel);
    // Registers the new model (taken over: deleted on failure) under the
    // source path; its id, or -1 with the reason (also when that path is
    // registered already).
    static int Register(CLangHyperModelHandler& handler, CTorvaModel* pModel, const CStdPath& sourcePath,
                        CStdString& error);
    // A new model of the target's language at the path, for a rule to fill:
    // registered (outside the workspace's linker view), write-locked for
    // the caller and its id returned; or the complement of the id of the
    // model already there (not locked). A shared model (one the rules of
    // several items make, as the class of a copybook that several programs
    // copy) is made by the item earliest in the job's input (the
    // parameter's item rank), as a run on one thread makes it: a caller
    // before the one that made it gets it emptied, as new. -1 when
    // registering fails.
    static int MakeModel(CUvoConversionParm& parm, const CStdPath& path, bool bShared);
};

// Reads another model from a rule: holds the model's read lock while it
// lives and gives the model (not marked changed), or null.
class CUvoModelReader
{
public:
    CUvoModelReader(CUvoConversionParm& parm, int idModel);
    ~CUvoModelReader();
    CUvoModelReader(const CUvoModelReader&) = delete;
    CUvoModelReader& operator=(const CUvoModelReader&) = delete;

    const CLangModel* Get() const noexcept { return m_pModel; }

private:
    CLangHyperModelHandler* m_pHandler = nullptr; // not owned; null: no lock taken
    int m_idModel = -1;
    const CLangModel* m_pModel = nullptr;
};
