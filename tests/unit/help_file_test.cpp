// The help file the build writes: its list of default keys is the binding
// table the editor starts with, both ways, every command of the command
// table is described in it, and nothing of its template is left over.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "core/keys.h"
#include "text/buffer.h"

namespace {

std::string help_text() {
  std::ifstream in(TAVIK_HELP_FILE, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The key names of the help file: a blank is written SPC.
std::string written_key(int code) {
  std::string name = key_name(code);
  if (!name.empty() && name.back() == ' ') name.replace(name.size() - 1, 1, "SPC");
  return name;
}

class HelpFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    init_case_tables();
    init_default_bindings();
    text_ = help_text();
    ASSERT_FALSE(text_.empty()) << "no help file at " << TAVIK_HELP_FILE;
  }
  // The section that follows the heading title, up to the next heading.
  std::string section(const std::string& title) const {
    std::string rule(77, '=');
    std::size_t at = text_.find("\n" + title + "\n" + rule + "\n");
    if (at == std::string::npos) return {};
    at = text_.find('\n', at + title.size() + rule.size() + 2);
    std::size_t end = text_.find("\n" + rule + "\n", at);
    return text_.substr(at, end == std::string::npos ? std::string::npos : end - at);
  }
  std::string text_;
};

TEST_F(HelpFileTest, DefaultKeysAreTheBindingTable) {
  std::multiset<std::pair<std::string, std::string>> listed;
  std::istringstream lines(section("DEFAULT KEYS"));
  std::regex entry(R"(  (\S+) +([a-z-]+))");
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_match(line, m, entry)) listed.emplace(m[1], m[2]);
  }
  std::multiset<std::pair<std::string, std::string>> bound;
  for (int i = 0; i < binding_count(); ++i)
    bound.emplace(written_key(key_bindings[i].code), binding_name(key_bindings[i]));
  ASSERT_FALSE(bound.empty());
  EXPECT_EQ(listed, bound);
}

// Every command appears in a row of its own: its keys, its name, what it
// does. A command the help does not describe fails here.
TEST_F(HelpFileTest, EveryCommandIsDescribed) {
  // The commands that are only there to be bound or to run hooks.
  const std::set<std::string> described_in_the_text = {
      "abort-command", "clear-message-line", "ctlx-prefix", "execute-named-command", "exit-tavik",
      "help", "meta-prefix", "nop", "print", "quick-exit", "universal-argument", "update-screen",
      "write-message"};
  for (const CommandEntry& e : command_table()) {
    std::string name(e.name);
    if (described_in_the_text.count(name)) {
      EXPECT_NE(text_.find(name), std::string::npos) << name;
      continue;
    }
    // The keys take the first 13 columns of a row, the name follows.
    std::regex row("(^|\n)[^\n]{13}" + name + " +\\S");
    EXPECT_TRUE(std::regex_search(text_, row)) << "no row for " << name;
  }
}

// A row shows every key of its command, in the order of the table.
TEST_F(HelpFileTest, RowsShowTheKeysOfTheirCommand) {
  for (const char* name : {"save-file", "redraw-display", "previous-page", "split-current-window"}) {
    CommandHandler h = find_command(name);
    std::string keys;
    for (int i = 0; i < binding_count(); ++i)
      if (key_bindings[i].kind == BIND_COMMAND && key_bindings[i].command == h)
        keys += (keys.empty() ? "" : " ") + written_key(key_bindings[i].code);
    ASSERT_FALSE(keys.empty()) << name;
    std::regex row("\n" + std::regex_replace(keys, std::regex(R"([\^\\$.*+?()\[\]{}|])"), R"(\$&)") + " +" +
                   name + " ");
    EXPECT_TRUE(std::regex_search(text_, row)) << name << " with " << keys;
  }
}

TEST_F(HelpFileTest, NothingOfTheTemplateIsLeft) {
  EXPECT_EQ(text_.find("{{"), std::string::npos);
  EXPECT_EQ(text_.find("@@"), std::string::npos);
  EXPECT_EQ(text_.find("\n@ "), std::string::npos);
  std::istringstream lines(text_);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    EXPECT_LE(line.size(), 79u) << "line " << number << ": " << line;
  }
}

}  // namespace
