// Running a child process in tests on Windows: CreateProcessW with a command line quoted by the
// platform's rules, both pipes drained by threads of their own.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <iostream>
#include <thread>

#include "tests/support/process_runner.h"
#include "tests/support/process_start_windows.h"

namespace tovik::testing {
namespace {

/// A handle closed when the object goes unless released earlier.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) { reset(handle); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { close(); }
  HANDLE get() const { return handle_; }
  HANDLE* receive() { return &handle_; }
  void reset(HANDLE handle) {
    close();
    handle_ = handle == INVALID_HANDLE_VALUE ? nullptr : handle;
  }
  void close() {
    if (handle_ != nullptr) {
      ::CloseHandle(handle_);
      handle_ = nullptr;
    }
  }

 private:
  HANDLE handle_ = nullptr;
};

/// A pipe whose writing end the child inherits; the reading end stays the parent's.
struct Pipe {
  Handle read_end;
  Handle write_end;

  Pipe() {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    if (!::CreatePipe(read_end.receive(), write_end.receive(), &inheritable, 0)) {
      ADD_FAILURE() << "CreatePipe failed with " << ::GetLastError();
      return;
    }
    ::SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);
  }
};

/// Returns the server end of a named pipe whose reader connected and was then disconnected, as a
/// server does when it drops a client: writing to it fails with ERROR_PIPE_NOT_CONNECTED.
HANDLE disconnected_pipe() {
  static int count = 0;
  const std::wstring name = L"\\\\.\\pipe\\tovik-test-" + std::to_wstring(::GetCurrentProcessId()) +
                            L"-" + std::to_wstring(++count);
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  const HANDLE server = ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND,
                                           PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 0, 0, &inheritable);
  const Handle reader(
      ::CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  if (server == INVALID_HANDLE_VALUE || reader.get() == nullptr || !::DisconnectNamedPipe(server)) {
    ADD_FAILURE() << "cannot make a disconnected pipe: error " << ::GetLastError();
  }
  return server;
}

// Decodes UTF-8 as generalised UTF-8, in which U+D800 to U+DFFF are encoded like every other
// code point, so that a test can pass a lone surrogate; a byte that starts no sequence becomes
// U+FFFD.
std::wstring wide_from_utf8(std::string_view bytes) {
  std::wstring out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = lead < 0x80   ? 1
                               : lead < 0xC0 ? 0
                               : lead < 0xE0 ? 2
                               : lead < 0xF0 ? 3
                               : lead < 0xF8 ? 4
                                             : 0;
    if (length == 0 || i + length > bytes.size()) {
      out += L'\uFFFD';
      ++i;
      continue;
    }
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    }
    if (c < 0x10000) {
      out += static_cast<wchar_t>(c);
    } else {
      out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
    i += length;
  }
  return out;
}

// The build names its programs by their Unix paths, which Wine shows the program on drive Z:.
std::wstring program_path(const std::string& program) {
  std::wstring path = wide_from_utf8(program);
  if (path.starts_with(L"/")) {
    path.insert(0, L"Z:");
  }
  for (wchar_t& c : path) {
    c = c == L'/' ? L'\\' : c;
  }
  return path;
}

// Appends `argument` so that CommandLineToArgvW gives it back unchanged: inside quotes when it
// is empty or holds white space or a quote; backslashes doubled where a quote follows them.
void append_quoted(std::wstring& line, const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

// Argument 0 follows simpler rules: quotes group, backslashes are ordinary.
std::wstring command_line_for(const std::wstring& program, const std::vector<std::string>& args) {
  std::wstring line = L"\"" + program + L"\"";
  for (const std::string& argument : args) {
    line += L' ';
    append_quoted(line, wide_from_utf8(argument));
  }
  return line;
}

/// Reads `pipe` to its end into `into`, on a thread of its own, so that a child that fills one
/// pipe while the parent waits on the other cannot stall.
std::thread drain(Handle& pipe, std::string& into, std::chrono::microseconds read_pause) {
  return std::thread([&pipe, &into, read_pause] {
    std::array<char, 65536> buffer;
    DWORD got = 0;
    while (::ReadFile(pipe.get(), buffer.data(), buffer.size(), &got, nullptr) && got > 0) {
      into.append(buffer.data(), got);
      std::this_thread::sleep_for(read_pause);
    }
  });
}

}  // namespace

