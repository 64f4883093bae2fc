// Key names, the binding table and its default keymap, the command-name
// lookups and the binding commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/edit_loop.h"
#include "core/keys.h"
#include "core/prompt.h"
#include "display/message.h"
#include "fixture.h"
#include "command_line_replies.h"
#include "script_keys.h"

namespace {

constexpr int ESC = 27;

struct NamedKey {
  int code;
  const char* name;
};

// Codes whose printed name parses back to the same code.
const std::vector<NamedKey> round_trips = {
    {0x0141, "^A"},     {0x0541, "^X^A"},  {0x0343, "M-^C"}, {0x0858, "FNX"},
    {0x0942, "FN^B"},   {0x4042, "A-B"},   {0x2169, "S-^i"}, {0x013F, "^?"},
    {0x0120, "^@"},     // CTRL-space alone prints as ^@
    {0x0320, "M-^ "},   // after a prefix the blank is kept
    {0x0520, "^X^ "},   {0x2831, "S-FN1"}, {0x0246, "M-F"},  {0x0546, "^X^F"},
    {0x0420, "^X "},    {0x045E, "^X^"},   {0x015E, "^^"},   {0x035E, "M-^^"},
    {0x005E, "^"},      {0x0158, "^X"},    {0x0458, "^XX"},  {0x0041, "A"},
    {0x0061, "a"},      {0x002D, "-"},     {0x4062, "A-b"},  // Alt keeps the case
    {0x1061, "MSa"},    {0x0861, "FNa"},   {0x0A61, "M-FNa"},
    {0x025B, "M-["},    {0x015B, "^["},    {0x015C, "^\\"},
    // Every prefix at once, in the fixed order.
    {CTLX | ALTD | SHFT | MOUS | META | SPEC | CTRL | 'A', "^XA-S-MSM-FN^A"},
};

TEST(KeyNameTest, NamesAndCodesRoundTrip) {
  init_case_tables();
  for (const NamedKey& k : round_trips) {
    EXPECT_EQ(key_name(k.code), k.name) << std::hex << k.code;
    EXPECT_EQ(parse_key_name(k.name), k.code) << k.name;
  }
}

TEST(KeyNameTest, ParsingFoldsCaseAfterPrefixesAndReadsRawControls) {
  init_case_tables();
  const std::vector<NamedKey> cases = {
      {0x0241, "M-a"},   {0x0441, "^Xa"},   {0x0341, "M-^a"},
      {0x0861, "FNa"},   {0x0A61, "M-FNa"},  // SPEC keeps the case even with META
      {0x2261, "S-M-a"}, {0x4261, "A-M-a"},
      {0x0141, "\x01"},  // a raw control character
      {0x0541, "^X\x01"}, {0x0120, "^@"},   {0x0258, "M-xyz"},  // text after the key is ignored
  };
  for (const NamedKey& k : cases) EXPECT_EQ(parse_key_name(k.name), k.code) << k.name;
}

TEST(KeyNameTest, FoldPrefixCaseOnlyAfterPlainPrefixes) {
  init_case_tables();
  const std::vector<std::pair<int, int>> cases = {
      {META | 'a', META | 'A'}, {CTLX | 'z', CTLX | 'Z'}, {META | CTLX | 'q', META | CTLX | 'Q'},
      {META | '1', META | '1'}, {'a', 'a'},               {META | SPEC | 'a', META | SPEC | 'a'},
      {META | SHFT | 'a', META | SHFT | 'a'},              {META | MOUS | 'a', META | MOUS | 'a'},
      {META | ALTD | 'a', META | ALTD | 'a'},              {CTRL | 'a', CTRL | 'a'},
  };
  for (auto [in, out] : cases) EXPECT_EQ(fold_prefix_case(in), out) << std::hex << in;
}

TEST(CommandTableTest, SortedAndEveryNameFound) {
  std::span<const CommandEntry> table = command_table();
  for (std::size_t i = 1; i < table.size(); ++i)
    EXPECT_LT(table[i - 1].name, table[i].name) << "at " << table[i].name;
  for (const CommandEntry& e : table) {
    EXPECT_NE(e.handler, nullptr) << e.name;
    EXPECT_EQ(find_command(e.name), e.handler) << e.name;
  }
  EXPECT_EQ(find_command(""), nullptr);
  EXPECT_EQ(find_command("abort"), nullptr);            // a prefix is not a name
  EXPECT_EQ(find_command("abort-command-x"), nullptr);  // nor a longer text
  EXPECT_EQ(find_command("zzz"), nullptr);
}

class BindingTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    init_default_bindings();
  }
  void TearDown() override {
    init_default_bindings();
    EditorFixture::TearDown();
  }

  ScriptedKeys keys;

  static std::vector<int> codes_bound_to(CommandHandler h) {
    std::vector<int> codes;
    for (int i = 0; i < binding_count(); ++i)
      if (key_bindings[i].kind == BIND_COMMAND && key_bindings[i].command == h)
        codes.push_back(key_bindings[i].code);
    return codes;
  }

  // Binds fresh codes (above every real key) until n bindings exist.
  static void fill_table_to(int n) {
    for (int c = 0x10000; binding_count() < n; ++c)
      ASSERT_EQ(bind_key(c, BIND_COMMAND, nop_command, nullptr), TRUE);
  }
};

