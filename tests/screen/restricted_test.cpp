// Restricted mode (-r): every command that could read, write or run an
// arbitrary file refuses with its message, and the file named on the command
// line can still be edited and saved.

#include "steps.h"

#include <gtest/gtest.h>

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

INSTANTIATE_TEST_SUITE_P(Terms, Restricted, ::testing::ValuesIn(TERMS), TermName());

}  // namespace
}  // namespace screen
