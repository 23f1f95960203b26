// TRY(expr): yields the value of an IoResult, or returns its error from the enclosing function.
#pragma once

#include <expected>
#include <type_traits>
#include <utility>

#define TOVIK_TRY_CONCAT_(a, b) a##b
#define TOVIK_TRY_NAME_(counter) TOVIK_TRY_CONCAT_(tovik_try_result_, counter)

// A GNU statement expression keeps the call site to one token; __extension__ tells -Wpedantic
// that the extension is meant. Each use names its result afresh, so that a TRY nested in another
// one's operand shadows nothing. The result is moved from, so it must not be a named object the
// caller still holds: a function's result, or a local handed over with std::move.
#define TRY(expr) TOVIK_TRY_(expr, TOVIK_TRY_NAME_(__COUNTER__))
// `result` is a name that TRY itself makes, never an expression, so it takes no parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define TOVIK_TRY_(expr, result)                                                      \
  __extension__({                                                                     \
    auto&& result = (expr);                                                           \
    static_assert(!std::is_lvalue_reference_v<decltype(result)>,                      \
                  "TRY moves from its operand: pass a result, or std::move a local"); \
    if (!result) [[unlikely]]                                                         \
      return std::unexpected(std::move(result).error());                              \
    std::move(result).value();                                                        \
  })
// NOLINTEND(bugprone-macro-parentheses)
