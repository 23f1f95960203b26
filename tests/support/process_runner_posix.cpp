// Running a child process in tests on POSIX: posix_spawn, both pipes drained with poll.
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

/// The spawn file actions, destroyed with the object.
class FileActions {
 public:
  FileActions() { ::posix_spawn_file_actions_init(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  void open(int fd, const std::string& path, int flags) {
    ::posix_spawn_file_actions_addopen(&actions_, fd, path.c_str(), flags, 0666);
  }
  void dup2(int from, int to) { ::posix_spawn_file_actions_adddup2(&actions_, from, to); }
  void close(int fd) { ::posix_spawn_file_actions_addclose(&actions_, fd); }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

int milliseconds_until(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

/// Reads both pipes until each reaches end of file or the deadline passes; returns false when the
/// deadline passed first.
bool drain(Pipe& output, Pipe& error, RunResult& result, Clock::time_point deadline) {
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
  FileActions actions;
  actions.open(STDIN_FILENO, "/dev/null", O_RDONLY);
  switch (options.output) {
    case OutputRoute::Captured:
      actions.dup2(output.write_end, STDOUT_FILENO);
      break;
    case OutputRoute::SharedWithError:
      actions.dup2(output.write_end, STDOUT_FILENO);
      actions.dup2(output.write_end, STDERR_FILENO);
      break;
    case OutputRoute::File:
      actions.open(STDOUT_FILENO, options.output_file, O_WRONLY | O_CREAT | O_TRUNC);
      output.close_read_end();
      break;
    case OutputRoute::Closed:
      actions.close(STDOUT_FILENO);
      output.close_read_end();
      break;
    case OutputRoute::PipeWithoutReader:
      actions.dup2(output.write_end, STDOUT_FILENO);
      output.close_read_end();
      break;
    case OutputRoute::DisconnectedPipe:
      ADD_FAILURE() << "a disconnected named pipe exists only on Windows";
      return result;
  }
  if (options.output == OutputRoute::SharedWithError) {
    error.close_read_end();
  } else if (options.error_closed) {
    actions.close(STDERR_FILENO);
    error.close_read_end();
  } else {
    actions.dup2(error.write_end, STDERR_FILENO);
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
  const int spawned =
      ::posix_spawnp(&child, program.c_str(), actions.get(), nullptr, argv.data(), environ);
  // The child holds its own copies of the writing ends; the parent's would keep the pipes open.
  output.close_write_end();
  error.close_write_end();
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(spawned);
    return result;
  }

  const Clock::time_point deadline = Clock::now() + options.time_limit;
  int status = 0;
  if (!drain(output, error, result, deadline) || !wait_for_end(child, status, deadline)) {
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
