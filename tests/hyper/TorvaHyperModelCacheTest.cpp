// Models on demand: loading, saving, unloading and the loaded-model cache.
#include "HyperTestUtil.h"

#include <filesystem>

using namespace hypertest;
using modeltest::Ids;

namespace {

// Three saved models, none loaded.
struct SSavedWorkspace : SWorkspace
{
    // Model i gets 2 + i objects, so the default three hold 2, 3 and 4; the tests below count on
    // these numbers.
    SSavedWorkspace(int count = 3)
    {
        for (int i = 0; i < count; ++i)
        {
            const int id = Add("M" + std::to_string(i) + ".cbl", 2 + i);
            // EXPECT is used because the ASSERT macros return from the function, which a
            // constructor does not allow.
            EXPECT_TRUE(hm.SaveModel(id)) << hm.GetLastError().Str();
        }
        EXPECT_TRUE(hm.UnloadAll());
    }
    // Works because the ids are given in the order of adding, from 0, so that the id and the
    // number in the name agree.
    std::filesystem::path File(int id) const { return dir / ("M" + std::to_string(id) + ".cbl.mod"); }
};

std::vector<int> Loaded(const CTorvaHyperModel& hm)
{
    std::vector<int> out;
    for (int id = 0; id < hm.GetModelCount(); ++id)
    {
        // Asks only for the loaded state; going through GetModel would load each model and so
        // change what is being observed.
        if (hm.IsModelLoaded(id))
            out.push_back(id);
    }
    return out;
}

} // namespace

TEST(HyperModelCache, RecentlyUsedModelsStayAndTheOldestIsEvicted)
{
    SSavedWorkspace ws;
    // The limit must be switched on before the maximum is set, as SetCacheMax is refused while it
    // is off.
    ws.hm.SetCacheLimit(true);
    ASSERT_TRUE(ws.hm.SetCacheMax(2));
    for (int id : {0, 1, 2})
        EXPECT_EQ(ws.hm.GetModel(id).GetModelId(), id);
    // The third model exceeds the maximum of 2, so model 0, used longest ago, goes. The list of
    // recent ids runs from the oldest to the newest.
    EXPECT_EQ(Loaded(ws.hm), (std::vector<int>{1, 2}));
    EXPECT_EQ(Ids(ws.hm.GetRecentModelIds()), (std::vector<int>{1, 2}));
    // Getting a model that is already loaded moves it to the end of the list, which makes model 2
    // the next to be evicted.
    ws.hm.GetModel(1);
    EXPECT_EQ(Ids(ws.hm.GetRecentModelIds()), (std::vector<int>{2, 1}));
    EXPECT_TRUE(ws.hm.IsCacheFull());
    EXPECT_TRUE(ws.hm.UnloadAll());
    EXPECT_TRUE(Loaded(ws.hm).empty());
}

TEST(HyperModelCache, KeptModelsAreNeverEvicted)
{
    SSavedWorkspace ws;
    ws.hm.SetCacheLimit(true);
    ASSERT_TRUE(ws.hm.SetCacheMax(1));
    ws.hm.GetModel(0);
    ASSERT_TRUE(ws.hm.SetKeepLoaded(0, true));
    EXPECT_TRUE(ws.hm.IsKeptLoaded(0));
    // The maximum is 1, but the only candidate for eviction is kept, so both models stay and the
    // cache exceeds its maximum.
    ws.hm.GetModel(1);
    EXPECT_EQ(Ids(ws.hm.GetRecentModelIds()), (std::vector<int>{0, 1}));
    EXPECT_EQ(Loaded(ws.hm), (std::vector<int>{0, 1}));
    // Shrinking stops at the kept model.
    ws.hm.GetModel(2);
    // Model 1 is evicted although model 0 is older in the list: a kept model is passed over, and
    // the search goes on behind it.
    EXPECT_EQ(Loaded(ws.hm), (std::vector<int>{0, 2}));
    // The workspace has the ids 0 to 2, so 5 is refused.
    EXPECT_FALSE(ws.hm.SetKeepLoaded(5, true));
}

