// Starting a child process in tests on Windows, with one more try where Wine failed inside.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace tovik::testing {

/// Wine's CreateProcessW now and then fails with its internal error (ERROR_INTERNAL_ERROR, 1359)
/// for a program that starts on the next try. Calls `start`, which returns 0 once the child has
/// started and the system's error code otherwise, and calls it once more, saying so on the test's
/// output, when that code is 1359; returns the code of the last call.
DWORD start_with_one_retry(const std::string& program, const std::function<DWORD()>& start);

}  // namespace tovik::testing
