// Numbers read from the macro language's string values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "macro/values.h"

namespace {

TEST(StringToInt, ReadsTheLeadingNumber) {
  struct Case {
    std::string text;
    int32_t value;
  };
  const std::vector<Case> cases = {
      {"42", 42},
      {"  42abc", 42},
      {"\t7", 7},
      {"-+5", -5},
      {"+-5", 0},  // the minus must come first
      {"-12", -12},
      {"", 0},
      {"TRUE", 0},
      {"2147483647", 2147483647},
      {"2147483648", -2147483647 - 1},  // wraps like 32-bit arithmetic
      {"4294967297", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(string_to_int(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
