// The global operator new and delete of a test binary replaced, to count allocations and make
// them fail: a binary that counts its allocations compiles counting_allocator.cpp among its
// sources.
#pragma once

#include <cstddef>
#include <limits>

namespace tovik::testing {

/// What the replaced allocator does. While `count` is set, each allocation adds one to it, and
/// those from number `fail_from` (counted from 0) on fail: operator new then calls the new
/// handler until it succeeds, and throws std::bad_alloc where there is none, as the library's
/// own does when memory runs out.
struct AllocationControl {
  std::size_t* count = nullptr;
  std::size_t fail_from = std::numeric_limits<std::size_t>::max();
};

/// The control the replaced allocator follows; counting nothing and failing nothing until a test
/// sets it.
extern AllocationControl allocation_control;

}  // namespace tovik::testing
