// Times the UTF-8 verdicts on lines held in memory: the lines of a file, and the same text cut
// into well-formed lines of one length each, so that the cost per call shows beside the cost per
// byte; and on the runs of whole lines of 64 KiB windows of it, each copied into a window first,
// as a window's fill is checked once just after its read. bench/run builds and runs it; by hand,
// against a release build of the libraries (one command):
//   g++ -std=c++23 -O2 -I. -o /tmp/vs bench/verdict_speed.cpp
//     build-bench/text/libtovik_text.a build-bench/bytes/libtovik_bytes.a
//   /tmp/vs bench/data/mixed-lf-100MiB.txt
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bytes/instruction_set.h"
#include "text/utf8_verdict.h"

namespace {

// The nanoseconds per line that `judge` takes over `lines`, the best of fifteen rounds; exits when
// a line fails, which would time the wrong thing.
double nanoseconds_per_line(bool (*judge)(std::string_view),
                            const std::vector<std::string_view>& lines) {
  double best = 1e300;
  for (int round = 0; round < 15; ++round) {
    const auto start = std::chrono::steady_clock::now();
    std::size_t passed = 0;
    for (const std::string_view line : lines) {
      passed += judge(line) ? 1 : 0;
    }
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    if (passed != lines.size()) {
      std::fprintf(stderr, "a line is not well-formed UTF-8\n");
      std::exit(1);
    }
    best = std::min(best, spent.count() / static_cast<double>(lines.size()));
  }
  return best;
}

// The runs of whole lines of `text`'s windows of `window_len` bytes, from just past a window's
// first line feed through its last, as the offsets of their first bytes and their lengths.
std::vector<std::pair<std::size_t, std::size_t>> window_runs(std::string_view text,
                                                             std::size_t window_len) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  for (std::size_t at = 0; at + window_len <= text.size(); at += window_len) {
    const std::string_view window = text.substr(at, window_len);
    const std::size_t first = window.find('\n');
    const std::size_t last = window.rfind('\n');
    if (first != last) {
      runs.emplace_back(at + first + 1, last - first);
    }
  }
  return runs;
}

// The nanoseconds per run that `judge` takes over `runs` of `text`, the best of fifteen rounds:
// each run's window copied into one buffer first, untimed, so that its bytes are in the cache as
// a fill leaves them; exits when a run fails.
double nanoseconds_per_window_run(bool (*judge)(std::string_view), std::string_view text,
                                  const std::vector<std::pair<std::size_t, std::size_t>>& runs) {
  std::vector<char> window;
  double best = 1e300;
  for (int round = 0; round < 15; ++round) {
    std::chrono::duration<double, std::nano> spent{};
    for (const auto& [begin, length] : runs) {
      window.assign(text.data() + begin, text.data() + begin + length);
      const auto start = std::chrono::steady_clock::now();
      const bool passed = judge(std::string_view(window.data(), length));
      spent += std::chrono::steady_clock::now() - start;
      if (!passed) {
        std::fprintf(stderr, "a window's run is not well-formed UTF-8\n");
        std::exit(1);
      }
    }
    best = std::min(best, spent.count() / static_cast<double>(runs.size()));
  }
  return best;
}

// `text` cut into lines of `length` bytes, each shortened to end between characters.
std::vector<std::string_view> cut(std::string_view text, std::size_t length) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at + length <= text.size()) {
    std::size_t end = at + length;
    while ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
      --end;
    }
    lines.push_back(text.substr(at, end - at));
    at = end;
  }
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: verdict_speed FILE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string_view> file_lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    file_lines.push_back(std::string_view(text).substr(at, end - at));
    at = end + 1;
  }
  std::printf("%-12s %8s", "lines", "bytes");
  for (const tovik::Utf8Verdict& verdict : tovik::utf8_verdicts()) {
    const std::string_view name = tovik::instruction_set_name(verdict.set);
    std::printf(" %10.*s ns %6s GB/s", static_cast<int>(name.size()), name.data(), "");
  }
  std::printf("\n");
  const auto report = [&](const char* name, const std::vector<std::string_view>& lines) {
    std::size_t bytes = 0;
    for (const std::string_view line : lines) {
      bytes += line.size();
    }
    const double mean = static_cast<double>(bytes) / static_cast<double>(lines.size());
    std::printf("%-12s %8.1f", name, mean);
    for (const tovik::Utf8Verdict& verdict : tovik::utf8_verdicts()) {
      if (!tovik::processor_runs(verdict.set)) {
        std::printf(" %13s %11s", "-", "-");
        continue;
      }
      const double ns = nanoseconds_per_line(verdict.judge, lines);
      std::printf(" %13.2f %11.2f", ns, mean / ns);
    }
    std::printf("\n");
  };
  report("file's", file_lines);
  // The tool's windows are 64 KiB.
  const auto runs = window_runs(text, std::size_t{64} * 1024);
  if (!runs.empty()) {
    std::size_t bytes = 0;
    for (const auto& run : runs) {
      bytes += run.second;
    }
    const double mean = static_cast<double>(bytes) / static_cast<double>(runs.size());
    std::printf("%-12s %8.1f", "64 KiB runs", mean);
    for (const tovik::Utf8Verdict& verdict : tovik::utf8_verdicts()) {
      if (!tovik::processor_runs(verdict.set)) {
        std::printf(" %13s %11s", "-", "-");
        continue;
      }
      const double ns = nanoseconds_per_window_run(verdict.judge, text, runs);
      std::printf(" %13.2f %11.2f", ns, mean / ns);
    }
    std::printf("\n");
  }
  for (const std::size_t length : {16, 24, 40, 64, 100, 134, 200, 400, 4000}) {
    report(("cut " + std::to_string(length)).c_str(), cut(text, length));
  }
  return 0;
}
