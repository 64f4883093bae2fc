// --help, --version and unknown long options: answered before the terminal
// is opened, the same on a terminal as with standard input and output not
// terminals (a script, a pipe, a package check); and "--" before file names
// that look like options.

#include "steps.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace screen {
namespace {

struct OptionCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* out_starts;  // what standard output starts with
  const char* err;         // the whole of standard error
};

const std::vector<OptionCase>& option_cases() {
  static const std::vector<OptionCase> cases = {
      {"Help", {"--help"}, 0, "Usage: tavik [option ...] [file ...]\n", ""},
      {"Version", {"--version"}, 0, "tavik (Tarnwright) 4.04\n", ""},
      {"HelpAfterFiles", {"-v", "text", "--help"}, 0, "Usage: tavik", ""},
      {"FirstLongOptionDecides", {"--version", "--help"}, 0, "tavik (Tarnwright) 4.04\n", ""},
      {"Unknown", {"--frobnicate"}, 2, "",
       "tavik: unknown option --frobnicate\nTry 'tavik --help' for the options.\n"},
      {"UnknownBeforeHelp", {"text", "--helpx", "--help"}, 2, "",
       "tavik: unknown option --helpx\nTry 'tavik --help' for the options.\n"},
  };
  return cases;
}

class NotATerminal : public ::testing::TestWithParam<size_t> {};

TEST_P(NotATerminal, OutputAndStatus) {
  const OptionCase& c = option_cases()[GetParam()];
  std::vector<std::string> argv{TAVIK_BINARY};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  Captured got = run_captured(argv);
  EXPECT_EQ(got.status, c.status);
  EXPECT_EQ(got.out.substr(0, std::string(c.out_starts).size()), c.out_starts) << got.out;
  if (c.status != 0) {
    EXPECT_EQ(got.out, "");
  }
  EXPECT_EQ(got.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(Options, NotATerminal, ::testing::Range<size_t>(0, option_cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(option_cases()[info.param].name);
                         });

// On a terminal the same texts appear, and the terminal is never taken
// over: its modes are as before and no editor screen was drawn.
class OnATerminal : public ::testing::TestWithParam<TermCase> {};

TEST_P(OnATerminal, OutputAndStatus) {
  const OptionCase& c = option_cases()[std::get<1>(GetParam())];
  Options o = on_term(std::get<0>(GetParam()));
  o.args = c.args;
  Session s(o);
  ASSERT_TRUE(s.wait_exit()) << s.dump();
  EXPECT_EQ(s.exit_status(), c.status);
  EXPECT_EQ(s.modes_after(), s.modes_before());
  std::string first = c.status == 0 ? c.out_starts : c.err;
  first = first.substr(0, first.find('\n'));
  EXPECT_EQ(s.row_trimmed(0).substr(0, first.size()), first) << s.dump();
  for (int r = 0; r < s.rows(); ++r) EXPECT_EQ(s.row(r).find("Tarnwright 4.04 ("), std::string::npos) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Options, OnATerminal, every_term_and_case(option_cases().size()),
                         CaseName<option_cases>());

// The usage text lists every option on a line of its own and says how to
// leave the editor.
TEST(Usage, ListsEveryOptionAndHowToLeave) {
  Captured got = run_captured({TAVIK_BINARY, "--help"});
  for (const char* option : {"-c", "-e", "-gN", "+N", "-iNAME VALUE", "-kKEY", "-pN", "-r", "-sTEXT",
                             "-v", "@FILE", "--", "--help", "--version"}) {
    std::regex line("(^|\n)  " + std::regex_replace(option, std::regex(R"([+.])"), R"(\$&)") + " +[a-z]");
    EXPECT_TRUE(std::regex_search(got.out, line)) << option << " in\n" << got.out;
  }
  EXPECT_NE(got.out.find("^X^C"), std::string::npos) << got.out;
}

// The second line of --version names the commit or the date of the build.
TEST(Version, SaysWhichBuild) {
  Captured got = run_captured({TAVIK_BINARY, "--version"});
  std::regex form(R"(tavik \(Tarnwright\) 4\.04\n(commit [0-9a-f]{7,40}(-dirty)?|built \d{4}-\d\d-\d\d)\n)");
  EXPECT_TRUE(std::regex_match(got.out, form)) << got.out;
}

class EveryTermOptions : public EveryTerm {};

// After "--" arguments that look like options are file names.
TEST_P(EveryTermOptions, DoubleDashEndsTheOptions) {
  Options o = on_term(GetParam());
  o.files = {{"--help", "dashes\n"}, {"-v", "not view\n"}};
  o.args = {"--", "--help", "-v"};
  Session s(o);
  ModeLine m;
  m.buffer = "--help";
  m.file = "--help";
  ASSERT_TRUE(s.wait_row_is(MODE_ROW, mode_line(m, 80))) << s.dump();
  EXPECT_TRUE(s.wait_row_is(0, "dashes")) << s.dump();
  s.keys("^XX");
  m.buffer = m.file = "-v";
  ASSERT_TRUE(s.wait_row_is(MODE_ROW, mode_line(m, 80))) << s.dump();
  EXPECT_TRUE(s.wait_row_is(0, "not view")) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Terms, EveryTermOptions, ::testing::ValuesIn(TERMS), TermName());

}  // namespace
}  // namespace screen