TEST_F(BindingTest, DefaultKeymapBindsEveryExistingCommand) {
  std::span<const DefaultBinding> keymap = default_keymap();
  std::set<int> codes;
  int existing = 0;
  for (const DefaultBinding& d : keymap) {
    int code = parse_key_name(d.key);
    // A typo in a key name shows up as a name that does not print back.
    EXPECT_EQ(key_name(code), d.key);
    EXPECT_TRUE(codes.insert(code).second) << "key listed twice: " << d.key;
    CommandHandler h = find_command(d.command);
    const KeyBinding* b = find_binding(code);
    if (h) {
      ++existing;
      ASSERT_NE(b, nullptr) << d.key;
      EXPECT_EQ(b->kind, BIND_COMMAND);
      EXPECT_EQ(b->command, h) << d.key;
    } else {
      EXPECT_EQ(b, nullptr) << d.key << " bound though " << d.command << " does not exist";
      // Only a command that is still to be built may be missing; any other
      // name is a typo that would leave its key unbound.
      EXPECT_TRUE(is_unbuilt_command(d.command))
          << d.key << " names " << d.command << ", which is neither a command nor one still to be built";
    }
  }
  EXPECT_EQ(binding_count(), existing);
}

// The list of commands still to be built only shrinks: a command that
// exists must leave it.
TEST_F(BindingTest, NoCommandStillToBeBuiltExists) {
  for (std::string_view name : unbuilt_commands())
    EXPECT_EQ(find_command(name), nullptr) << name << " exists now: take it off the list of commands still to be built";
}

TEST_F(BindingTest, TableHoldsAtMost299BindingsThenReportsFull) {
  fill_table_to(BINDING_SLOTS - 1);
  EXPECT_EQ(binding_count(), 299);
  EXPECT_EQ(key_bindings[BINDING_SLOTS - 1].kind, BIND_NONE);

  EXPECT_EQ(bind_key(ALTD | 'Z', BIND_COMMAND, nop_command, nullptr), FALSE);
  EXPECT_EQ(last_message, "Binding table FULL!");
  EXPECT_EQ(find_binding(ALTD | 'Z'), nullptr);
  EXPECT_EQ(binding_count(), 299);
  EXPECT_EQ(key_bindings[BINDING_SLOTS - 1].kind, BIND_NONE);

  // A key that is bound already is replaced in place even when full.
  KeyBinding* g = find_binding(CTRL | 'G');
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(bind_key(CTRL | 'G', BIND_COMMAND, nop_command, nullptr), TRUE);
  EXPECT_EQ(find_binding(CTRL | 'G'), g);
  EXPECT_EQ(g->command, nop_command);

  // Freeing one slot makes room for one new key.
  EXPECT_EQ(unbind_code(CTRL | 'G'), TRUE);
  EXPECT_EQ(bind_key(ALTD | 'Z', BIND_COMMAND, nop_command, nullptr), TRUE);
  EXPECT_EQ(binding_count(), 299);
}

