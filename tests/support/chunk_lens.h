// The scan lengths the reader's tests walk every file with: the smallest ones put a chunk boundary
// between every pair of bytes, the tool's own is the one that ships.
#pragma once

#include <cstddef>

#include "reader/tovik_reader.h"

namespace tovik::testing {

inline constexpr std::size_t chunk_lens[] = {1, 2, 3, 7, 64, default_chunk_len};

}  // namespace tovik::testing
