// Setting SIGPIPE's disposition for one scope of a test, so that the children it starts inherit it.
#pragma once

#include <gtest/gtest.h>

#include <csignal>

namespace tovik::testing {

/// Sets SIGPIPE to be ignored or to take its default action until the end of the scope, then
/// restores the disposition found. Records a test failure when either cannot be set.
class ScopedSigpipe {
 public:
  explicit ScopedSigpipe(bool ignored) {
    struct sigaction action {};
    action.sa_handler = ignored ? SIG_IGN : SIG_DFL;
    restore_ = ::sigaction(SIGPIPE, &action, &previous_) == 0;
    EXPECT_TRUE(restore_) << "SIGPIPE's disposition could not be set";
  }
  ~ScopedSigpipe() {
    if (restore_) {
      EXPECT_EQ(::sigaction(SIGPIPE, &previous_, nullptr), 0);
    }
  }
  ScopedSigpipe(const ScopedSigpipe&) = delete;
  ScopedSigpipe& operator=(const ScopedSigpipe&) = delete;

 private:
  struct sigaction previous_ {};
  bool restore_ = false;
};

}  // namespace tovik::testing
