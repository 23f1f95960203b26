// The slots of a search read ahead: a ring of them, taken in file order by two threads.
#include "reader/search_ahead.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "bytes/byte_find.h"
#include "bytes/separator.h"
#include "text/utf8.h"

namespace tovik {
namespace {

// The system copies a page of the file fastest onto a page of the buffer; every slot but the
// first starts on a page of the file, as slot_len and the overlap are whole pages.
constexpr std::size_t buffer_alignment = 4096;

// How many times a thread that waits for a slot looks at it before it sleeps.
constexpr int spin_looks = 2000;

}  // namespace

void SearchAhead::FreeBytes::operator()(char* bytes) const {
  std::free(bytes);
}

std::unique_ptr<SearchAhead> SearchAhead::start(RandomAccessFile& file, std::uint64_t file_len,
                                                std::string_view needle, std::size_t slot_len,
                                                std::uint64_t from, StartThread start_thread) {
  const std::size_t overlap = slot_len / 64;
  auto ahead =
      std::make_unique<SearchAhead>(file, file_len, needle, slot_len, (from + overlap) / slot_len);
  // The slots' 2 MiB, like the thread, are asked for where a refusal comes back (from malloc, as
  // operator new ends the run in the report of memory running out): under a memory limit that
  // leaves no room for them, the search goes on alone.
  if (!ahead->allocate()) {
    return nullptr;
  }
  ahead->thread_ = start_thread(ThreadWork{&run_thread, ahead.get()}, stack_len);
  if (!ahead->thread_) {
    return nullptr;
  }
  return ahead;
}

SearchAhead::SearchAhead(RandomAccessFile& file, std::uint64_t file_len, std::string_view needle,
                         std::size_t slot_len, std::uint64_t first)
    : file_(file),
      file_len_(file_len),
      needle_(needle),
      slot_len_(slot_len),
      // A line shorter than this that crosses into a slot lies whole in it, so that a search goes
      // on from slot to slot without reading the line again.
      overlap_(slot_len / 64),
      slot_count_((file_len + slot_len - 1) / slot_len),
      held_from_(first) {}

bool SearchAhead::allocate() {
  for (Buffer& buffer : ring_) {
    buffer.storage.reset(static_cast<char*>(std::malloc(slot_len_ + overlap_ + buffer_alignment)));
    if (!buffer.storage) {
      return false;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(buffer.storage.get());
    buffer.bytes =
        buffer.storage.get() + ((buffer_alignment - address % buffer_alignment) % buffer_alignment);
  }
  return true;
}

SearchAhead::~SearchAhead() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.reset();
}

void SearchAhead::run_thread(void* self) {
  static_cast<SearchAhead*>(self)->read_ahead();
}

void SearchAhead::read_ahead() {
  std::unique_lock lock(mutex_);
  while (true) {
    std::uint64_t index = 0;
    changed_.wait(lock, [this, &index] {
      if (stopping_) {
        return true;
      }
      // Every other slot, so that the two threads read side by side: the caller reads the ones
      // between as it comes to them.
      for (index = held_from_ | 1; index < held_from_ + ring_len && index < slot_count_;
           index += 2) {
        if (buffer_of(index).state == State::Empty) {
          return true;
        }
      }
      return false;
    });
    if (stopping_) {
      return;
    }
    Buffer& buffer = buffer_of(index);
    buffer.state = State::Reading;
    lock.unlock();
    fill(buffer, index);
    lock.lock();
    buffer.state = State::Ready;
    changed_.notify_all();
  }
}

const SearchAhead::Slot* SearchAhead::slot_for(std::uint64_t offset) {
  const std::uint64_t index = (offset + overlap_) / slot_len_;
  if (index == current_) {
    return &buffer_of(index).slot;
  }
  std::unique_lock lock(mutex_);
  if (index >= slot_count_ || index < held_from_) {
    return nullptr;
  }
  // A slot is let go once no thread reads it, so that the ring never holds two that share a
  // buffer.
  bool let_go = false;
  while (held_from_ + 1 < index) {
    Buffer& passed = buffer_of(held_from_);
    changed_.wait(lock, [&passed] { return passed.state != State::Reading; });
    passed.state = State::Empty;
    ++held_from_;
    let_go = true;
  }
  if (let_go) {
    changed_.notify_all();
  }
  Buffer& buffer = buffer_of(index);
  if (buffer.state == State::Empty) {
    // The other thread has not taken it: this one reads it.
    buffer.state = State::Reading;
    lock.unlock();
    fill(buffer, index);
    lock.lock();
    buffer.state = State::Ready;
  } else {
    wait_until_ready(lock, buffer);
  }
  current_ = index;
  const Slot& slot = buffer.slot;
  unhelpful_in_a_row_ =
      slot.stop - slot.first_line_feed < slot_len_ / 4 ? unhelpful_in_a_row_ + 1 : 0;
  return &slot;
}

void SearchAhead::wait_until_ready(std::unique_lock<std::mutex>& lock, const Buffer& buffer) {
  // A slot takes the other thread tens of microseconds, about what sleeping and waking again
  // costs: the caller looks again for a while first.
  lock.unlock();
  for (int look = 0; look < spin_looks && buffer.state.load() != State::Ready; ++look) {
    std::this_thread::yield();
  }
  lock.lock();
  changed_.wait(lock, [&buffer] { return buffer.state == State::Ready; });
}

const SearchAhead::Slot* SearchAhead::slot_before() const {
  if (!current_ || *current_ == 0) {
    return nullptr;
  }
  const std::lock_guard lock(mutex_);
  const Buffer& buffer = buffer_of(*current_ - 1);
  if (*current_ - 1 < held_from_ || buffer.state != State::Ready) {
    return nullptr;
  }
  return &buffer.slot;
}

void SearchAhead::fill(Buffer& buffer, std::uint64_t index) const {
  const std::uint64_t begin = index == 0 ? 0 : index * slot_len_ - overlap_;
  const std::uint64_t end = std::min((index + 1) * slot_len_, file_len_);
  const auto planned = static_cast<std::size_t>(end - begin);
  Slot& slot = buffer.slot;
  slot = Slot{.begin = begin, .bytes = {}, .first_line_feed = begin, .stop = begin};
  // A failed or short read answers nothing: the caller's own read of these bytes meets what this
  // one met, and reports it where the search reaches it, and only then.
  const IoResult<std::size_t> got = file_.read_at(begin, {buffer.bytes, planned});
  if (!got) {
    return;
  }
  const char* bytes = buffer.bytes;
  slot.bytes = {bytes, *got};
  if (*got != planned) {
    return;
  }
  const auto* first = static_cast<const char*>(std::memchr(bytes, line_feed, planned));
  const char* last = find_last(bytes, planned, line_feed);
  if (first == last ||
      !check_utf8(std::string_view(first + 1, static_cast<std::size_t>(last - first)))) {
    return;
  }
  const char* found = find_text(first, bytes + planned, needle_);
  slot.first_line_feed = begin + static_cast<std::uint64_t>(first - bytes);
  slot.stop = begin + static_cast<std::uint64_t>(std::min(found, last) - bytes);
}

}  // namespace tovik
