// The file the tool reads, on POSIX: a descriptor opened read-only, read with pread.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/file.h"

namespace tovik {
namespace {

// The largest count one read call may be asked for; Linux delivers at most about 2 GiB anyway.
constexpr std::size_t max_read_count = 0x7ffff000;

class PosixFile final : public RandomAccessFile {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }

  IoResult<std::uint64_t> seek_to_end() override {
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    if (end < 0) {
      return std::unexpected(IoError::from_os_code(errno));
    }
    return static_cast<std::uint64_t>(end);
  }

  // EINTR is not retried: the tool installs no signal handler, so no signal can interrupt a read
  // and let it fail so; one that did would be reported like any other failed read, never hidden.
  IoResult<std::size_t> read_at(std::uint64_t offset, std::span<char> into) override {
    const ssize_t got = ::pread(fd_, into.data(), std::min(into.size(), max_read_count),
                                static_cast<off_t>(offset));
    if (got < 0) {
      return std::unexpected(IoError::from_os_code(errno));
    }
    return static_cast<std::size_t>(got);
  }

  // A positioned read moves no shared file position.
  bool reads_from_threads() const override { return true; }

  // The kernel reads ahead only forwards; a backward walk asks for the bytes below it this way.
  // The advice returns at once and its result is dropped: a refusal (a file system that takes no
  // advice) leaves every read as it would have been, and a read error the kernel meets while it
  // reads ahead is met again, and reported, by the read of those bytes. Advice still looks up
  // every page, which costs a walk through the page cache about a twentieth of its time, so a
  // region whose first and last bytes are there already is taken to be there whole.
  void will_need(std::uint64_t offset, std::uint64_t len) override {
    if (len == 0 || (in_page_cache(offset) && in_page_cache(offset + len - 1))) {
      return;
    }
    (void)::posix_fadvise(fd_, static_cast<off_t>(offset), static_cast<off_t>(len),
                          POSIX_FADV_WILLNEED);
  }

  // Doubles the kernel's read-ahead window for this file and nothing else: one call, which looks
  // up no page, so a walk through the page cache pays nothing for it. A forward walk of a file
  // out of the cache keeps the device busier for it (bench/findings.md); asking ahead with
  // WILLNEED, as the backward walk does, cost such a walk twice its time.
  void will_read_in_order() override { (void)::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL); }

 private:
  // Whether the byte at `offset` can be read without waiting for the device: a read that may not
  // wait fails instead. A kernel older than such reads (4.14) says no.
  bool in_page_cache(std::uint64_t offset) const {
    char byte = 0;
    iovec one{.iov_base = &byte, .iov_len = 1};
    return ::preadv2(fd_, &one, 1, static_cast<off_t>(offset), RWF_NOWAIT) == 1;
  }

  int fd_;
};

IoError last_error_closing(int fd) {
  const IoError error = IoError::from_os_code(errno);
  ::close(fd);
  return error;
}

}  // namespace

IoResult<std::unique_ptr<RandomAccessFile>> open_for_reading(const NativePath& path) {
  // O_NONBLOCK keeps a FIFO or a device from blocking the open: such a file is then reported
  // when its length is measured. O_NOCTTY keeps a terminal from becoming ours.
  constexpr int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY;
  int fd = ::open(path.c_str(), flags | O_NONBLOCK);
  // A file under a lease (a Samba oplock, an NFS delegation) refuses a non-blocking open while the
  // holder is told to let go; waiting for that, as other readers do, is what the user wants. A
  // FIFO never refuses this way, so it still never blocks.
  if (fd < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    fd = ::open(path.c_str(), flags);
  }
  if (fd < 0) {
    return std::unexpected(IoError::from_os_code(errno));
  }
  // Reading a directory fails on other systems at open; here the open succeeds, so fail it.
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    return std::unexpected(last_error_closing(fd));
  }
  if (S_ISDIR(status.st_mode)) {
    ::close(fd);
    return std::unexpected(IoError::from_os_code(EISDIR));
  }
  // An output stream that was closed at start-up must not become the file: what the tool writes
  // to that stream would land in it. Standard input is never used, so the file may keep it.
  if (fd == STDOUT_FILENO || fd == STDERR_FILENO) {
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (moved < 0) {
      // With the descriptor limit at 3, no descriptor above 2 may exist: the call reports that
      // as an invalid argument, but what is lacking is a descriptor.
      const int code = errno == EINVAL ? EMFILE : errno;
      ::close(fd);
      return std::unexpected(IoError::from_os_code(code));
    }
    ::close(fd);
    fd = moved;
  }
  return std::make_unique<PosixFile>(fd);
}

}  // namespace tovik
