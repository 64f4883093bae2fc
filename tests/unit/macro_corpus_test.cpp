// The seeds of the macro language's fuzz target (the macro fixtures among them), run
// through the target's own input function: each ends within its budget and
// leaves the editor whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "text/settings.h"
#include "display/terminal.h"
#include "files/fileio.h"
#include "macro_input.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> seeds() {
  std::vector<std::string> paths;
  for (const char* dir : {TAVIK_MACRO_CORPUS})
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
      if (e.path().extension() != ".expect") paths.push_back(e.path().string());
  std::sort(paths.begin(), paths.end());
  return paths;
}

class MacroSeed : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    saved_term_ = term;
    saved_settings_ = snapshot_settings();
    saved_watch_ = macro_watch;
    macro_input::silence_terminal();
  }
  void TearDown() override {
    macro_watch = saved_watch_;
    file_calls = real_file_calls;
    restricted_mode = 0;
    restore_settings(saved_settings_);
    term = saved_term_;
  }

 private:
  TerminalDriver saved_term_{};
  SettingsSnapshot saved_settings_;
  int (*saved_watch_)(int) = nullptr;
};

TEST_P(MacroSeed, EndsAndLeavesTheEditorWhole) {
  std::ifstream in(GetParam(), std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const char* fault = run_macro_input(text);
  EXPECT_EQ(fault, nullptr) << fault;
}

INSTANTIATE_TEST_SUITE_P(Seeds, MacroSeed, ::testing::ValuesIn(seeds()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           fs::path p(info.param);
                           std::string name = p.parent_path().filename().string() + "_" + p.stem().string();
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
