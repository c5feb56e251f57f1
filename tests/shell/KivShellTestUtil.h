// Helpers of the shell's tests: a temporary directory that removes itself,
// whole-file reading and writing on host paths, and a receiver that records
// the run messages it is posted.
#pragma once

#include "shell/core/KivRunTimeReceiver.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kivtest {

class TempDir
{
public:
    TempDir()
    {
        char pattern[] = "/tmp/kivshell-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        m_path = made != nullptr ? made : "";
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The directory's host path, without trailing slash.
    const std::string& Path() const { return m_path; }
    // A path inside it.
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool WriteText(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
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
