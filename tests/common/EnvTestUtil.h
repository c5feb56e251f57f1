// An environment variable set for a test's scope.
#pragma once

#include <cstdlib>
#include <string>

namespace migrix_test {

// Sets an environment variable (removes it for a null value) for the scope,
// and gives it back its value, or its absence, afterwards.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        const char* old = std::getenv(name);
        m_bHad = old != nullptr;
        if (m_bHad)
            m_old = old;
        if (value == nullptr)
            ::unsetenv(name);
        else
            ::setenv(name, value, 1);
    }
    ~ScopedEnv()
    {
        if (m_bHad)
            ::setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::string m_old;
    bool m_bHad = false;
};

} // namespace migrix_test
