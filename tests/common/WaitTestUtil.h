// How long a test waits for an event it needs before it calls the wait a
// hang. The limit only guards against a hang: a machine busy with other
// builds and test runs stays far below it, and a test that reaches it says
// what it was waiting for.
#pragma once

#include <chrono>

namespace migrix_test {

inline constexpr std::chrono::seconds kHangLimit{300};

} // namespace migrix_test