TEST(HyperModelCache, CacheMaximumIsAtLeastOneAndOnlySetWhileTheLimitIsOn)
{
    SSavedWorkspace ws;
    // The limit is still off here: the call is refused and the maximum keeps its value of 1.
    EXPECT_FALSE(ws.hm.SetCacheMax(5));
    EXPECT_EQ(ws.hm.GetCacheMax(), 1);
    // Without the limit nothing is listed or evicted.
    for (int id : {0, 1, 2})
        ws.hm.GetModel(id);
    EXPECT_EQ(Loaded(ws.hm), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(ws.hm.GetRecentModelIds().IsEmpty());
    EXPECT_FALSE(ws.hm.EvictModel());
    EXPECT_TRUE(ws.hm.UnloadAll());
    EXPECT_TRUE(Loaded(ws.hm).empty());

    ws.hm.SetCacheLimit(true);
    // A maximum of 0 is accepted but raised to 1, so the model just asked for can stay loaded
    // while the one before it goes.
    EXPECT_TRUE(ws.hm.SetCacheMax(0));
    EXPECT_EQ(ws.hm.GetCacheMax(), 1);
    ws.hm.GetModel(0);
    ws.hm.GetModel(1);
    EXPECT_EQ(Loaded(ws.hm), (std::vector<int>{1}));
}

TEST(HyperModelCache, UnloadingAndEvictionSaveChangedModels)
{
    SSavedWorkspace ws;
    ws.hm.SetCacheLimit(true);
    ws.hm.SetCacheMax(1);
    CTorvaModel& m0 = ws.hm.GetModel(0);
    const int added = m0.CreateDefinition(m0.GetRoot(), CVocabularyModel::SYM_STAT);
    EXPECT_TRUE(ws.hm.IsModelChanged(0));
    ws.hm.GetModel(1); // evicts model 0
    EXPECT_FALSE(ws.hm.IsModelLoaded(0));
    // Model 0 was saved with 2 objects and one was added, which gives 3. The eviction also carried
    // the new count into the workspace, so model 1 now starts at offset 3.
    EXPECT_EQ(ws.hm.GetObjectCount(0), 3);
    EXPECT_EQ(ws.hm.GetObjectOffset(1), 3);
    // The model is fetched again instead of through m0, which refers to the instance from before
    // the eviction. Finding the added object proves that it was written and read back.
    EXPECT_EQ(ws.hm.GetModel(0).GetSymbolId(added), CVocabularyModel::SYM_STAT);

    // A model marked unchanged is dropped without writing its file.
    ws.hm.SetCacheLimit(false);
    CTorvaModel& m2 = ws.hm.GetModel(2);
    m2.CreateDefinition(m2.GetRoot(), CVocabularyModel::SYM_STAT);
    // The mark is cleared after the edit, because fetching the model for writing has already set
    // it.
    ASSERT_TRUE(ws.hm.SetModelChanged(2, false));
    EXPECT_TRUE(ws.hm.UnloadModel(2));
    // Model 2 was saved with 4 objects. The fifth existed only in memory and is gone after the
    // unload.
    EXPECT_EQ(ws.hm.GetModel(2).GetObjectCount(), 4);

    // Reset saves too.
    CTorvaModel& m1 = ws.hm.GetModel(1);
    m1.CreateDefinition(m1.GetRoot(), CVocabularyModel::SYM_STAT);
    ws.hm.Reset();
    CVocabularyModel check;
    // The file is read directly, without the workspace, as Reset has just ended its use. Model 1
    // had 3 objects and gained one, hence 4.
    CStdSerializer in;
    ASSERT_TRUE(in.Load(check, CStdString(ws.File(1).string())));
    EXPECT_EQ(check.GetObjectCount(), 4);
}

TEST(HyperModelCache, AnUnloadWhoseSaveFailsKeepsTheModelAndSaysWhy)
{
    SSavedWorkspace ws;
    CTorvaModel& m = ws.hm.GetModel(1);
    m.CreateDefinition(m.GetRoot(), CVocabularyModel::SYM_STAT);
    // A directory where the model file should go: the save cannot replace it.
    std::filesystem::remove(ws.File(1));
    std::filesystem::create_directory(ws.File(1));
    EXPECT_FALSE(ws.hm.UnloadModel(1));
    EXPECT_TRUE(ws.hm.IsModelLoaded(1));
    EXPECT_NE(ws.hm.GetLastError().Find("Can't save model 1 before unloading it"), -1);
    // Model 1 is still loaded and changed, so the calls that work on several models meet the same
    // failed save and report it.
    EXPECT_FALSE(ws.hm.UnloadAll());
    EXPECT_FALSE(ws.hm.SaveChangedModels());
    // Every loaded model is written, an unchanged one too; one failure fails
    // the whole but stops none.
    CTorvaModel& m2 = ws.hm.GetModel(2);
    m2.CreateDefinition(m2.GetRoot(), CVocabularyModel::SYM_STAT);
    // With the mark cleared, a save of changed models alone would pass over model 2. Its new
    // object in the file therefore shows that SaveLoadedModels ignores the mark.
    ASSERT_TRUE(ws.hm.SetModelChanged(2, false));
    EXPECT_FALSE(ws.hm.SaveLoadedModels());
    CVocabularyModel check;
    CStdSerializer in;
    ASSERT_TRUE(in.Load(check, CStdString(ws.File(2).string())));
    EXPECT_EQ(check.GetObjectCount(), m2.GetObjectCount());
    // The directory is empty, so remove() can delete it. With the name free again, the same save
    // and the unload refused before both succeed.
    std::filesystem::remove(ws.File(1));
    EXPECT_TRUE(ws.hm.SaveLoadedModels());
    EXPECT_TRUE(ws.hm.UnloadModel(1));
}

TEST(HyperModelCache, AModelThatFailsToLoadIsReleasedAndNeverWrittenBack)
{
    SSavedWorkspace ws;
    // The first 40 bytes of the file are kept, which leaves a start but not a whole model.
    const std::string damaged = modeltest::ReadBytes(ws.File(0)).substr(0, 40);
    ASSERT_TRUE(migrix_test::WriteBytes(ws.File(0), damaged));
    CTorvaModel& m = ws.hm.GetModel(0);
    // The caller gets an empty model with the id -1 instead of a half-read one, so the id has to
    // be checked before the result is used.
    EXPECT_EQ(m.GetModelId(), -1);
    EXPECT_EQ(m.GetObjectCount(), 0);
    EXPECT_FALSE(ws.hm.IsModelLoaded(0));
    EXPECT_FALSE(ws.hm.GetLastError().IsEmpty());
    EXPECT_FALSE(ws.hm.SaveModel(0));
    EXPECT_TRUE(ws.hm.UnloadAll());
    ws.hm.Reset();
    EXPECT_EQ(modeltest::ReadBytes(ws.File(0)), damaged);
}

TEST(HyperModelCache, InvalidIdsGiveTheScratchModelAndMessages)
{
    SSavedWorkspace ws;
    CTorvaModel& scratch = ws.hm.GetModel(-1);
    EXPECT_EQ(scratch.GetModelId(), -1);
    EXPECT_EQ(ws.hm.GetLastError(), "Model id (-1) is invalid!\n");
    // No model is loaded at this point, yet saving a valid id succeeds, and the success clears the
    // message of the failure before.
    EXPECT_TRUE(ws.hm.SaveModel(0));
    EXPECT_EQ(ws.hm.GetLastError(), "");
    EXPECT_FALSE(ws.hm.SaveModel(3));
    // The messages are compared exactly: this one has no line break at its end, while those of
    // GetModel and LoadModel do.
    EXPECT_EQ(ws.hm.GetLastError(), "Model id 3 is invalid!");
    EXPECT_FALSE(ws.hm.LoadModel(7, false));
    EXPECT_EQ(ws.hm.GetLastError(), "Can't initialize model 7!\n");
    EXPECT_FALSE(ws.hm.UnloadModel(3));
    EXPECT_FALSE(ws.hm.ReleaseModel(-2));
    EXPECT_FALSE(ws.hm.IsModelLoaded(3));

    // This workspace has a folder but was given no languages, so a source file cannot be added to
    // it.
    CTorvaHyperModel empty;
    empty.InitWorkspace(DirPath(ws.dir));
    ASSERT_EQ(empty.AddModelFile(TORVA_LANGUAGE_COBOL, ws.Source("Q.cbl")), -1);
}

TEST(HyperModelCache, SavingAGrownModelShiftsTheLaterOffsets)
{
    SWorkspace ws;
    ASSERT_EQ(ws.Add("A.cbl", 10), 0);
    ASSERT_EQ(ws.Add("B.cbl", 4), 1);
    ASSERT_EQ(ws.Add("C.cbl", 1), 2);
    // The offsets start as 0, 10 and 14. Two more objects in model 0 make them 0, 12 and 16, and
    // the save is the step that brings the new count into the workspace.
    CTorvaModel& a = ws.hm.GetModel(0);
    a.CreateDefinition(a.GetRoot(), CVocabularyModel::SYM_PARA);
    a.CreateDefinition(a.GetRoot(), CVocabularyModel::SYM_PARA);
    // The selection is set on the model itself; after the save the workspace answers for it too.
    a.SetSelected(true);
    ASSERT_TRUE(ws.hm.SaveModel(0));
    EXPECT_EQ(ws.hm.GetObjectCount(0), 12);
    EXPECT_EQ(ws.hm.GetObjectOffset(1), 12);
    EXPECT_EQ(ws.hm.GetObjectOffset(2), 16);
    EXPECT_TRUE(ws.hm.IsSelected(0));
    CStdArray<int> ids;
    ws.hm.GetSelectedModelIds(ids, TORVA_LANGUAGE_COBOL);
    EXPECT_EQ(Ids(ids), (std::vector<int>{0}));
    // The array still holds the 0 from the call before, so an empty result shows that the query
    // clears it first.
    ws.hm.GetSelectedModelIds(ids, TORVA_LANGUAGE_JCL);
    EXPECT_TRUE(ids.IsEmpty());
}

TEST(HyperModelCache, ModelIdsByLanguageAndByPath)
{
    SWorkspace ws;
    ASSERT_EQ(ws.Add("b.cbl", 1), 0);
    ASSERT_EQ(ws.Add("J.jcl", 1, 1), 1);
    ASSERT_EQ(ws.Add("A.cbl", 1), 2);
    ASSERT_EQ(ws.Add("c.cbl", 1), 3);
    CStdArray<int> ids;
    ws.hm.GetModelIds(ids, TORVA_LANGUAGE_COBOL, false);
    // Without sorting by path the ids come in ascending order, whatever the file names are.
    EXPECT_EQ(Ids(ids), (std::vector<int>{0, 2, 3}));
    ws.hm.GetModelIds(ids, TORVA_LANGUAGE_COBOL, true);
    EXPECT_EQ(Ids(ids), (std::vector<int>{2, 0, 3}));
    ws.hm.GetModelIds(ids, -1, true);
    // The language -1 takes in all languages. In plain byte order J.jcl would come before b.cbl,
    // as capitals sort first; here it is expected last.
    EXPECT_EQ(Ids(ids), (std::vector<int>{2, 0, 3, 1}));
}

TEST(HyperModelCache, EmptiedTablesAreRefilledFromTheGlobalOnes)
{
    SWorkspace ws;
    CVocabularyModel model;
    FillModel(model, ws.dir.File("R.cbl").Str(), 0, 1);
    const int ref = model.CreateReference(model.GetRoot(), "WS-R", CVocabularyModel::SYM_REF);
    ASSERT_EQ(ws.hm.AddModel(model, ws.Source("R.cbl")), 0);
    CTorvaModel& m = ws.hm.GetModel(0);
    // Only the model's own tables are emptied. Its objects still refer to entries by id, so the
    // texts can be found again only if the refill gives the entries their former ids.
    m.GetSymbolTable().RemoveAll();
    m.GetValueTable().RemoveAll();
    CTorvaModel& again = ws.hm.GetModel(0, true);
    EXPECT_EQ(again.GetSymbolText(ref), "ref");
    EXPECT_EQ(again.GetValueText(ref), "WS-R");
    // The local model kept its own tables, so it supplies the count to compare with.
    EXPECT_EQ(again.GetSymbolTable().GetCount(), model.GetSymbolTable().GetCount());
}

TEST(HyperModelCache, QueriesDoNotCountAModelAsChanged)
{
    SSavedWorkspace ws;
    // The query has to load the model to compare symbols, but it only reads, so the model must not
    // be marked changed; otherwise each query would lead to a needless save.
    EXPECT_TRUE(ws.hm.HasSameGlobalSymbol(0, 1, 0, 0));
    EXPECT_TRUE(ws.hm.IsModelLoaded(0));
    EXPECT_FALSE(ws.hm.IsModelChanged(0));
    EXPECT_FALSE(ws.hm.IsModelChanged(1));
    ws.hm.GetModel(0);
    // GetModel hands out a writable reference, so the call alone marks the model changed, with or
    // without an edit.
    EXPECT_TRUE(ws.hm.IsModelChanged(0));
    EXPECT_FALSE(ws.hm.SetModelChanged(2, true)); // not loaded
}

// A model taken out for writing outside a lock ends as after SaveModel and
// UnloadModel: the same file bytes, not loaded, not changed. A failed write
// gives it back loaded and changed, and a later save writes it.
TEST(HyperModelCache, ATakenModelIsWrittenAsSaveModelWritesIt)
{
    SWorkspace direct, taken;
    for (SWorkspace* ws : {&direct, &taken})
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(ws->Add("M" + std::to_string(i) + ".cbl", 3 + i), i);
    ASSERT_TRUE(direct.hm.SaveModel(1));
    ASSERT_TRUE(direct.hm.UnloadModel(1));

    // TakeModel fills in the path, so that the write can be done later without asking the
    // workspace.
    CStdPath path;
    CTorvaModel* p = taken.hm.TakeModel(1, path);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(taken.hm.IsModelLoaded(1));
    EXPECT_FALSE(taken.hm.IsModelChanged(1));
    EXPECT_TRUE(taken.hm.IsModelLoaded(0)) << "other models untouched";
    EXPECT_EQ(taken.hm.TakeModel(1, path), nullptr) << "taken once";
    EXPECT_EQ(taken.hm.TakeModel(7, path), nullptr);
    CStdString error;
    // The function is static and gets all it needs as arguments, so it does not touch the
    // workspace the model came from.
    ASSERT_TRUE(CTorvaHyperModel::WriteTakenModel(*p, path, error)) << error.Str();
    // A taken model belongs to the caller, who must either delete it, as here, or give it back
    // with ReturnModel, as below.
    p->DeleteModel(p);
    // The file names its source: the workspace folders (of equal length)
    // are put aside.
    const auto file = [](SWorkspace& ws) {
        std::string bytes = migrix_test::ReadBytes(ws.dir.File("M1.cbl.mod"));
        const std::string folder = ws.dir.File("").Str();
        // Each occurrence is overwritten with as many stars, so the rest of the bytes keep their
        // positions and can be compared one to one.
        for (size_t at = bytes.find(folder); at != std::string::npos; at = bytes.find(folder, at))
            bytes.replace(at, folder.size(), std::string(folder.size(), '*'));
        return bytes;
    };
    // Without this check two unreadable files would compare as equal.
    EXPECT_FALSE(file(direct).empty());
    EXPECT_EQ(file(taken), file(direct));
    EXPECT_EQ(taken.hm.GetModel(1).GetObjectCount(), 4) << "read back from its file";

    // A kept model is not handed over.
    ASSERT_TRUE(taken.hm.SetKeepLoaded(1, true));
    EXPECT_EQ(taken.hm.TakeModel(1, path), nullptr);

    // The write fails (a directory where the file goes): the model comes back.
    p = taken.hm.TakeModel(0, path);
    ASSERT_NE(p, nullptr);
    std::filesystem::create_directory(taken.dir.File("M0.cbl.mod").Str());
    EXPECT_FALSE(CTorvaHyperModel::WriteTakenModel(*p, path, error));
    EXPECT_FALSE(error.IsEmpty());
    // The workspace takes the model over again, so p must not be deleted here. The changed mark is
    // what makes SaveChangedModels write it once the directory is gone.
    taken.hm.ReturnModel(0, p);
    EXPECT_TRUE(taken.hm.IsModelLoaded(0));
    EXPECT_TRUE(taken.hm.IsModelChanged(0));
    std::filesystem::remove(taken.dir.File("M0.cbl.mod").Str());
    EXPECT_TRUE(taken.hm.SaveChangedModels());
    EXPECT_FALSE(migrix_test::ReadBytes(taken.dir.File("M0.cbl.mod")).empty());
}

// A model's reference counts come without loading it into the workspace,
// marking it changed or writing its file: from memory while it is loaded,
// from what the workspace noted when it wrote the file, else from the file
// read on its own.
TEST(HyperModelCache, ReferenceCountsNeverLoadChangeOrWriteAModel)
{
    SSavedWorkspace ws;
    CTorvaModel& m0 = ws.hm.GetModel(0);
    const int across = m0.CreateReference(m0.GetRoot(), "X", CVocabularyModel::SYM_REF);
    // The first number of the link is the model: this reference leads from model 0 to model 1 and
    // counts as linked and across. The next one stays inside model 0 and is only linked, and the
    // third has no link and is open, which gives 2, 1 and 1.
    m0.GetObject(across).SetUplink(CTorvaHyperLink(1, 0, 0));
    const int own = m0.CreateReference(m0.GetRoot(), "Y", CVocabularyModel::SYM_REF);
    m0.GetObject(own).SetUplink(CTorvaHyperLink(0, 0, 0));
    m0.CreateReference(m0.GetRoot(), "Z", CVocabularyModel::SYM_REF);
    ASSERT_TRUE(ws.hm.SaveModel(0)) << ws.hm.GetLastError().Str();
    ASSERT_TRUE(ws.hm.UnloadModel(0));
    const auto expect = [](const CTorvaHyperModel::SReferenceCounts& c, int linked, int acrossModels, int open) {
        EXPECT_EQ(c.nLinked, linked);
        EXPECT_EQ(c.nAcross, acrossModels);
        EXPECT_EQ(c.nUnresolved, open);
    };
    const std::string bytes = modeltest::ReadBytes(ws.File(0));
    const auto written = std::filesystem::last_write_time(ws.File(0));

    // Written by this workspace: its file is not even read.
    const std::filesystem::path away = ws.File(0).string() + ".away";
    // With the file moved away the counts can come only from what the workspace noted when it
    // saved the model.
    std::filesystem::rename(ws.File(0), away);
    expect(ws.hm.CountModelReferences(0), 2, 1, 1);
    std::filesystem::rename(away, ws.File(0));
    EXPECT_FALSE(ws.hm.IsModelLoaded(0));

    // A workspace that did not write it reads the file into a model of its
    // own.
    CTorvaHyperModel other(ws.hm);
    expect(other.CountModelReferences(0), 2, 1, 1);
    // An id outside the workspace gives zero counts.
    expect(other.CountModelReferences(7), 0, 0, 0);
    EXPECT_FALSE(other.IsModelLoaded(0));
    EXPECT_FALSE(other.IsModelChanged(0));

    // A loaded model counts as it stands, and stays loaded and changed.
    CTorvaModel& again = ws.hm.GetModel(0);
    again.CreateReference(again.GetRoot(), "W", CVocabularyModel::SYM_REF);
    // The new reference has no link, so only the open count rises, from 1 to 2, before anything is
    // saved.
    expect(ws.hm.CountModelReferences(0), 2, 1, 2);
    EXPECT_TRUE(ws.hm.IsModelChanged(0));
    EXPECT_EQ(modeltest::ReadBytes(ws.File(0)), bytes);
    // The time is compared as well as the bytes, because writing the same content again would
    // leave the bytes equal.
    EXPECT_EQ(std::filesystem::last_write_time(ws.File(0)), written);
}
