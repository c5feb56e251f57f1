// The linking pass's reader and writer threads: models read ahead in the
// pass's order, files written behind it, never a file read while it is
// written, failed writes handed back.
#include "HyperTestUtil.h"

#include "model/hyper/TorvaLinkPipeline.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <vector>

using namespace hypertest;

namespace {

// Model files (four by default: 2, 3, 4 and 5 objects, one more each) and
// what the reader needs of them.
struct SModelFiles : SWorkspace
{
    std::vector<CTorvaLinkPipeline::SReadItem> items;

    explicit SModelFiles(int count = 4)
    {
        for (int i = 0; i < count; ++i)
        {
            const int id = Add("M" + std::to_string(i) + ".cbl", 2 + i);
            EXPECT_TRUE(hm.SaveModel(id)) << hm.GetLastError().Str();
            CTorvaLinkPipeline::SReadItem item;
            item.id = id;
            item.pLanguage = hm.GetLanguageMgr().GetLanguage(0);
            hm.GetModelPath(id, item.path);
            items.push_back(item);
        }
    }
    // The items of the ids, in that order.
    std::vector<CTorvaLinkPipeline::SReadItem> Items(std::initializer_list<int> ids) const
    {
        std::vector<CTorvaLinkPipeline::SReadItem> out;
        for (int id : ids)
            out.push_back(items[static_cast<size_t>(id)]);
        return out;
    }
    // The model as its file holds it, read on the test's own.
    int ObjectsInFile(int id) const
    {
        CVocabularyModel m;
        CStdSerializer in;
        return in.Load(m, items[static_cast<size_t>(id)].path.GetPath()) ? m.GetObjectCount() : -1;
    }
};

int Objects(CTorvaModel* pModel)
{
    const int n = pModel != nullptr ? pModel->GetObjectCount() : -1;
    if (pModel != nullptr)
        pModel->DeleteModel(pModel);
    return n;
}

} // namespace

TEST(LinkPipeline, ModelsAreHandedOutInTheOrderRead)
{
    SModelFiles files;
    CTorvaLinkPipeline pipeline(1);
    pipeline.Read(files.Items({0, 1, 3}));
    EXPECT_EQ(Objects(pipeline.Take(0)), 2);
    EXPECT_EQ(pipeline.Take(2), nullptr);    // not among those read
    EXPECT_EQ(Objects(pipeline.Take(3)), 5); // 1 was passed over
    EXPECT_EQ(pipeline.Take(5), nullptr);
    // Reading again starts afresh; what is not taken is dropped.
    pipeline.Read(files.Items({1, 2}));
    EXPECT_EQ(Objects(pipeline.Take(1)), 3);
    pipeline.StopReading();
    EXPECT_EQ(pipeline.Take(2), nullptr);
}

TEST(LinkPipeline, SeveralReadersHandModelsOutInTheOrderOfTheList)
{
    // Readers finish in any order; the pass still gets each model it asks
    // for, passes over the others, and nothing is handed out twice. The
    // second reading has readers of its own count, as the write walk has.
    for (const int readers : {2, 4})
    {
        SModelFiles files;
        for (int round = 0; round < 20; ++round)
        {
            CTorvaLinkPipeline pipeline(1, readers);
            pipeline.Read(files.Items({0, 1, 2, 3}));
            EXPECT_EQ(Objects(pipeline.Take(1)), 3) << readers << " readers";
            EXPECT_EQ(Objects(pipeline.Take(3)), 5) << readers << " readers";
            EXPECT_EQ(pipeline.Take(3), nullptr) << "taken already";
            pipeline.Read(files.Items({2, 3}), nullptr, readers == 2 ? 5 : 1);
            EXPECT_EQ(Objects(pipeline.Take(2)), 4);
            EXPECT_EQ(Objects(pipeline.Take(3)), 5);
        }
    }
}

TEST(LinkPipeline, AFileWrittenMeanwhileIsReadAgainNotHandedOutStale)
{
    SModelFiles files;
    CTorvaLinkPipeline pipeline(2);
    pipeline.Read(files.Items({0, 1}));
    // The pass saves model 1 with a new object before it takes it.
    CVocabularyModel* grown = new CVocabularyModel();
    FillModel(*grown, files.dir.File("M1.cbl").Str(), 0, 7);
    pipeline.Write(1, grown, files.items[1].path);
    EXPECT_EQ(Objects(pipeline.Take(0)), 2);
    EXPECT_EQ(pipeline.Take(1), nullptr);
    pipeline.WaitWritten(1);
    EXPECT_EQ(files.ObjectsInFile(1), 7);
    EXPECT_TRUE(pipeline.TakeFailures().empty());
}

