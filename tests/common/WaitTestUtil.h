// How long a test waits for an event it needs before it calls the wait a
// hang. The limit only guards against a hang: a machine busy with other
// builds and test runs stays far below it, and a test that reaches it says
// what it was waiting for.
#pragma once

#include <chrono>
#include <thread>

namespace migrix_test {

inline constexpr std::chrono::seconds kHangLimit{300};

// Asks the condition again each tick until it holds (true) or the hang
// limit has passed (false).
template <class Condition>
[[nodiscard]] bool WaitUntil(Condition condition, std::chrono::milliseconds tick = std::chrono::milliseconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + kHangLimit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(tick);
    }
    return true;
}

} // namespace migrix_test