TEST_F(BindingTest, UnbindMovesTheLastEntryIntoTheFreedSlot) {
  int count = binding_count();
  ASSERT_GE(count, 3);
  KeyBinding last = key_bindings[count - 1];
  int first_code = key_bindings[0].code;
  EXPECT_EQ(unbind_code(first_code), TRUE);
  EXPECT_EQ(binding_count(), count - 1);
  EXPECT_EQ(key_bindings[0].code, last.code);
  EXPECT_EQ(find_binding(first_code), nullptr);
  EXPECT_EQ(unbind_code(first_code), FALSE);
}

TEST_F(BindingTest, UnbindMacroRemovesEveryBindingIncludingOnesThatMoveIn) {
  Buffer* macro = find_buffer("[m]", true, BF_INVISIBLE);
  ASSERT_NE(macro, nullptr);
  // The first binding of the macro is followed, at the end of the table, by
  // another one that unbinding moves into the freed slot.
  ASSERT_EQ(bind_key(ALTD | 'X', BIND_MACRO, nullptr, macro), TRUE);
  ASSERT_EQ(bind_key(ALTD | 'Y', BIND_COMMAND, nop_command, nullptr), TRUE);
  ASSERT_EQ(bind_key(ALTD | 'Z', BIND_MACRO, nullptr, macro), TRUE);
  int count = binding_count();
  unbind_macro(macro);
  EXPECT_EQ(find_binding(ALTD | 'X'), nullptr);
  EXPECT_EQ(find_binding(ALTD | 'Z'), nullptr);
  EXPECT_NE(find_binding(ALTD | 'Y'), nullptr);
  EXPECT_EQ(binding_count(), count - 2);
}

TEST_F(BindingTest, BindingNamesAndKeyLookups) {
  Buffer* macro = find_buffer("[m]", true, BF_INVISIBLE);
  ASSERT_EQ(bind_key(ALTD | 'X', BIND_MACRO, nullptr, macro), TRUE);
  EXPECT_EQ(binding_name(*find_binding(CTRL | 'G')), "abort-command");
  EXPECT_EQ(binding_name(*find_binding(ALTD | 'X')), "[m]");
  EXPECT_EQ(binding_name(KeyBinding{}), "");
  EXPECT_EQ(command_name_of_key("^G"), "abort-command");
  EXPECT_EQ(command_name_of_key("A-X"), "[m]");
  EXPECT_EQ(command_name_of_key("A-Q"), "ERROR");
}

TEST_F(BindingTest, HooksFromNames) {
  KeyBinding hook;
  EXPECT_EQ(set_hook_from_name(hook, "nop"), TRUE);
  EXPECT_EQ(hook.kind, BIND_COMMAND);
  EXPECT_EQ(hook.command, nop_command);
  Buffer* macro = find_buffer("[m]", true, BF_INVISIBLE);
  EXPECT_EQ(set_hook_from_name(hook, "m"), TRUE);
  EXPECT_EQ(hook.kind, BIND_MACRO);
  EXPECT_EQ(hook.macro, macro);
  EXPECT_EQ(set_hook_from_name(hook, "no-such"), FALSE);
  EXPECT_EQ(last_message, "[No such function]");
  EXPECT_EQ(hook.macro, macro);  // unchanged
  EXPECT_EQ(set_hook_from_name(hook, ""), TRUE);
  EXPECT_EQ(hook.kind, BIND_NONE);
}

TEST_F(BindingTest, BindToKeyReplacesInPlaceOrAppends) {
  keys.add("nop\r");
  keys.add({ESC});
  keys.add("j");  // M-J (no default binding), folded to upper case
  int count = binding_count();
  EXPECT_EQ(bind_to_key(FALSE, 1), TRUE);
  const KeyBinding* b = find_binding(META | 'J');
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->command, nop_command);
  EXPECT_EQ(binding_count(), count + 1);
  EXPECT_EQ(last_message, ": bind-to-key nop M-J");

  // ^X^C is bound to exit-tavik: the entry is reused.
  KeyBinding* exit_key = find_binding(CTLX | CTRL | 'C');
  ASSERT_NE(exit_key, nullptr);
  keys.add("nop\r");
  keys.add({ScriptedKeys::ctrl('X'), ScriptedKeys::ctrl('C')});
  EXPECT_EQ(bind_to_key(FALSE, 1), TRUE);
  EXPECT_EQ(find_binding(CTLX | CTRL | 'C'), exit_key);
  EXPECT_EQ(exit_key->command, nop_command);
  EXPECT_EQ(binding_count(), count + 1);
  EXPECT_EQ(keys.unread(), 0u);
}

