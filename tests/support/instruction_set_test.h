// The parameterised test of one kernel's variants: one instance for each instruction set the build
// holds, named after it and skipped where the processor does not run it.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <span>
#include <string>

#include "bytes/instruction_set.h"

namespace tovik {

/// A test of each of a kernel's variants in turn (a type with a member `set`, as `Utf8Verdict`
/// and `TextSearch`), whichever the kernel would choose; skipped where the processor does not
/// run the variant's set. Instantiated with `::testing::ValuesIn` of the variants and
/// `instruction_set_test_name`.
template <ForInstructionSet Variant>
class InstructionSetTest : public ::testing::TestWithParam<Variant> {
 protected:
  void SetUp() override {
    const InstructionSet set = this->GetParam().set;
    if (!processor_runs(set)) {
      GTEST_SKIP() << "this processor does not run " << instruction_set_name(set);
    }
  }
};

/// Returns the name of the test of a variant: its instruction set's.
inline constexpr auto instruction_set_test_name = [](const auto& info) {
  return std::string(instruction_set_name(info.param.set));
};

/// Expects a kernel's `variants` listed as the choice among them needs: the widest first, in the
/// order of InstructionSet, each set once, and the portable one last, which every processor runs.
template <ForInstructionSet Variant>
void expect_widest_first(std::span<const Variant> variants) {
  ASSERT_FALSE(variants.empty());
  for (std::size_t i = 1; i < variants.size(); ++i) {
    EXPECT_LT(variants[i - 1].set, variants[i].set);
  }
  EXPECT_EQ(variants.back().set, InstructionSet::portable);
}

/// Prints a set as its name, so that a failing comparison of sets names them.
inline void PrintTo(InstructionSet set, std::ostream* out) {
  *out << instruction_set_name(set);
}

/// Prints a variant as its instruction set's name, so that a failing test names it; found by
/// argument-dependent lookup for any variant type of this namespace.
template <ForInstructionSet Variant>
void PrintTo(const Variant& variant, std::ostream* out) {
  *out << instruction_set_name(variant.set);
}

}  // namespace tovik
