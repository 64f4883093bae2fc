// The documentation the editor brings along: its help file, found from the
// build tree and from an installation wherever it is, and its manual page,
// which must format without a warning and name every option of the
// command line.

#include "steps.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace screen {
namespace {

ModeLine help_mode_line(const std::string& file) {
  ModeLine help;
  help.buffer = "tavik.hlp";
  help.file = file;
  help.modes = "VIEW";
  return help;
}

std::string read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class HelpFile : public EveryTerm {};

// Run from the build tree, with no help file in the current directory:
// the one the build wrote beside the program.
TEST_P(HelpFile, FromTheBuildTree) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("M-?");
  std::string program = TAVIK_BINARY;
  std::string beside = program.substr(0, program.rfind('/') + 1) + "tavik.hlp";
  ASSERT_TRUE(s.wait_row_is(10, mode_line(help_mode_line(beside), 80))) << s.dump();
  EXPECT_TRUE(s.wait_row(0, "Tarnwright help")) << s.dump();
  // The keys in it are the editor's: the help command's own among them.
  std::string text = read_whole(beside);
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(\n  M-\? +help\n)")));
}

// Installed (or unpacked) anywhere: share/tavik/ beside the program's bin/.
TEST_P(HelpFile, FromTheInstalledLocation) {
  InstalledCopy copy(std::vector<std::pair<std::string, std::string>>{{"tavik.hlp", "Installed help\n"}});
  Options o = options();
  o.program = copy.program();
  Session s(o);
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("M-?");
  ASSERT_TRUE(s.wait_row_is(0, "Installed help")) << s.dump();
  std::string bin = copy.program().substr(0, copy.program().rfind('/') + 1);
  EXPECT_TRUE(s.wait_row_is(10, mode_line(help_mode_line(bin + "../share/tavik/tavik.hlp"), 80))) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Terms, HelpFile, ::testing::ValuesIn(TERMS), TermName());

// The example start-up file runs without an error as it is, and with every
// command of it that is commented out put back in.
TEST(ExampleStartupFile, RunsCleanly) {
  std::string example = read_whole(std::string(TAVIK_SOURCE_DIR) + "/doc/tavikrc.example");
  ASSERT_FALSE(example.empty());
  std::string enabled;
  std::istringstream lines(example);
  std::regex commented_command(R"(^; ((set|add-global-mode|bind-to-key|store-procedure|!endm)\b.*|    \S.*))");
  int commands = 0;
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_match(line, m, commented_command)) {
      line = m[1];
      ++commands;
    }
    enabled += line + "\n";
  }
  ASSERT_GT(commands, 0);
  for (const std::string& text : {example, enabled}) {
    Options o = on_term("xterm");
    o.files = {{".tavikrc", text}};
    Session s(o);
    ASSERT_TRUE(wait_for_editor(s)) << s.dump();
    s.settle();
    EXPECT_EQ(s.message(), "") << text;
    EXPECT_TRUE(s.running());
  }
}

const std::string MANUAL_PAGE = std::string(TAVIK_SOURCE_DIR) + "/doc/tavik.1";

bool program_exists(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// mandoc's checker where the system has it, else man's own formatter with
// its warnings on; either prints nothing for a clean page.
TEST(ManualPage, FormatsWithoutWarnings) {
  Captured got;
  if (program_exists("mandoc")) {
    got = run_captured({"/bin/sh", "-c", "mandoc -T lint \"$0\"", MANUAL_PAGE});
  } else {
    ASSERT_TRUE(program_exists("man")) << "neither mandoc nor man is installed";
    got = run_captured({"/bin/sh", "-c", "MANWIDTH=80 man --warnings -l \"$0\" >/dev/null", MANUAL_PAGE});
  }
  EXPECT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(got.out + got.err, "");
}

TEST(ManualPage, HasTheUsualSections) {
  std::string page = read_whole(MANUAL_PAGE);
  for (const char* section :
       {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "FILES", "ENVIRONMENT", "EXIT STATUS", "EXAMPLES"})
    EXPECT_TRUE(std::regex_search(page, std::regex(std::string("\n\\.SH \"?") + section + "\"?\n"))) << section;
}

// Every option that --help lists is described in OPTIONS, as the page
// formats it.
TEST(ManualPage, DescribesEveryOption) {
  Captured usage = run_captured({TAVIK_BINARY, "--help"});
  ASSERT_EQ(usage.status, 0);
  std::string format = program_exists("mandoc") ? "mandoc -T ascii -O width=200 \"$0\""
                                                 : "MANWIDTH=200 man -l \"$0\" 2>/dev/null";
  Captured page = run_captured({"/bin/sh", "-c", format, MANUAL_PAGE});
  ASSERT_EQ(page.status, 0) << page.err;
  std::string formatted = std::regex_replace(page.out, std::regex(".\b"), "");
  std::size_t options = formatted.find("\nOPTIONS\n");
  std::size_t files = formatted.find("\nFILES\n");
  ASSERT_NE(options, std::string::npos) << formatted;
  std::string section = formatted.substr(options, files - options);

  std::regex option_line(R"(^  ([-+@]\S*(?: [A-Z]+)?) +\S)");
  std::istringstream lines(usage.out);
  int found = 0;
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, option_line)) continue;
    ++found;
    // The page writes -iNAME VALUE as -iNAME VALUE too, each option at the
    // start of its entry.
    std::string form = m[1];
    EXPECT_TRUE(std::regex_search(section, std::regex("\n +" + std::regex_replace(form, std::regex(R"([+.])"), R"(\$&)") +
                                                      "(\n| )")))
        << form << " is not described in\n" << section;
  }
  EXPECT_GT(found, 0) << usage.out;
}

}  // namespace
}  // namespace screen
