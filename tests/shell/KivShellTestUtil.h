// Helpers of the shell's tests: a text search, a folder's listing and a
// receiver that records the run messages it is posted. Temporary directories and whole-file access
// come from the shared test helpers.
#pragma once

#include "shell/core/KivRunTimeReceiver.h"
#include "tests/common/FileTestUtil.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace kivtest {

inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The names in a folder, sorted and joined by ';'; "-" when it does not exist.
inline std::string Entries(const std::filesystem::path& dir)
{
    if (!std::filesystem::is_directory(dir))
        return "-";
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : ";") + name;
    return joined;
}

// Records every dispatched run message.
class RecordingReceiver : public CKivRunTimeReceiver
{
public:
    std::vector<SKivRunMessage> received;

    // Dispatches what is queued and returns the message numbers received so far.
    std::vector<int> Numbers()
    {
        Dispatch();
        std::vector<int> numbers;
        for (const SKivRunMessage& message : received)
            numbers.push_back(message.nMessage);
        return numbers;
    }

protected:
    void OnRunMessage(const SKivRunMessage& message) override { received.push_back(message); }
};

} // namespace kivtest
