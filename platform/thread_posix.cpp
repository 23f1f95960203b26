// A second thread on POSIX: a pthread, as std::thread cannot be given a stack size.
#include <limits.h>
#include <pthread.h>

#include <algorithm>

#include "platform/thread.h"

namespace tovik {
namespace {

class PosixThread final : public Thread {
 public:
  explicit PosixThread(ThreadWork work) : work_(work) {}
  ~PosixThread() override { (void)::pthread_join(thread_, nullptr); }

  // Returns false, with no thread started, when the system refuses one.
  bool start(std::size_t stack_len) {
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) {
      return false;
    }
    const bool sized = ::pthread_attr_setstacksize(
                           &attributes, std::max<std::size_t>(stack_len, PTHREAD_STACK_MIN)) == 0;
    const bool started = sized && ::pthread_create(&thread_, &attributes, &run, this) == 0;
    (void)::pthread_attr_destroy(&attributes);
    return started;
  }

 private:
  static void* run(void* self) {
    const ThreadWork work = static_cast<PosixThread*>(self)->work_;
    work.run(work.argument);
    return nullptr;
  }

  ThreadWork work_;
  pthread_t thread_{};
};

}  // namespace

std::unique_ptr<Thread> start_thread(ThreadWork work, std::size_t stack_len) {
  auto thread = std::make_unique<PosixThread>(work);
  if (!thread->start(stack_len)) {
    return nullptr;
  }
  return thread;
}

}  // namespace tovik
