// Opens and closes a region of a file whose functions are compiled for an instruction set beyond
// the one the build targets, so that one kernel's variant may use it while the rest of the program
// runs on any processor of its kind.
#pragma once

#define TOVIK_PRAGMA(...) _Pragma(#__VA_ARGS__)

// `set` is a target string as the compilers' target attribute takes it, one of instruction_set.h's
// (TOVIK_AVX2_TARGET...). A region starts after the file's standard headers and instruction_set.h:
// a function defined in a region runs only where the set is there, so everything defined in one
// must be the variant's own, in a namespace of its set (text/utf8_blocks.h says more).
#if defined(__clang__)
#define TOVIK_BEGIN_TARGET_REGION(set) \
  TOVIK_PRAGMA(clang attribute push(__attribute__((target(set))), apply_to = function))
#define TOVIK_END_TARGET_REGION() TOVIK_PRAGMA(clang attribute pop)
#else
#define TOVIK_BEGIN_TARGET_REGION(set) TOVIK_PRAGMA(GCC push_options) TOVIK_PRAGMA(GCC target(set))
#define TOVIK_END_TARGET_REGION() TOVIK_PRAGMA(GCC pop_options)
#endif
