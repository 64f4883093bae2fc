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
#include "fuzz_support.h"
#include "macro_input.h"
#include "settings_snapshot.h"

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

// Each seed starts from the editor's default settings and state, put back
// before it runs as the fuzz target puts them back before each input.
class MacroSeed : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    saved_watch_ = macro_watch;
    reset_settings();
    global_modes = 0;
    macro_input::silence_terminal();
    init_case_tables();
    init_default_bindings();
    remember_start_state();
  }
  void TearDown() override {
    forget_start_state();
    macro_watch = saved_watch_;
    file_calls = real_file_calls;
    restricted_mode = 0;
  }

 private:
  KeptSettings kept_;  // the settings and the terminal, put back last
  int (*saved_watch_)(int) = nullptr;
};

TEST_P(MacroSeed, EndsAndLeavesTheEditorWhole) {
  std::ifstream in(GetParam(), std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  restore_start_state();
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