TEST(LinkPipeline, AFileThatCannotBeWrittenHandsItsModelBack)
{
    SModelFiles files;
    const std::filesystem::path blocked = files.dir / "M2.cbl.mod";
    std::filesystem::remove(blocked);
    std::filesystem::create_directory(blocked);
    CVocabularyModel* model = new CVocabularyModel();
    FillModel(*model, files.dir.File("M2.cbl").Str(), 0, 9);
    {
        CTorvaLinkPipeline pipeline(1);
        pipeline.Write(2, model, files.items[2].path);
        CVocabularyModel* other = new CVocabularyModel();
        FillModel(*other, files.dir.File("M3.cbl").Str(), 0, 6);
        pipeline.Write(3, other, files.items[3].path);
        pipeline.FinishWrites();
        std::vector<CTorvaLinkPipeline::SFailedWrite> failures = pipeline.TakeFailures();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].id, 2);
        EXPECT_EQ(failures[0].pModel, model);
        EXPECT_FALSE(failures[0].error.IsEmpty());
        EXPECT_EQ(Objects(failures[0].pModel), 9);
    }
    // The other file was written all the same.
    EXPECT_EQ(files.ObjectsInFile(3), 6);
}

TEST(LinkPipeline, AReaderBuildsEachModelsViewWhichComesOutWithItsModel)
{
    SModelFiles files;
    CTorvaLinkPipeline pipeline(2, 2);
    std::atomic<int> prepared{0};
    pipeline.Read(files.Items({0, 1, 2}), [&prepared](CTorvaModel& model) {
        ++prepared;
        return std::unique_ptr<CTorvaLinkerView>(model.GetLinkerView(true, false));
    });
    // The pass saves model 1 again before it takes it: the stale copy and
    // its view are dropped together.
    CVocabularyModel* grown = new CVocabularyModel();
    FillModel(*grown, files.dir.File("M1.cbl").Str(), 0, 7);
    pipeline.Write(1, grown, files.items[1].path);

    std::unique_ptr<CTorvaLinkerView> view;
    CTorvaModel* pModel = pipeline.Take(0, &view);
    ASSERT_NE(pModel, nullptr);
    ASSERT_NE(view, nullptr);
    // The view is the one the model's own linker view gives.
    const std::unique_ptr<CTorvaLinkerView> own(pModel->GetLinkerView(true, false));
    EXPECT_EQ(view->GetNodeCount(), own->GetNodeCount());
    EXPECT_GT(view->GetNodeCount(), 0);
    Objects(pModel);

    EXPECT_EQ(pipeline.Take(1, &view), nullptr);
    EXPECT_EQ(view, nullptr);
    pModel = pipeline.Take(2, &view);
    EXPECT_EQ(Objects(pModel), 4);
    EXPECT_NE(view, nullptr);
    EXPECT_GE(prepared.load(), 2);
    pipeline.FinishWrites();
    EXPECT_EQ(files.ObjectsInFile(1), 7);
}

// Several readers and writers at once, as the linking pass runs them: each
// model read (with its view built by its reader) is written back grown by
// one object while the readers still read the models after it, round after
// round, or let go unwritten; the readers free the models they read once
// their files are written or they are let go.
TEST(LinkPipelineStress, ModelsReadWrittenAndReadAgainByManyThreads)
{
    constexpr int kModels = 24;
    SModelFiles files(kModels);
    std::vector<int> objects;
    std::vector<int> all;
    for (int id = 0; id < kModels; ++id)
    {
        objects.push_back(2 + id);
        all.push_back(id);
    }
    for (int round = 0; round < 4; ++round)
    {
        CTorvaLinkPipeline pipeline(2, 4, 3);
        std::vector<CTorvaLinkPipeline::SReadItem> items;
        for (int id : all)
            items.push_back(files.items[static_cast<size_t>(id)]);
        // Odd rounds read on more readers than the pipeline was made with.
        pipeline.Read(
            items,
            [](CTorvaModel& model) { return std::unique_ptr<CTorvaLinkerView>(model.GetLinkerView(true, false)); },
            round % 2 == 1 ? 7 : 0);
        for (int id : all)
        {
            const size_t i = static_cast<size_t>(id);
            std::unique_ptr<CTorvaLinkerView> view;
            CTorvaModel* pModel = pipeline.Take(id, &view);
            ASSERT_NE(pModel, nullptr) << "round " << round << ", model " << id;
            EXPECT_NE(view, nullptr);
            EXPECT_EQ(pModel->GetObjectCount(), objects[i]);
            // Every third model is let go unwritten, as the pass does with
            // a model it reads again later: its reader frees it.
            if ((id + round) % 3 == 0)
            {
                pipeline.Free(pModel);
                continue;
            }
            // The model read is saved grown by one object, as the pass
            // saves a model after its step.
            FillModel(*pModel, files.dir.File("M" + std::to_string(id) + ".cbl").Str(), 0, ++objects[i]);
            pipeline.Write(id, pModel, files.items[i].path);
        }
        pipeline.FinishWrites();
        EXPECT_TRUE(pipeline.TakeFailures().empty());
    }
    for (int id : all)
        EXPECT_EQ(files.ObjectsInFile(id), objects[static_cast<size_t>(id)]);
}