TEST_F(BindingTest, FromACommandLineTheKeyIsGivenByName) {
  {
    CommandLineReplies replies({"nop", "M-q"});
    EXPECT_EQ(bind_to_key(FALSE, 1), TRUE);
  }
  const KeyBinding* b = find_binding(META | 'Q');
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->command, nop_command);
  // No key name, or one that cannot be evaluated: nothing is bound.
  int count = binding_count();
  {
    CommandLineReplies replies({"nop"});
    EXPECT_EQ(bind_to_key(FALSE, 1), FALSE);
  }
  {
    CommandLineReplies replies({});
    command_line_rest = "nop !directive";
    EXPECT_EQ(bind_to_key(FALSE, 1), FALSE);
  }
  EXPECT_EQ(binding_count(), count);
  EXPECT_EQ(keys.unread(), 0u);
}

TEST_F(BindingTest, BindToKeyUnknownCommand) {
  keys.add("no-such-thing\r");
  int count = binding_count();
  EXPECT_EQ(bind_to_key(FALSE, 1), FALSE);
  EXPECT_EQ(last_message, "[No such function]");
  EXPECT_EQ(binding_count(), count);
}

TEST_F(BindingTest, UniversalArgumentKeepsExactlyOneKey) {
  keys.add("universal-argument\r");
  keys.add({ScriptedKeys::ctrl('Z')});
  EXPECT_EQ(bind_to_key(FALSE, 1), TRUE);
  EXPECT_EQ(universal_arg_key, CTRL | 'Z');
  EXPECT_EQ(codes_bound_to(universal_argument), std::vector<int>{CTRL | 'Z'});
  EXPECT_EQ(find_binding(CTRL | 'U'), nullptr);
}

TEST_F(BindingTest, AbortCommandIsReadAsOneKeyAndTracked) {
  // ^X would be folded with the next key by the command-key read; binding
  // abort-command reads the single key.
  keys.add("abort-command\r");
  keys.add({ScriptedKeys::ctrl('X')});
  EXPECT_EQ(bind_to_key(FALSE, 1), TRUE);
  EXPECT_EQ(abort_key, CTRL | 'X');
  EXPECT_EQ(codes_bound_to(abort_command), std::vector<int>{CTRL | 'X'});
  EXPECT_EQ(keys.unread(), 0u);
}

TEST_F(BindingTest, MetaPrefixBecomesTheSearchTerminator) {
  keys.add("meta-prefix\r");
  keys.add({ScriptedKeys::ctrl('\\')});
  EXPECT_EQ(bind_to_key(FALSE, 1), TRUE);
  EXPECT_EQ(sterm, CTRL | '\\');
  EXPECT_EQ(isterm, CTRL | '\\');
  // The new prefix folds like the old one.
  keys.add({ScriptedKeys::ctrl('\\'), 'x'});
  EXPECT_EQ(read_command_key(), META | 'X');
}

TEST_F(BindingTest, MacroToKey) {
  Buffer* macro = find_buffer("[m1]", true, BF_INVISIBLE);
  keys.add("m1\r");
  keys.add({ScriptedKeys::ctrl('X'), 'm'});
  EXPECT_EQ(macro_to_key(FALSE, 1), TRUE);
  const KeyBinding* b = find_binding(CTLX | 'M');
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->kind, BIND_MACRO);
  EXPECT_EQ(b->macro, macro);
  EXPECT_EQ(last_message, ": macro-to-key m1 ^XM");

  keys.add("nothing\r");
  EXPECT_EQ(macro_to_key(FALSE, 1), FALSE);
  EXPECT_EQ(last_message, "Macro not defined");

  // A name with a percent sign is shown as it is, not read as a format.
  ASSERT_NE(find_buffer("[%s%d]", true, BF_INVISIBLE), nullptr);
  keys.add("%s%d\r");
  keys.add({'a' | ALTD});
  EXPECT_EQ(macro_to_key(FALSE, 1), TRUE);
  EXPECT_EQ(last_message, ": macro-to-key %s%d A-a");
}

