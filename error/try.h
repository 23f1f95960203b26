// TRY(expr): yields the value of an IoResult, or returns its error from the enclosing function.
#pragma once

#include <expected>
#include <utility>

// A GNU statement expression keeps the call site to one token; __extension__ tells -Wpedantic
// that the extension is meant.
#define TRY(expr)                                                   \
  __extension__({                                                   \
    auto&& tovik_try_result_ = (expr);                              \
    if (!tovik_try_result_) [[unlikely]]                            \
      return std::unexpected(std::move(tovik_try_result_).error()); \
    std::move(tovik_try_result_).value();                           \
  })
