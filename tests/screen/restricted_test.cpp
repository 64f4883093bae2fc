// Restricted mode (-r): every command that could read, write or run an
// arbitrary file refuses with its message, and the file named on the command
// line can still be edited and saved.

#include "steps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace screen {
namespace {

struct RefusedKey {
  const char* keys;
  const char* command;
};

const std::vector<RefusedKey>& refused_keys() {
  static const std::vector<RefusedKey> keys = {
      {"^X^R", "read-file"},       {"^X^I", "insert-file"},     {"^X^F", "find-file"},
      {"^X^V", "view-file"},       {"^X^W", "write-file"},      {"^X^A", "append-file"},
      {"^XN", "change-file-name"}, {"^XC", "i-shell"},          {"^X!", "shell-command"},
      {"^X$", "execute-program"},  {"^X@", "pipe-command"},     {"^X#", "filter-buffer"},
  };
  return keys;
}

class Restricted : public EveryTerm {};

TEST_P(Restricted, EveryRestrictedCommandRefuses) {
  Options o = with_file(GetParam(), "text\n");
  o.args = {"-r", "text"};
  o.files.push_back({"tags", "text\ttext\t/^text$/\n"});
  Session s(o);
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  for (const RefusedKey& k : refused_keys()) {
    s.keys("^G");
    ASSERT_TRUE(s.wait_message("[Aborted]")) << k.command << "\n" << s.dump();
    int bells = s.bells();
    s.keys(k.keys);
    ASSERT_TRUE(s.wait_message("[That command is RESTRICTED]")) << k.command << "\n" << s.dump();
    EXPECT_TRUE(s.wait_for([&] { return s.bells() > bells; })) << k.command;
  }
  // The tag commands, which have no keys, refuse by name (a tags file is
  // there to be read).
  for (const char* command : {"tag-word", "re-tag-word", "back-from-tag-word"}) {
    int bells = s.bells();
    ASSERT_TRUE(run_named(s, command));
    ASSERT_TRUE(s.wait_message("[That command is RESTRICTED]")) << command << "\n" << s.dump();
    EXPECT_TRUE(s.wait_for([&] { return s.bells() > bells; })) << command;
    s.keys("^G");
    ASSERT_TRUE(s.wait_message("[Aborted]")) << command << "\n" << s.dump();
  }
  // The file of the command line is still the user's to change and save.
  s.type("more ");
  ASSERT_TRUE(saved_as(s, "more text\n")) << s.dump();
}

// A command file runs in restricted mode only by a bare name found in the
// home directory (or along PATH); a path, even to that same file, and a file
// of the current directory are refused, and the file's name stays the one
// it was started with: $cfname cannot change it.
TEST_P(Restricted, CommandFilesAndTheFileNameStayWithinReach) {
  Options o = on_term(GetParam());
  o.files = {{"my tools.cmd", "insert-string \"from home \"\n"},
             {"work dir/here.cmd", "insert-string \"from here \"\n"},
             {"work dir/text", "text\n"}};
  o.program = "/bin/sh";
  o.args = {"-c", std::string("cd 'work dir' && exec ") + TAVIK_BINARY + " -r text"};
  Session s(o);
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  struct Case {
    std::string typed;
    bool runs;
  };
  const std::vector<Case> cases = {
      {"here", false},
      {s.dir() + "/my tools.cmd", false},
      {"../my tools.cmd", false},
      {"my tools", true},
  };
  std::string row = "text";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    s.keys("^G");
    ASSERT_TRUE(s.wait_message("[Aborted]")) << s.dump();
    s.keys("M-^S");
    ASSERT_TRUE(s.wait_message("File to execute: ")) << s.dump();
    s.type(c.typed + "\r");
    if (c.runs) {
      row = "from home " + row;
      ASSERT_TRUE(s.wait_row_is(0, row)) << s.dump();
    } else {
      ASSERT_TRUE(s.wait_message("[That command is RESTRICTED]")) << s.dump();
      EXPECT_EQ(s.row_trimmed(0), row);
    }
  }
  s.keys("M-^X");
  ASSERT_TRUE(s.wait_message(": ")) << s.dump();
  s.type("set $cfname \"" + s.dir() + "/elsewhere\"\r");
  ASSERT_TRUE(s.wait_message("[That command is RESTRICTED]")) << s.dump();
  s.keys("^X^S");
  ASSERT_TRUE(s.wait_message("[Wrote 1 line]")) << s.dump();
  EXPECT_EQ(s.read_file("work dir/text"), row + "\n");
  EXPECT_FALSE(std::filesystem::exists(s.dir() + "/elsewhere"));
}

INSTANTIATE_TEST_SUITE_P(Terms, Restricted, ::testing::ValuesIn(TERMS), TermName());

}  // namespace
}  // namespace screen