DWORD start_with_one_retry(const std::string& program, const std::function<DWORD()>& start) {
  const DWORD error = start();
  if (error != ERROR_INTERNAL_ERROR) {
    return error;
  }
  std::cout << "[ RETRY    ] starting " << program
            << " failed with error 1359, Wine's internal error; starting it once more\n"
            << std::flush;
  return start();
}

RunResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                      const RunOptions& options) {
  RunResult result;
  if (options.in_child) {
    ADD_FAILURE() << "a step in the child exists only on POSIX";
    return result;
  }
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  Handle input(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                             OPEN_EXISTING, 0, nullptr));
  Pipe output;
  Pipe error;
  Handle output_target;  // the file or the disconnected pipe that standard output goes to

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.get();
  switch (options.output) {
    case OutputRoute::Captured:
      startup.hStdOutput = output.write_end.get();
      break;
    case OutputRoute::SharedWithError:
      startup.hStdOutput = output.write_end.get();
      startup.hStdError = output.write_end.get();
      break;
    case OutputRoute::File:
      output_target.reset(::CreateFileW(program_path(options.output_file).c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
      startup.hStdOutput = output_target.get();
      output.read_end.close();
      break;
    case OutputRoute::Closed:
      output.read_end.close();
      break;
    case OutputRoute::PipeWithoutReader:
      startup.hStdOutput = output.write_end.get();
      output.read_end.close();
      break;
    case OutputRoute::DisconnectedPipe:
      output_target.reset(disconnected_pipe());
      startup.hStdOutput = output_target.get();
      output.read_end.close();
      break;
  }
  if (options.output == OutputRoute::SharedWithError || options.error_closed) {
    error.read_end.close();
  } else {
    startup.hStdError = error.write_end.get();
    if (options.error_without_reader) {
      error.read_end.close();
    }
  }

  // Detached, the child has no console at all, so no console host is started for it. Wine starts
  // that host with the inheritable handles of this process, the writing ends of the pipes among
  // them; a child killed before it attached to the host leaves the host running, and the pipes
  // would then never reach their end.
  std::wstring command_line = command_line_for(program_path(program), arguments);
  PROCESS_INFORMATION child{};
  const DWORD start_error = start_with_one_retry(program, [&] {
    return ::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS,
                            nullptr, nullptr, &startup, &child)
               ? ERROR_SUCCESS
               : ::GetLastError();
  });
  // The child holds its own copies of the writing ends; the parent's would keep the pipes open.
  output.write_end.close();
  error.write_end.close();
  output_target.close();
  if (start_error != ERROR_SUCCESS) {
    ADD_FAILURE() << "cannot start " << program << ": error " << start_error;
    return result;
  }
  const Handle process(child.hProcess);
  ::CloseHandle(child.hThread);

  std::vector<std::thread> readers;
  if (output.read_end.get() != nullptr) {
    readers.push_back(drain(output.read_end, result.output, options.read_pause));
  }
  if (error.read_end.get() != nullptr) {
    readers.push_back(drain(error.read_end, result.error, options.read_pause));
  }
  const auto limit = static_cast<DWORD>(options.time_limit.count());
  if (::WaitForSingleObject(process.get(), limit) != WAIT_OBJECT_0) {
    // The child's end closes its pipes, which lets the readers finish.
    ::TerminateProcess(process.get(), 1);
    ::WaitForSingleObject(process.get(), INFINITE);
    result.timed_out = true;
    ADD_FAILURE() << program << " overran " << options.time_limit.count() << " ms and was killed";
  }
  for (std::thread& reader : readers) {
    reader.join();
  }
  DWORD status = 0;
  if (!result.timed_out && ::GetExitCodeProcess(process.get(), &status)) {
    result.exit_status = static_cast<int>(status);
  }
  return result;
}

}  // namespace tovik::testing
