// The least a backward walk over a file can cost when the file is not in memory: reads the file
// from its end in positioned reads of 1 MiB, each block's read preceded by
// posix_fadvise(POSIX_FADV_WILLNEED) on the 8 MiB below it (the kernel reads ahead only
// forwards), counts its line feeds with memchr, then prints the count. bench/run times the cold
// `end` against it, as it times the cold forward walks against dd.
//
// Usage: backward_floor FILE
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: backward_floor FILE\n");
    return 2;
  }
  const int file = open(argv[1], O_RDONLY);
  struct stat status {};
  if (file < 0 || fstat(file, &status) != 0) {
    std::perror("backward_floor: open");
    return 1;
  }
  constexpr off_t block = 1 << 20;
  constexpr off_t ahead = 8 << 20;
  std::vector<char> buffer(block);
  unsigned long long line_feeds = 0;
  off_t end = status.st_size;
  while (end > 0) {
    const off_t begin = std::max<off_t>(0, end - block);
    const off_t below = std::max<off_t>(0, begin - ahead);
    if (begin > below) {
      // Advice is only a hint: its failure leaves the walk slower, never wrong.
      (void)posix_fadvise(file, below, begin - below, POSIX_FADV_WILLNEED);
    }
    const off_t wanted = end - begin;
    off_t got = 0;
    while (got < wanted) {
      const ssize_t part = pread(file, buffer.data() + got, wanted - got, begin + got);
      if (part < 0) {
        std::perror("backward_floor: pread");
        return 1;
      }
      if (part == 0) {
        std::fprintf(stderr, "backward_floor: the file ended early\n");
        return 1;
      }
      got += part;
    }
    const char* at = buffer.data();
    const char* const stop = at + wanted;
    while ((at = static_cast<const char*>(std::memchr(at, '\n', stop - at))) != nullptr) {
      ++line_feeds;
      ++at;
    }
    end = begin;
  }
  close(file);
  std::printf("%llu\n", line_feeds);
  return 0;
}
