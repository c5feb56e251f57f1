// Errors at a place of the sources.
#include "model/lang/LangSourceError.h"

#include "base/StdPath.h"
#include "base/StdRunTimeInfo.h"
#include "model/kernel/TorvaModel.h"
#include "preprocessor/QuarnIndexMap.h"

#include <mutex>
#include <set>

// Turns a model's object into a located error message and adds it to the current run-time store.
// The object's source offset is resolved to file, line and column, through the index map if that
// can be imported. An object without a valid id or offset is reported at 0:0 of the model's file.
void ReportSourceError(const CTorvaModel& model, int object, const CStdString& text)
{
    CStdRunTimeInfo& store = CStdRunTimeInfo::Current();
    std::string file = model.GetSourceFilePath().IsEmpty() ? model.GetSourceFileName().Str()
                                                           : CStdPath(model.GetSourceFilePath()).GetHostText().Str();
    int line = 0;
    int column = 0;
    const int offset = model.IsValidObjectId(object) ? model.GetSourceOffset(object) : -1;
    if (offset >= 0)
    {
        CQuarnIndexMap map;
        bool bMap = false;
        if (!model.GetIndexMapPath().IsEmpty() && model.GetIndexMapPath().Exists())
        {
            map.SetBasePath(model.GetIncludeTree().GetBaseDir());
            // If the import fails, the null map makes the position count in the model's own text.
            bMap = map.Import(model.GetIndexMapPath());
        }
        LocateTextOffset(file, model.GetTokenStream().strText, offset, bMap ? &map : nullptr, file, line, column);
    }
    const std::string message = file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + text.Str();
    {
        // Once a run: the key holds the run's start.
        static std::mutex s_mutex;
        static std::set<std::string> s_reported;
        std::lock_guard<std::mutex> lock(s_mutex);
        // insert tells whether the key is new; the static set outlives a run, so the start time
        // keeps runs apart.
        if (!s_reported.insert(std::to_string(store.GetStartTime()) + "|" + message).second)
            return;
    }
    store.Error("%s", message.c_str());
}
