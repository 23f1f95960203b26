// A second thread of the process, with a small stack of its own, for work beside the main thread's.
#pragma once

#include <cstddef>
#include <memory>

namespace tovik {

/// A thread that start_thread started. Destroying it waits until its work has returned.
class Thread {
 public:
  Thread() = default;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  virtual ~Thread() = default;
};

/// The work a thread runs: a function and what it is given.
struct ThreadWork {
  void (*run)(void* argument) = nullptr;
  void* argument = nullptr;
};

/// Returns a new thread running `work` on a stack of `stack_len` bytes of its own (not under the
/// process's stack limit), or null where the system gives none: a limit on processes or memory,
/// a filter on system calls, or a system on which the tool runs on one thread. Never fails
/// otherwise: a caller goes on without the thread.
std::unique_ptr<Thread> start_thread(ThreadWork work, std::size_t stack_len);

/// How a caller starts threads: start_thread, or a stand-in in tests.
using StartThread = std::unique_ptr<Thread> (*)(ThreadWork work, std::size_t stack_len);

}  // namespace tovik
