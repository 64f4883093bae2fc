// The functions of the macro language (&name): a table of names with their
// argument counts, one small function each.
#pragma once

#include <span>
#include <string>
#include <string_view>

struct MacroFunction {
  std::string_view name;  // without the "&"
  int arguments;          // 0 to 3
  // The result from the evaluated arguments: TRUE, or FALSE when the
  // function failed without a value of its own (&call of a failing
  // procedure).
  int (*compute)(const std::string* args, std::string& result);
};

// Function names are compared on at most this many characters: &addition
// is &add.
inline constexpr std::size_t FUNCTION_NAME_COMPARE = 3;

// Sorted by name in byte order.
std::span<const MacroFunction> function_table();

// Runs the function named name (lower-cased first): fetches its arguments
// as the next tokens of the command line, evaluated, then computes. Unknown:
// "%No such function as '%s'" and the value "ERROR" (TRUE). An argument that
// cannot be evaluated: "ERROR", or FALSE when it failed rather than giving
// "ERROR"; ABORT when its "@" prompt was aborted.
int call_function(std::string name, std::string& value);
