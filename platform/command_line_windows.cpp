// The command line on Windows: the process's own command line, split by the platform's rules.
#include "platform/command_line_windows.h"

#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include <memory>

#include "platform/utf16_windows.h"

namespace tovik {
namespace {

struct LocalFreer {
  void operator()(LPWSTR* arguments) const { ::LocalFree(static_cast<HLOCAL>(arguments)); }
};

}  // namespace

IoResult<CommandLine> split_command_line(const std::wstring& command_line) {
  int count = 0;
  const std::unique_ptr<LPWSTR, LocalFreer> arguments(
      ::CommandLineToArgvW(command_line.c_str(), &count));
  if (!arguments) {
    return std::unexpected(IoError::from_os_code(static_cast<std::int32_t>(::GetLastError())));
  }
  CommandLine line;
  if (count > 1) {
    line.file_path = arguments.get()[1];
  }
  for (int index = 2; index < count; ++index) {
    std::optional<std::string> word = utf16_to_utf8(arguments.get()[index]);
    if (!word) {
      return std::unexpected(argument_not_unicode(static_cast<std::size_t>(index)));
    }
    line.words.push_back(std::move(*word));
  }
  return line;
}

// The C library's argc and argv are passed through the process's code page, which loses what it
// cannot represent; the system's own UTF-16 command line keeps every argument as given.
IoResult<CommandLine> read_command_line(int, char**) {
  return split_command_line(::GetCommandLineW());
}

}  // namespace tovik
