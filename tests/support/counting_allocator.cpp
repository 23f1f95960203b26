// The replaced global operator new and delete, each form of them on malloc and free.
#include "tests/support/counting_allocator.h"

#include <cstdlib>
#include <new>

namespace tovik::testing {

AllocationControl allocation_control;

}  // namespace tovik::testing

namespace {

// Returns a block of `size` bytes at a multiple of `alignment` (0: malloc's own), or nullptr for
// an allocation that is to fail.
void* allocate(std::size_t size, std::size_t alignment = 0) {
  using tovik::testing::allocation_control;
  if (allocation_control.count != nullptr &&
      (*allocation_control.count)++ >= allocation_control.fail_from) {
    return nullptr;
  }
  if (alignment == 0) {
    return std::malloc(size == 0 ? 1 : size);
  }
  // aligned_alloc takes a size that is a multiple of the alignment.
  return std::aligned_alloc(
      alignment, (size + alignment - 1) / alignment * alignment + alignment * (size == 0));
}

// As the library's own operator new: calls the new handler until the allocation succeeds, and
// throws std::bad_alloc where there is none.
void* allocate_or_handle(std::size_t size, std::size_t alignment = 0) {
  while (true) {
    if (void* block = allocate(size, alignment)) {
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
  std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  std::free(block);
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
