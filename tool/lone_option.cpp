// The lone options: the usage and the version, printed where a command line is just one of them.
#include "tool/lone_option.h"

#include <algorithm>

namespace tovik {
namespace {

// The one place the usage is written out; README's Usage and the manual's synopsis show the same
// four lines.
constexpr std::string_view usage =
    "Usage:\n"
    "  tovik FILE rand            print one line of FILE at random\n"
    "  tovik FILE end ANYTHING    print every line of FILE, the last first\n"
    "  tovik FILE search PREFIX   print the first line of FILE beginning with PREFIX\n"
    "  tovik FILE start COUNT     print the first COUNT lines of FILE\n"
    "Manual: man tovik, or README.md where tovik is installed\n"
    "(on Windows, in the folder of tovik.exe).\n";

// TOVIK_VERSION is the version set in project() in CMakeLists.txt.
constexpr std::string_view version = "tovik " TOVIK_VERSION "\n";

/// Returns whether `path` is exactly the ASCII text `option`, on either kind of system.
bool is_exactly(const NativePath& path, std::string_view option) {
  return std::ranges::equal(path, option, [](NativePath::value_type unit, char letter) {
    return unit == static_cast<NativePath::value_type>(letter);
  });
}

}  // namespace

std::optional<std::string_view> lone_option_text(const CommandLine& command_line) {
  if (!command_line.file_path || !command_line.words.empty()) {
    return std::nullopt;
  }
  const NativePath& argument = *command_line.file_path;
  if (is_exactly(argument, "--help") || is_exactly(argument, "-h")) {
    return usage;
  }
  if (is_exactly(argument, "--version")) {
    return version;
  }
  return std::nullopt;
}

}  // namespace tovik
