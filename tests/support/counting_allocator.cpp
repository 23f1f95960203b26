// The replaced global operator new and delete, each form of them on malloc and free.
#include "tests/support/counting_allocator.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace tovik::testing {

// The throwing single-object new does the work for the other allocating forms, taking its memory
// from allocate, so one shared control decides counting and failure for them all. The delete forms
// go straight to std::free, which matches the malloc underneath.
AllocationControl allocation_control;

}  // namespace tovik::testing

namespace {

// Returns a block of `size` bytes from malloc, or nullptr for an allocation that is to fail.
void* allocate(std::size_t size) {
  using tovik::testing::allocation_control;
  // The number is compared before it is incremented: with fail_from 2, allocations 0 and 1 succeed
  // and the third fails. Failed attempts count too.
  if (allocation_control.count != nullptr &&
      (*allocation_control.count)++ >= allocation_control.fail_from) {
    return nullptr;
  }
  // malloc(0) may return null, which operator new would take for exhausted memory.
  return std::malloc(size == 0 ? 1 : size);
}

// Returns a block of `size` bytes at a multiple of `alignment`, or nullptr as allocate does. It
// lies inside a larger block from malloc, whose start is kept just before it, for
// free_aligned: not every C library has aligned_alloc.
void* allocate_aligned(std::size_t size, std::size_t alignment) {
  void* const whole = allocate(size + alignment + sizeof(void*));
  if (whole == nullptr) {
    return nullptr;
  }
  // The room past the kept start holds `size` bytes at any alignment's first multiple.
  void* block = static_cast<char*>(whole) + sizeof(void*);
  std::size_t room = size + alignment;
  std::align(alignment, size, block, room);
  std::memcpy(static_cast<char*>(block) - sizeof(void*), static_cast<const void*>(&whole),
              sizeof(void*));
  return block;
}

void free_aligned(void* block) {
  if (block == nullptr) {
    return;
  }
  void* whole = nullptr;
  std::memcpy(static_cast<void*>(&whole), static_cast<char*>(block) - sizeof(void*), sizeof(void*));
  std::free(whole);
}

// As the library's own operator new: calls the new handler until the allocation succeeds, and
// throws std::bad_alloc where there is none.
void* allocate_or_handle(std::size_t size, std::size_t alignment = 0) {
  while (true) {
    if (void* block = alignment == 0 ? allocate(size) : allocate_aligned(size, alignment)) {
      return block;
    }
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) {
      throw std::bad_alloc();
    }
    handler();
  }
}

}  // namespace

void* operator new(std::size_t size) {
  return allocate_or_handle(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate_or_handle(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return ::operator new(size, alignment);
}
void operator delete(void* block, std::align_val_t) noexcept {
  free_aligned(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
  free_aligned(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
  free_aligned(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  free_aligned(block);
}
void* operator new[](std::size_t size) {
  return ::operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return ::operator new(size, std::nothrow);
}
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete[](void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
