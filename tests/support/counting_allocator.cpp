// The replaced global operator new and delete, each form of them on malloc and free.
#include "tests/support/counting_allocator.h"

#include <cstdlib>
#include <new>

namespace tovik::testing {

// The throwing single-object new does the work for the other allocating forms, taking its memory
// from allocate, so one shared control decides counting and failure for them all. The delete forms
// go straight to std::free, which matches the malloc underneath.
AllocationControl allocation_control;

}  // namespace tovik::testing

namespace {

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

}  // namespace

void* operator new(std::size_t size) {
  while (true) {
    if (void* block = allocate(size)) {
      return block;
    }
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) {
      throw std::bad_alloc();
    }
    handler();
  }
}
void* operator new[](std::size_t size) {
  return ::operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  // An installed handler may throw std::bad_alloc too, which must not leave a noexcept function.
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
