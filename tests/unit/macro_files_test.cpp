// The macro fixtures: every tests/macros/NAME.cmd runs as a command file in
// a fresh editor; NAME.expect beside it says what must hold afterwards:
//
//   status TRUE|FALSE|ABORT     the status of the run
//   message TEXT                 the message line (a failure's report)
//   %name VALUE / $name VALUE    a variable's value (the rest of the line)
//   text                         every following line is the text of "main"
//                                (an empty last line too)
//
// Lines beginning with "#" are comments.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/message.h"
#include "macro/command_files.h"
#include "macro_fixture.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> macro_files() {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(TAVIK_MACRO_FIXTURES))
    if (e.path().extension() == ".cmd") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct Expectation {
  std::string status = "TRUE";
  std::string message;
  bool check_message = false;
  std::vector<std::pair<std::string, std::string>> variables;
  bool check_text = false;
  std::vector<std::string> text;
};

Expectation read_expectation(const fs::path& path) {
  Expectation e;
  std::ifstream in(path);
  std::string line;
  bool in_text = false;
  while (std::getline(in, line)) {
    if (in_text) {
      e.text.push_back(line);
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    std::size_t blank = line.find(' ');
    std::string key = line.substr(0, blank);
    std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (key == "status") {
      e.status = value;
    } else if (key == "message") {
      e.message = value;
      e.check_message = true;
    } else if (key == "text") {
      in_text = e.check_text = true;
    } else {
      e.variables.emplace_back(key, value);
    }
  }
  return e;
}

std::string status_name(int status) {
  return status == TRUE ? "TRUE" : status == ABORT ? "ABORT" : "FALSE";
}

class MacroFile : public MacroFixture, public ::testing::WithParamInterface<std::string> {
  void TestBody() override {}
};

TEST_P(MacroFile, RunsAsExpected) {
  fs::path dir = TAVIK_MACRO_FIXTURES;
  Expectation want = read_expectation(dir / (GetParam() + ".expect"));
  last_message.clear();
  int status = run_file((dir / (GetParam() + ".cmd")).string());
  EXPECT_EQ(status_name(status), want.status) << last_message;
  if (want.check_message) {
    EXPECT_EQ(last_message, want.message);
  }
  for (const auto& [name, value] : want.variables) EXPECT_EQ(var(name), value) << name;
  if (want.check_text) {
    EXPECT_EQ(lines_of(find_buffer("main", false, 0)), want.text);
  }
  EXPECT_EQ(skip_level, 0);
  EXPECT_EQ(running_command_line, 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MacroFile, ::testing::ValuesIn(macro_files()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
