// Seams of the edit engine for in-process tests; the program does not include this header.
#pragma once

#include <chrono>
#include <functional>

namespace fileedit {

// Runs `hook` once, right before the next edit puts its new content in place (after its last look
// at whether the file changed), so that a test can change the file at the worst moment. An empty
// function removes it.
void SetBeforeInstallForTesting(std::function<void()> hook);

// How long Begin waits for another edit's lock; a test that holds the lock need not wait the
// seconds the program waits. Zero restores the program's wait.
void SetLockWaitForTesting(std::chrono::milliseconds wait);

}  // namespace fileedit
