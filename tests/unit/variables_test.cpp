// Variables: the environment variables with their clamps, actions and
// read-only ones, user variables in their blocks, and the commands set,
// global, local, display, describe-variables and describe-functions.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "commands/edit.h"
#include "commands/motion.h"
#include "commands/words.h"
#include "core/keys.h"
#include "display/message.h"
#include "macro/functions.h"
#include "macro/values.h"
#include "macro_fixture.h"
#include "script_keys.h"
#include "text/characters.h"
#include "text/kill.h"
#include "text/undo.h"

namespace {

// The tests work through text as a macro would: line() runs one command line and returns its
// status, var() reads a variable back as a string. Where the stored form matters, the C++ variable
// behind the name is checked as well.
class VariableTest : public MacroFixture {
 protected:
  void SetUp() override {
    // This override replaces the base version, so the base must be called here or its preparation
    // would be skipped.
    MacroFixture::SetUp();
    init_default_bindings();
  }
};

// {line run, variable, its value afterwards, the line's status}
struct SetCase {
  const char* line;
  const char* variable;
  std::string value;
  // A row that leaves the status out demands success, even where the value is quietly ignored, as
  // with "set $deskcolor bogus".
  int status = TRUE;
};

// The rows run in order on the same state, and a row may rely on the one before: "set $hardtab -1"
// expects the 4 that the previous row stored.
void check(const std::vector<SetCase>& cases) {
  for (const SetCase& c : cases) {
    EXPECT_EQ(MacroFixture::line(c.line), c.status) << c.line;
    EXPECT_EQ(MacroFixture::var(c.variable), c.value) << c.line;
  }
}

TEST_F(VariableTest, SettingsAreClampedAsTheyAreStored) {
  // Out-of-range values are mostly bent rather than refused. $mmove is held to 0 through 2,
  // $hilight turns 20 into 255 but keeps 16, and $seed drops the sign. -2147483648 has no positive
  // counterpart, so it becomes 2147483647. Key names come back in their standard spelling, M-a as
  // M-A.
  check({
      {"set $hjump 0", "$hjump", "1"},
      {"set $hjump 500", "$hjump", "79"},  // at most the width less one
      {"set $hilight 20", "$hilight", "255"},
      {"set $hilight 16", "$hilight", "16"},
      {"set $seed -7", "$seed", "7"},
      {"set $seed -2147483648", "$seed", "2147483647"},
      {"set $mmove 5", "$mmove", "2"},
      {"set $mmove -1", "$mmove", "0"},
      {"set $hardtab 4", "$hardtab", "4"},
      {"set $hardtab -1", "$hardtab", "4"},  // refused, kept
      {"set $fillcol 60", "$fillcol", "60"},
      {"set $discmd Fred", "$discmd", "FALSE"},
      {"set $discmd 1", "$discmd", "TRUE"},
      {"set $sterm ^\\", "$sterm", "^\\"},
      {"set $isterm M-a", "$isterm", "M-A"},
      {"set $rval \"a b\"", "$rval", "a b"},
  });
  // The key is stored as a code, the character joined with the CTRL bit, and not as the text "^\\"
  // that the variable shows.
  EXPECT_EQ(sterm, CTRL | '\\');
  EXPECT_EQ(fillcol, 60);
}

TEST_F(VariableTest, ViewsClampAndAct) {
  load({"abc", "def"}, 0, 1);
  check({
      {"set $fcol -3", "$fcol", "0"},
      {"set $fcol 5", "$fcol", "5"},
  });
  // $fcol belongs to the current window, so the value must arrive there and not only read back.
  EXPECT_EQ(current_window->first_column, 5);
  // $curline counts lines from 1, so 2 is the last of the two loaded lines. Colour names are
  // looked up without regard to case and read back in capitals.
  check({
      {"set $deskcolor red", "$deskcolor", "RED"},
      {"set $deskcolor bogus", "$deskcolor", "RED"},  // ignored
      {"set $curline 2", "$curline", "2"},
      {"set $curcol 2", "$curcol", "2"},
      {"set $cwline 1", "$cwline", "1"},
      {"set $tpause 3", "$tpause", "3"},
      {"set $lastmesg hello", "$lastmesg", "hello"},
      {"set $gmode 9", "$gmode", "9"},
      {"set $scrname NOWHERE", "$scrname", "MAIN"},  // no such screen: nothing changes
  });
  EXPECT_EQ(global_modes, 9u);
  // A palette that is too long is cut to 48 characters and the line still succeeds; the 127
  // characters for $fmtlead are kept whole.
  EXPECT_EQ(line("set $palette " + std::string(60, 'p')), TRUE);
  EXPECT_EQ(var("$palette"), std::string(48, 'p'));
  EXPECT_EQ(line("set $fmtlead " + std::string(127, 'f')), TRUE);
  EXPECT_EQ(var("$fmtlead").size(), 127u);
}

// Reading an unknown name only yields the text "ERROR", while setting one fails with a message.
TEST_F(VariableTest, NamesAreCaseSensitive) {
  EXPECT_EQ(var("$FILLCOL"), "ERROR");
  EXPECT_EQ(line("set $FILLCOL 60"), FALSE);
  EXPECT_EQ(last_message, "%No such variable as '$FILLCOL'");
  EXPECT_EQ(var("$nosuch"), "ERROR");
  EXPECT_EQ(var("%nosuch"), "ERROR");
}

TEST_F(VariableTest, ReadOnlyVariablesRefuse) {
  for (const char* name : {"$version", "$progname", "$language", "$kill", "$lwidth", "$numwind",
                           "$os", "$pending", "$ram", "$region", "$time"}) {
    std::string before = var(name);
    // Reading a variable can itself leave a message, as $region does without a mark, so the old
    // one is cleared before the refusal is checked.
    last_message.clear();
    EXPECT_EQ(line(std::string("set ") + name + " 5"), FALSE) << name;
    EXPECT_EQ(last_message, std::string("%Variable '") + name + "' is read-only");
  }
  EXPECT_EQ(var("$version"), "4.04");
  EXPECT_EQ(var("$progname"), "Tarnwright");
  EXPECT_EQ(var("$language"), "english");
  EXPECT_EQ(var("$ram"), "0");
  // The text changes with the clock, so only its length is checked.
  EXPECT_EQ(var("$time").size(), 24u);
}

TEST_F(VariableTest, TheCurrentLineAndCharacter) {
  load({"hello world", "second"}, 0, 5);
  // Dot is at offset 5 of "hello world", on the blank, whose code is 32.
  EXPECT_EQ(var("$curchar"), "32");
  EXPECT_EQ(var("$line"), "hello world");
  EXPECT_EQ(var("$lwidth"), "11");
  // 13 splits the line at dot; dot stays on the line break.
  EXPECT_EQ(line("set $curchar 13"), TRUE);
  EXPECT_EQ(text(), (std::vector<std::string>{"hello", "world", "second"}));
  EXPECT_EQ(dot_index(), 0);
  EXPECT_EQ(dot_offset(), 5);
  EXPECT_EQ(var("$curchar"), "13");
  // Dot is on the line break, so the break is what gets replaced: the two lines join with "!"
  // between them.
  EXPECT_EQ(line("set $curchar 33"), TRUE);
  EXPECT_EQ(text(), (std::vector<std::string>{"hello!world", "second"}));
  EXPECT_EQ(dot_offset(), 5);
  // $line replaces the line; the old text goes to the kill ring.
  EXPECT_EQ(line("set $line \"new text\""), TRUE);
  EXPECT_EQ(text(), (std::vector<std::string>{"new text", "second"}));
  EXPECT_EQ(dot_index(), 0);
  // The whole line was killed together with its break, which reads as a carriage return.
  EXPECT_EQ(var("$kill"), "hello!world\r");
  put_dot(1, 0);
  // Replacing the last line must neither add a line nor let dot slip past the end of the buffer.
  EXPECT_EQ(line("set $line last"), TRUE);
  EXPECT_EQ(text(), (std::vector<std::string>{"new text", "last"}));
  EXPECT_EQ(dot_index(), 1);
  EXPECT_EQ(var("$curline"), "2");
  ASSERT_EQ(line("end-of-file"), TRUE);
  EXPECT_EQ(var("$curline"), "3");  // the end of the buffer: one past the last line
  EXPECT_EQ(var("$line"), "");
  EXPECT_EQ(var("$lwidth"), "0");
  ASSERT_EQ(line("beginning-of-file"), TRUE);
  EXPECT_EQ(var("$curline"), "1");
  put_dot(1, 0);
  // A character with the high bit reads as a signed byte.
  EXPECT_EQ(line("set $curchar 233"), TRUE);
  // 233 does not fit a signed byte and reads as 233 - 256 = -23.
  EXPECT_EQ(var("$curchar"), "-23");
}

TEST_F(VariableTest, TheCurrentCharacterInUTF8IsACodePoint) {
  ASSERT_TRUE(set_utf8_mode(true)) << "no UTF-8 locale on this machine";
  // The buffer holds a two-byte character, a byte that is no valid UTF-8, and an "a". The literal
  // is split because "a" is a hex digit and would otherwise be taken into the \xff escape.
  load({"\xc3\xa9\xff" "a"});
  EXPECT_EQ(var("$curchar"), "233");
  // The whole e acute goes; the euro sign comes as its three bytes.
  EXPECT_EQ(line("set $curchar 8364"), TRUE);
  // 8364 is 0x20AC, which UTF-8 writes as E2 82 AC. Two bytes make way for three, and the stray
  // byte behind them must survive.
  EXPECT_EQ(text(), std::vector<std::string>{"\xe2\x82\xac\xff" "a"});
  EXPECT_EQ(dot_offset(), 0);
  EXPECT_EQ(var("$curchar"), "8364");
  // A byte of no character reads as a signed byte and goes back as one.
  put_dot(0, 3);
  EXPECT_EQ(var("$curchar"), "-1");
  EXPECT_EQ(line("set $curchar -1"), TRUE);
  EXPECT_EQ(text(), std::vector<std::string>{"\xe2\x82\xac\xff" "a"});
  // $utf8 turns it off: the bytes again.
  EXPECT_EQ(line("set $utf8 FALSE"), TRUE);
  put_dot(0, 0);
  // The first byte of the euro sign is now a character by itself: 0xE2 is 226, and 226 - 256 =
  // -30.
  EXPECT_EQ(var("$curchar"), "-30");
}

TEST_F(VariableTest, TheCurrentLineInViewModeIsRefused) {
  load({"text"});
  // Both variables change text when set, so view mode must stop them just as it stops an editing
  // command.
  main_buffer->modes |= MD_VIEW;
  EXPECT_EQ(line("set $curchar 65"), FALSE);
  EXPECT_EQ(line("set $line other"), FALSE);
  EXPECT_EQ(text(), std::vector<std::string>{"text"});
}

TEST_F(VariableTest, RegionWithoutMarkIsAnError) {
  load({"abc"});
  EXPECT_EQ(var("$region"), "ERROR");
  EXPECT_EQ(last_message, "No mark set in this window");
  // The mark is put in place by hand, in slot 0 at the start of the line. With dot at offset 2 the
  // region is "ab": the character under dot is not part of it.
  current_window->mark_line[0] = nth_line(main_buffer, 0);
  current_window->mark_offset[0] = 0;
  put_dot(0, 2);
  EXPECT_EQ(var("$region"), "ab");
}

TEST_F(VariableTest, UndoFlagDiscardsHistoryOnlyWhenItChanges) {
  load({"x"});
  // Two inserted blanks give the undo history something to lose; without them the later check for
  // 0 would prove nothing.
  run(insert_space, FALSE, 2);
  ASSERT_GT(main_buffer->undo_count, 0);
  EXPECT_EQ(line("set $undoflag TRUE"), TRUE);  // the value it has
  EXPECT_GT(main_buffer->undo_count, 0);
  EXPECT_EQ(line("set $undoflag FALSE"), TRUE);
  EXPECT_EQ(main_buffer->undo_count, 0);
  EXPECT_EQ(undoflag, FALSE);
}

TEST_F(VariableTest, BufferVariables) {
  load({"abc"});
  main_buffer->file_name = "f.txt";
  check({
      {"set $cbufname renamed", "$cbufname", "renamed"},
      {"set $cfname other.txt", "$cfname", "other.txt"},
      {"set $cmode 1", "$cmode", "1"},
      {"set $cbflags 2", "$cbflags", "2"},
      {"set $cbflags 0", "$cbflags", "0"},
  });
  // The mode is checked as bits too: the 1 stored through $cmode is MD_WRAP.
  EXPECT_EQ(main_buffer->modes, MD_WRAP);
  // Only the two lowest flags take a new value.
  main_buffer->buffer_flags |= BF_NARROWED;
  // 7 has three bits set, but only the lowest two are taken, which gives BF_INVISIBLE and
  // BF_CHANGED. BF_NARROWED was already on and has to stay.
  EXPECT_EQ(line("set $cbflags 7"), TRUE);
  EXPECT_EQ(main_buffer->buffer_flags, BF_NARROWED | BF_INVISIBLE | BF_CHANGED);
}

// The names take a view of themselves (a part of the old name) as a copy,
// short or long; a name past its limit is refused whole and the old stays.
TEST_F(VariableTest, NameVariablesCopyTheirValueAndRefuseNamesTooLong) {
  // The member pointer lets one loop test both names, each with its own limit and message.
  struct Name {
    const char* variable;
    std::string Buffer::*field;
    std::size_t limit;
    const char* too_long;
  };
  const Name names[] = {
      {"$cfname", &Buffer::file_name, FILE_NAME_MAX, "File name too long"},
      {"$cbufname", &Buffer::buffer_name, BUFFER_NAME_MAX, "Buffer name too long"},
  };
  // The literal is split after \x9c because the "b" that follows is a hex digit and would be read
  // as part of the escape.
  const std::string piece = "/home/user/notes \xc3\x9c" "bungen 2024";
  for (const Name& n : names) {
    // The variable is looked up directly so that set_variable receives the view itself; a command
    // line would pass the value through other strings first.
    VariableRef ref = find_variable(n.variable, SCOPE_GLOBAL);
    ASSERT_EQ(ref.kind, VAR_ENVIRONMENT);
    std::string& field = main_buffer->*n.field;
    // The lengths run from short to long, and whether one fits is worked out below from the limit
    // of each name, so the same rows cover both outcomes.
    for (std::size_t length : {std::size_t{16}, std::size_t{100}, std::size_t{255}}) {
      SCOPED_TRACE(std::string(n.variable) + " " + std::to_string(length));
      std::string name;
      while (name.size() < length + 8) name += piece;
      field = name;
      // The new name is the old one less its first 8 bytes, and is viewed
      // in the old one while it replaces it.
      const std::string want = name.substr(8, length);
      const bool fits = length <= n.limit;
      // The view points into the very string being replaced. If the old text were overwritten or
      // freed before the new one was copied, the result would be garbage. On refusal the full old
      // name must remain.
      EXPECT_EQ(set_variable(ref, std::string_view(field).substr(8, length)), fits ? TRUE : FALSE);
      EXPECT_EQ(field, fits ? want : name);
      if (!fits) {
        EXPECT_EQ(last_message, n.too_long);
      }
      // And a view of the old name's start.
      field = name;
      // This time source and destination start at the same address, so the name is in effect
      // shortened in place.
      EXPECT_EQ(set_variable(ref, std::string_view(field).substr(0, length)), fits ? TRUE : FALSE);
      EXPECT_EQ(field, fits ? name.substr(0, length) : name);
    }
  }
}

TEST_F(VariableTest, RestrictedModeKeepsTheFileName) {
  main_buffer->file_name = "/home/user/the file.txt";
  restricted_mode = TRUE;
  EXPECT_EQ(line("set $cfname /etc/elsewhere"), FALSE);
  restricted_mode = FALSE;
  EXPECT_EQ(last_message, "[That command is RESTRICTED]");
  EXPECT_EQ(main_buffer->file_name, "/home/user/the file.txt");
  // The buffer's name is no way to a file: it may change.
  EXPECT_EQ(line("set $cbufname other"), TRUE);
}

TEST_F(VariableTest, Hooks) {
  EXPECT_EQ(var("$bufhook"), "nop");
  EXPECT_EQ(var("$wraphook"), binding_name(wrap_hook));
  // An empty string unbinds the hook, and an unbound hook reads back as empty.
  check({
      {"set $cmdhook next-line", "$cmdhook", "next-line"},
      {"set $cmdhook \"\"", "$cmdhook", ""},
  });
  macro_buffer("[hook]", {"insert-string x"});
  // The procedure is named without brackets but reads back with them, because its name is that of
  // the buffer that holds it.
  check({{"set $readhook hook", "$readhook", "[hook]"}});
  EXPECT_EQ(read_hook.kind, BIND_MACRO);
  // A name that is neither a command nor a procedure fails and unbinds.
  EXPECT_EQ(line("set $readhook nothing-like-it"), FALSE);
  EXPECT_EQ(last_message, "[No such function]");
  EXPECT_EQ(read_hook.kind, BIND_NONE);
  EXPECT_EQ(var("$readhook"), "");
}

TEST_F(VariableTest, TargetKeepsTheGoalColumnForTheNextLine) {
  load({"a long first line", "x", "a long third line"}, 0, 0);
  // The second line is only one character long, so dot cannot stand at 10 there. The goal has to
  // outlive that line for dot to land at offset 10 on the third.
  EXPECT_EQ(run_lines({"set $target 10", "next-line", "next-line"}), TRUE);
  EXPECT_EQ(dot_index(), 2);
  EXPECT_EQ(dot_offset(), 10);
}

TEST_F(VariableTest, WindowAndScreenVariables) {
  EXPECT_EQ(var("$numwind"), "1");
  EXPECT_EQ(var("$curwind"), "1");
  EXPECT_EQ(var("$wline"), "22");
  EXPECT_EQ(var("$pagelen"), "24");
  EXPECT_EQ(var("$curwidth"), "80");
  EXPECT_EQ(var("$orgrow"), "0");
  EXPECT_EQ(var("$scrname"), "MAIN");
  EXPECT_EQ(line("split-current-window"), TRUE);
  EXPECT_EQ(var("$numwind"), "2");
  // Windows are numbered from 1, so after the split 1 and 2 are the numbers in use.
  EXPECT_EQ(line("set $curwind 1"), TRUE);
  EXPECT_EQ(var("$curwind"), "1");
  EXPECT_EQ(line("set $wline 5"), TRUE);
  EXPECT_EQ(var("$wline"), "5");
  EXPECT_EQ(line("set $curwidth 5"), FALSE);  // the command's own range check
  EXPECT_EQ(last_message, "%Screen width out of range");
  // An unknown screen resolution makes the line fail, unlike an unknown $deskcolor or $scrname,
  // which is ignored with success.
  EXPECT_EQ(line("set $sres VGA"), FALSE);
}

// ---- user variables ---------------------------------------------------------------------

TEST_F(VariableTest, UserVariables) {
  EXPECT_EQ(line("set %x 5"), TRUE);
  // The stored text "5" is turned into a number only when &add uses it.
  EXPECT_EQ(eval("&add %x 1"), "6");
  // A numeric argument is the value.
  EXPECT_EQ(line("3 set %x"), TRUE);
  EXPECT_EQ(var("%x"), "3");
  // global on an existing variable empties it.
  EXPECT_EQ(line("global %x"), TRUE);
  EXPECT_EQ(var("%x"), "");
  // Storing "ERROR" fails, but stores it.
  EXPECT_EQ(line("set %y &divide 1 0"), FALSE);
  EXPECT_EQ(var("%y"), "ERROR");
  // A declared variable without a value reads as ERROR until it has one.
  EXPECT_EQ(var("%never"), "ERROR");
}

TEST_F(VariableTest, LongNamesFindTheirVariable) {
  // A name keeps 16 characters counting the "%", here "%averyveryverylo". Names are cut the same
  // way when they are looked up, so two long names that agree that far are one variable.
  EXPECT_EQ(line("set %averyveryverylongname 1"), TRUE);
  EXPECT_EQ(var("%averyveryverylo"), "1");
  EXPECT_EQ(eval("%averyveryverylongname"), "1");
  EXPECT_EQ(eval("&add %averyveryverylongname 1"), "2");
  std::vector<std::string> names = variable_names();
  EXPECT_NE(std::find(names.begin(), names.end(), "%averyveryverylo"), names.end());
}

TEST_F(VariableTest, TheGlobalBlockHoldsFiveHundredTwelveNames) {
  // The loop fills every slot, so it needs an empty global block to begin with. ASSERT stops at
  // the first failure instead of reporting hundreds.
  for (int i = 0; i < GLOBAL_VARIABLES; ++i)
    ASSERT_EQ(line("set %v" + std::to_string(i) + " " + std::to_string(i)), TRUE) << i;
  // A full block is reported with the same message as an unknown name.
  EXPECT_EQ(line("set %onemore 1"), FALSE);
  EXPECT_EQ(last_message, "%No such variable as '%onemore'");
  // Only new names are turned away; one already in the block can still be set, here the last,
  // number 511.
  EXPECT_EQ(line("set %v511 changed"), TRUE);
  EXPECT_EQ(var("%v511"), "changed");
}

TEST_F(VariableTest, IndirectNames) {
  // The leading quote makes the rest a plain string, so %p holds the name "%target" and not the
  // value of that variable.
  EXPECT_EQ(line("set %p \"%target"), TRUE);
  EXPECT_EQ(line("set &ind %p 42"), TRUE);
  EXPECT_EQ(var("%target"), "42");
  EXPECT_EQ(line("set &indirect %p 43"), TRUE);
  EXPECT_EQ(var("%target"), "43");
  // The name found through &ind may also be that of an environment variable, and the setting
  // itself must change.
  EXPECT_EQ(line("set %q \"$fillcol"), TRUE);
  EXPECT_EQ(line("set &ind %q 50"), TRUE);
  EXPECT_EQ(fillcol, 50);
  EXPECT_EQ(line("set &ind !x 1"), FALSE);  // the name has no value
}

TEST_F(VariableTest, TheSetPromptCompletesVariableNames) {
  ScriptedKeys keys;
  // The tab completes "$fillc" to the full name and also ends that prompt, so "60" already answers
  // the prompt for the value and one return is enough.
  keys.add("$fillc\t60\r");
  EXPECT_EQ(set_command(FALSE, 1), TRUE);
  EXPECT_EQ(fillcol, 60);
  // A key left over would mean that the prompts took the input differently from what the script
  // assumes.
  EXPECT_EQ(keys.unread(), 0u);
}

TEST_F(VariableTest, DisplayShowsTheValue) {
  ASSERT_EQ(line("set %shown \"a value\""), TRUE);
  EXPECT_EQ(line("display %shown"), TRUE);
  // The variable's name is part of the message, so display must work on the name and not just on
  // its value.
  EXPECT_EQ(last_message, "%shown = a value");
  EXPECT_EQ(line("display %missing"), FALSE);
  EXPECT_EQ(last_message, "%No such variable as '%missing'");
  EXPECT_EQ(var("%missing"), "ERROR");  // display creates nothing
}

TEST_F(VariableTest, TheDebuggerTracesAssignments) {
  // With the debugger on, a traced assignment shows its text and waits for a key, so each block
  // below supplies its own keys.
  macro_debug = TRUE;
  {
    // A blank lets the macro go on.
    ScriptedKeys keys({' '});
    EXPECT_EQ(line("set %x 5"), TRUE);
    EXPECT_EQ(last_message, "(((%x <- 5)))");
  }
  {
    ScriptedKeys keys({ScriptedKeys::ctrl('G')});
    EXPECT_EQ(line("set %x 6"), FALSE);
    EXPECT_EQ(last_message, "[Macro aborted]");
    // The value is stored before the trace waits for its key, so an abort fails the line but does
    // not undo the assignment.
    EXPECT_EQ(var("%x"), "6");
  }
  {
    ScriptedKeys keys;  // %track is not traced
    EXPECT_EQ(line("set %track 1"), TRUE);
  }
  {
    ScriptedKeys keys({' '});
    EXPECT_EQ(line("global %g"), TRUE);
    EXPECT_EQ(last_message, "(((Globally declare %g)))");
  }
  // The flag is global and would make later assignments wait for keys.
  macro_debug = FALSE;
}

// ---- the lists -----------------------------------------------------------------------------

TEST_F(VariableTest, DescribeVariablesListsTheTableThenTheBlocks) {
  ASSERT_EQ(line("set %glob 1"), TRUE);
  // The procedure lists the variables itself, because its locals and arguments exist only while it
  // runs.
  Buffer* proc = macro_buffer("[lister]", {"local %loc", "set %loc 2", "describe-variables"});
  // The parameter is declared by hand, so that the 7 passed below becomes the value of %arg.
  proc->param_count = 1;
  proc->param_names = {"%arg"};
  ASSERT_EQ(line("lister 7"), TRUE) << last_message;
  Buffer* list = find_buffer("Variable list", false, 0);
  ASSERT_NE(list, nullptr);
  std::vector<std::string> lines = lines_of(list);
  std::span<const EnvironmentVariable> table = environment_variables();
  // The checks below index by the table's size and build an iterator from it, so a shorter list
  // has to stop the test here.
  ASSERT_GE(lines.size(), table.size());
  // Names are padded to 14 columns before the value, so "$abbell" is followed by seven blanks.
  EXPECT_EQ(lines.front(), "$abbell       FALSE");
  EXPECT_EQ(lines[table.size() - 1].substr(0, 14), "$ypos         ");
  std::vector<std::string> blocks(lines.begin() + static_cast<long>(table.size()), lines.end());
  // The running procedure's block comes before the global one, and within it the parameter comes
  // before the local. Each block has an empty line and a heading in front.
  EXPECT_EQ(blocks, (std::vector<std::string>{
                        "",
                        "----- Defined in [lister](%arg) -----",
                        "%arg          7",
                        "%loc          2",
                        "",
                        "----- Global User Variables -----",
                        "%glob         1",
                    }));
}

TEST_F(VariableTest, DescribeFunctionsListsTheTable) {
  EXPECT_EQ(line("describe-functions"), TRUE);
  Buffer* list = find_buffer("Function list", false, 0);
  ASSERT_NE(list, nullptr);
  std::vector<std::string> lines = lines_of(list);
  // The extra line is the empty one that closes the list.
  ASSERT_EQ(lines.size(), function_table().size() + 1);
  EXPECT_EQ(lines.front(), "&abbrev");
  EXPECT_EQ(lines[lines.size() - 2], "&xlate");
  EXPECT_EQ(lines.back(), "");
}

TEST_F(VariableTest, WordCharactersReadBackInCodeOrder) {
  ASSERT_EQ(line("set $wchars zyx_a"), TRUE);
  // The set comes back sorted by character code, not as typed: "_" is 95 and "a" is 97, so the
  // underscore leads.
  EXPECT_EQ(var("$wchars"), "_axyz");
  EXPECT_TRUE(is_word_char('_'));
  // A list that is not empty replaces the built-in rule entirely, so even a letter such as "b" is
  // no longer a word character.
  EXPECT_FALSE(is_word_char('b'));
  ASSERT_EQ(line("set $wchars \"\""), TRUE);
  EXPECT_EQ(var("$wchars"), "");
  // An empty list does not mean that there are no word characters; it brings the built-in rule
  // back.
  EXPECT_TRUE(is_word_char('b'));
  // A value put back without the setting's action (a snapshot restored)
  // still decides what a word character is.
  wchars = "b";
  EXPECT_TRUE(is_word_char('b'));
  EXPECT_FALSE(is_word_char('a'));
  wchars.clear();
  EXPECT_TRUE(is_word_char('a'));
}

TEST_F(VariableTest, TheTableIsSortedAndComplete) {
  std::span<const EnvironmentVariable> table = environment_variables();
  // The 92 of the language and two more: $mouse and $utf8.
  EXPECT_EQ(table.size(), 94u);
  // Strictly ascending order also rules out duplicates. A new variable must go in at its sorted
  // place.
  for (std::size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].name, table[i].name);
  // Looking up each entry by name must give its own index, the first and last included.
  for (std::size_t i = 0; i < table.size(); ++i)
    EXPECT_EQ(find_environment_variable(table[i].name), static_cast<int>(i)) << table[i].name;
  EXPECT_EQ(pad_to_width("abc", 14), "abc           ");
  // A name wider than the column is left whole, never cut, and gets no padding.
  EXPECT_EQ(pad_to_width("a name longer than fourteen", 14), "a name longer than fourteen");
}

TEST_F(VariableTest, TheSnapshotPutsEverySettingBack) {
  SettingsSnapshot before = snapshot_settings();
  // The changes cover a number, a string, a truth value and the random seed, so that restoring is
  // tested on different kinds of settings.
  ASSERT_EQ(run_lines({"set $fillcol 12", "set $paralead x", "set $discmd FALSE", "set $seed 99"}), TRUE);
  EXPECT_EQ(fillcol, 12);
  restore_settings(before);
  EXPECT_EQ(fillcol, before.fillcol);
  EXPECT_EQ(paralead, before.paralead);
  EXPECT_EQ(discmd, before.discmd);
  EXPECT_EQ(random_seed, before.random_seed);
  // Resetting is different from restoring: it brings the built-in defaults, whatever the values
  // were when the snapshot was taken.
  reset_settings();
  EXPECT_EQ(fillcol, 72);
  EXPECT_EQ(paralead, " \t");
  EXPECT_EQ(return_value, "0");
  // The defaults are swapped for the saved values again, so the test leaves the global settings as
  // it found them.
  restore_settings(before);
}

}  // namespace
