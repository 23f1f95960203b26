// The least a walk over a file can cost: reads the file in 64 KiB positioned reads and counts its
// line feeds with memchr, then prints the count. bench/run times the tool's walks against it.
//
// Usage: floor FILE
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: floor FILE\n");
    return 2;
  }
  const int file = open(argv[1], O_RDONLY);
  if (file < 0) {
    std::perror("floor: open");
    return 1;
  }
  std::vector<char> buffer(64 * 1024);
  unsigned long long line_feeds = 0;
  off_t offset = 0;
  while (true) {
    const ssize_t got = pread(file, buffer.data(), buffer.size(), offset);
    if (got < 0) {
      std::perror("floor: pread");
      return 1;
    }
    if (got == 0) {
      break;
    }
    const char* at = buffer.data();
    const char* const end = at + got;
    while ((at = static_cast<const char*>(std::memchr(at, '\n', end - at))) != nullptr) {
      ++line_feeds;
      ++at;
    }
    offset += got;
  }
  close(file);
  std::printf("%llu\n", line_feeds);
  return 0;
}