TEST_F(BindingTest, UnbindAndDescribeKey) {
  keys.add({ScriptedKeys::ctrl('G')});
  EXPECT_EQ(describe_key(FALSE, 1), TRUE);
  EXPECT_EQ(last_message, ": describe-key ^G abort-command");

  keys.add({ESC, 'j'});  // M-J has no default binding
  EXPECT_EQ(unbind_key(FALSE, 1), FALSE);
  EXPECT_EQ(last_message, "[Key not bound]");

  keys.add({ScriptedKeys::ctrl('X'), ScriptedKeys::ctrl('C')});
  EXPECT_EQ(unbind_key(FALSE, 1), TRUE);
  EXPECT_EQ(find_binding(CTLX | CTRL | 'C'), nullptr);

  keys.add({ScriptedKeys::ctrl('X'), ScriptedKeys::ctrl('C')});
  EXPECT_EQ(describe_key(FALSE, 1), TRUE);
  EXPECT_EQ(last_message, ": describe-key ^X^C Not Bound");
}

TEST_F(BindingTest, BindingListPutsKeysAtColumn26) {
  ScriptedKeys keys;
  ASSERT_EQ(bind_key(ALTD | 'E', BIND_COMMAND, exit_tavik, nullptr), TRUE);
  keys.add("exit-tavik\r");
  EXPECT_EQ(apropos(FALSE, 1), TRUE);
  Buffer* list = find_buffer("Binding list", false, 0);
  ASSERT_NE(list, nullptr);
  // exit-tavik has two keys: the second line holds only the key.
  EXPECT_EQ(lines_of(list), (std::vector<std::string>{
                                "exit-tavik               ^X^C",
                                "                         A-E",
                            }));
}

TEST_F(BindingTest, BindingListNamesMacrosAfterOneEmptyLine) {
  Buffer* m1 = find_buffer("[zap]", true, BF_INVISIBLE);
  ASSERT_NE(find_buffer("[zip]", true, BF_INVISIBLE), nullptr);
  ASSERT_EQ(bind_key(ALTD | 'Z', BIND_MACRO, nullptr, m1), TRUE);
  ASSERT_EQ(bind_key(ALTD | 'Y', BIND_MACRO, nullptr, m1), TRUE);
  // A name of 25 characters or more gets no padding before its key.
  Buffer* long_name = find_buffer("[zz-a-very-long-macro-name]", true, BF_INVISIBLE);
  ASSERT_EQ(bind_key(ALTD | 'W', BIND_MACRO, nullptr, long_name), TRUE);
  ASSERT_EQ(build_binding_list(false, "[z"), TRUE);
  Buffer* list = find_buffer("Binding list", false, 0);
  ASSERT_NE(list, nullptr);
  // The first macro's empty line follows its key lines.
  EXPECT_EQ(lines_of(list), (std::vector<std::string>{
                                "[zap]                    A-Z",
                                "                         A-Y",
                                "",
                                "[zip]",
                                "[zz-a-very-long-macro-name]A-W",
                            }));
  // A first macro without keys gets the empty line before its name.
  ASSERT_EQ(build_binding_list(false, "[zi"), TRUE);
  EXPECT_EQ(lines_of(list), (std::vector<std::string>{"", "[zip]"}));

  ASSERT_EQ(build_binding_list(false, "matches-nothing"), TRUE);
  EXPECT_TRUE(lines_of(list).empty());
}

TEST_F(BindingTest, DescribeBindingsListsEveryCommand) {
  ASSERT_EQ(describe_bindings(FALSE, 1), TRUE);
  Buffer* list = find_buffer("Binding list", false, 0);
  ASSERT_NE(list, nullptr);
  std::vector<std::string> lines = lines_of(list);
  for (const CommandEntry& e : command_table()) {
    bool listed = std::any_of(lines.begin(), lines.end(),
                              [&](const std::string& l) { return l.rfind(e.name, 0) == 0; });
    EXPECT_TRUE(listed) << e.name;
  }
  std::string abort_line = "abort-command" + std::string(25 - 13, ' ') + "^G";
  EXPECT_NE(std::find(lines.begin(), lines.end(), abort_line), lines.end());
}

}  // namespace
