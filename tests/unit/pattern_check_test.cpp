// The pattern check of the fuzz target, run by the unit tests: every seed
// of its corpus, then many inputs made by a seeded generator from the
// characters that matter (metacharacters, letters of both cases, line
// ends, high bytes), each through the editor's compiler and scan and
// through the reference matcher, which must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "pattern_input.h"
#include "search_fixture.h"

namespace {

namespace fs = std::filesystem;

using PatternCheck = SearchFixture;

std::vector<uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(PatternCheck, EverySeedAgreesWithTheReference) {
  std::vector<fs::path> seeds;
  for (const fs::directory_entry& e : fs::directory_iterator(TAVIK_PATTERN_CORPUS)) seeds.push_back(e.path());
  std::sort(seeds.begin(), seeds.end());
  ASSERT_GE(seeds.size(), 20u) << "the seed corpus is missing";
  int run = 0;
  for (const fs::path& seed : seeds) {
    std::vector<uint8_t> bytes = read_bytes(seed);
    std::optional<pattern_input::Input> in = pattern_input::decode(bytes.data(), bytes.size());
    if (!in) continue;
    ++run;
    EXPECT_EQ(pattern_input::run(*in), "") << seed.filename();
  }
  EXPECT_GE(run, 20);
}

// Inputs built from pieces that exercise the rules: each pattern character
// drawn from metacharacters, escapes, class parts and letters.
std::vector<uint8_t> generated(std::mt19937& random) {
  static const std::vector<std::string> pattern_pieces = {
      "a", "b", "A", "B", "x", ".", "*", "+", "?", "^", "$", "[", "]", "-", "[a-c]", "[^b]", "[ab]",
      "\\(", "\\)", "\\<", "\\>", "\\", "\\.", "\\*", "\r", " ", "_", "\xe9", "\xc9", "[\xe0-\xff]"};
  static const std::string text_chars = "aabbAB x_.*\n\n\xe9\xc9-";
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<uint8_t> out;
  out.push_back(static_cast<uint8_t>(byte(random)));
  out.push_back(static_cast<uint8_t>(byte(random)));
  std::string pattern;
  int pieces = std::uniform_int_distribution<int>(0, 7)(random);
  for (int i = 0; i < pieces; ++i)
    pattern += pattern_pieces[std::uniform_int_distribution<std::size_t>(0, pattern_pieces.size() - 1)(random)];
  pattern = pattern.substr(0, 127);
  out.push_back(static_cast<uint8_t>(pattern.size()));
  out.insert(out.end(), pattern.begin(), pattern.end());
  int length = std::uniform_int_distribution<int>(0, 24)(random);
  for (int i = 0; i < length; ++i)
    out.push_back(static_cast<uint8_t>(text_chars[std::uniform_int_distribution<std::size_t>(0, text_chars.size() - 1)(random)]));
  return out;
}

TEST_F(PatternCheck, GeneratedInputsAgreeWithTheReference) {
  std::mt19937 random(20240611);
  int run = 0, failures = 0;
  for (int i = 0; i < 20000 && failures < 5; ++i) {
    std::vector<uint8_t> bytes = generated(random);
    std::optional<pattern_input::Input> in = pattern_input::decode(bytes.data(), bytes.size());
    if (!in) continue;
    ++run;
    std::string failure = pattern_input::run(*in);
    if (!failure.empty()) {
      ++failures;
      ADD_FAILURE() << failure;
    }
  }
  EXPECT_GT(run, 10000);
}

}  // namespace
