// Running a child process in tests on POSIX: posix_spawn (or fork, for a step in the child), both
// pipes drained with poll.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>

#include "tests/support/process_runner.h"

extern char** environ;

namespace tovik::testing {
namespace {

using Clock = std::chrono::steady_clock;

/// The two ends of a pipe, each closed when the object goes unless released earlier.
struct Pipe {
  int read_end = -1;
  int write_end = -1;

  Pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe2: " << std::strerror(errno);
      return;
    }
    read_end = ends[0];
    write_end = ends[1];
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    close_read_end();
    close_write_end();
  }
  void close_read_end() { close_end(read_end); }
  void close_write_end() { close_end(write_end); }

 private:
  static void close_end(int& fd) {
    if (fd >= 0) {
      ::close(fd);
      fd = -1;
    }
  }
};

/// How the child's streams are set up: spawn file actions, and the same steps kept for a child
/// that is forked to take a step of its own before the program starts.
class StreamSetup {
 public:
  StreamSetup() { ::posix_spawn_file_actions_init(&actions_); }
  StreamSetup(const StreamSetup&) = delete;
  StreamSetup& operator=(const StreamSetup&) = delete;
  ~StreamSetup() { ::posix_spawn_file_actions_destroy(&actions_); }
  void open(int fd, const std::string& path, int flags) {
    ::posix_spawn_file_actions_addopen(&actions_, fd, path.c_str(), flags, 0666);
    steps_.push_back({Step::Open, fd, -1, path, flags});
  }
  void dup2(int from, int to) {
    ::posix_spawn_file_actions_adddup2(&actions_, from, to);
    steps_.push_back({Step::Dup2, to, from, {}, 0});
  }
  void close(int fd) {
    ::posix_spawn_file_actions_addclose(&actions_, fd);
    steps_.push_back({Step::Close, fd, -1, {}, 0});
  }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }

  /// Takes the steps in a forked child, as posix_spawn would; returns false when one fails.
  bool take_in_child() const {
    for (const Step& step : steps_) {
      switch (step.kind) {
        case Step::Open: {
          const int opened = ::open(step.path.c_str(), step.flags, 0666);
          if (opened < 0 ||
              (opened != step.fd && (::dup2(opened, step.fd) < 0 || ::close(opened) != 0))) {
            return false;
          }
          break;
        }
        case Step::Dup2:
          if (::dup2(step.from, step.fd) < 0) {
            return false;
          }
          break;
        case Step::Close:
          ::close(step.fd);
          break;
      }
    }
    return true;
  }

 private:
  struct Step {
    enum Kind { Open, Dup2, Close } kind;
    int fd;
    int from;
    std::string path;
    int flags;
  };
  posix_spawn_file_actions_t actions_;
  std::vector<Step> steps_;
};

/// Starts `program` as posix_spawnp does; with a step of the caller's own, forks, sets the streams
/// up, takes the step and execs. Returns 0 or the error number of the failed start.
int start_child(pid_t& child, const std::string& program, char* const* argv,
                const StreamSetup& setup, const std::function<bool()>& in_child) {
  if (!in_child) {
    return ::posix_spawnp(&child, program.c_str(), setup.actions(), nullptr, argv, environ);
  }
  child = ::fork();
  if (child < 0) {
    return errno;
  }
  if (child == 0) {
    if (!setup.take_in_child() || !in_child()) {
      ::_exit(in_child_failed_status);
    }
    ::execvp(program.c_str(), argv);
    ::_exit(127);
  }
  return 0;
}

int milliseconds_until(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

/// Reads both pipes until each reaches end of file or the deadline passes; returns false when the
/// deadline passed first.
bool drain(Pipe& output, Pipe& error, RunResult& result, Clock::time_point deadline,
           std::chrono::microseconds read_pause) {
  std::array<char, 65536> buffer;
  for (;;) {
    std::array<pollfd, 2> watched{};
    std::array<std::pair<Pipe*, std::string*>, 2> sources{};
    nfds_t count = 0;
    if (output.read_end >= 0) {
      sources[count] = {&output, &result.output};
      watched[count++] = {output.read_end, POLLIN, 0};
    }
    if (error.read_end >= 0) {
      sources[count] = {&error, &result.error};
      watched[count++] = {error.read_end, POLLIN, 0};
    }
    if (count == 0) {
      return true;
    }
    const int ready = ::poll(watched.data(), count, milliseconds_until(deadline));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready <= 0) {
      return false;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (watched[i].revents == 0) {
        continue;
      }
      const ssize_t got = ::read(watched[i].fd, buffer.data(), buffer.size());
      if (got > 0) {
        sources[i].second->append(buffer.data(), static_cast<std::size_t>(got));
        std::this_thread::sleep_for(read_pause);
      } else if (got == 0 || errno != EINTR) {
        sources[i].first->close_read_end();
      }
    }
  }
}

/// Waits for the child to end until the deadline; returns false when it is still running then.
bool wait_for_end(pid_t child, int& status, Clock::time_point deadline) {
  for (;;) {
    const pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == child) {
      return true;
    }
    if (ended < 0 && errno != EINTR) {
      ADD_FAILURE() << "waitpid: " << std::strerror(errno);
      return true;
    }
    if (Clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

RunResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                      const RunOptions& options) {
  RunResult result;
  Pipe output;
  Pipe error;
  StreamSetup setup;
  setup.open(STDIN_FILENO, "/dev/null", O_RDONLY);
  switch (options.output) {
    case OutputRoute::Captured:
      setup.dup2(output.write_end, STDOUT_FILENO);
      break;
    case OutputRoute::SharedWithError:
      setup.dup2(output.write_end, STDOUT_FILENO);
      setup.dup2(output.write_end, STDERR_FILENO);
      break;
    case OutputRoute::File:
      setup.open(STDOUT_FILENO, options.output_file, O_WRONLY | O_CREAT | O_TRUNC);
      output.close_read_end();
      break;
    case OutputRoute::Closed:
      setup.close(STDOUT_FILENO);
      output.close_read_end();
      break;
    case OutputRoute::PipeWithoutReader:
      setup.dup2(output.write_end, STDOUT_FILENO);
      output.close_read_end();
      break;
    case OutputRoute::DisconnectedPipe:
      ADD_FAILURE() << "a disconnected named pipe exists only on Windows";
      return result;
  }
  if (options.output == OutputRoute::SharedWithError) {
    error.close_read_end();
  } else if (options.error_closed) {
    setup.close(STDERR_FILENO);
    error.close_read_end();
  } else {
    setup.dup2(error.write_end, STDERR_FILENO);
    if (options.error_without_reader) {
      error.close_read_end();
    }
  }

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);

  pid_t child = -1;
  const int spawned = start_child(child, program, argv.data(), setup, options.in_child);
  // The child holds its own copies of the writing ends; the parent's would keep the pipes open.
  output.close_write_end();
  error.close_write_end();
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(spawned);
    return result;
  }

  const Clock::time_point deadline = Clock::now() + options.time_limit;
  int status = 0;
  if (!drain(output, error, result, deadline, options.read_pause) ||
      !wait_for_end(child, status, deadline)) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    result.timed_out = true;
    ADD_FAILURE() << program << " overran " << options.time_limit.count() << " ms and was killed";
    return result;
  }
  if (WIFEXITED(status)) {
    result.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.killed_by_signal = true;
    result.signal_number = WTERMSIG(status);
  }
  return result;
}

}  // namespace tovik::testing
