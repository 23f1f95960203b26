// A second thread on Windows: none is started, so every walk there reads on the main thread. The
// search that uses a second thread was built and measured on Linux only.
#include "platform/thread.h"

namespace tovik {

std::unique_ptr<Thread> start_thread(ThreadWork /*work*/, std::size_t /*stack_len*/) {
  return nullptr;
}

}  // namespace tovik
