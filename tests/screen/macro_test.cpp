// The keyboard macro: recording keys between ^X( and ^X), replaying them
// with ^X E, its misuse messages and the limit of 4095 recorded keys.

#include "steps.h"

#include <gtest/gtest.h>

#include <string>

namespace screen {
namespace {

class Macro : public EveryTerm {};

TEST_P(Macro, RecordOnceReplayThreeTimes) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("^X(");
  ASSERT_TRUE(s.wait_message("[Start macro]")) << s.dump();
  s.type("ab");
  s.keys("^X)");
  ASSERT_TRUE(s.wait_message("[End macro]")) << s.dump();
  ASSERT_TRUE(s.wait_row_is(0, "ab")) << s.dump();
  s.keys("^U3^XE");
  EXPECT_TRUE(s.wait_row_is(0, "abababab")) << s.dump();
  EXPECT_TRUE(s.wait_cursor({0, 8})) << s.dump();
  // Without an argument it runs once.
  s.keys("^XE");
  EXPECT_TRUE(s.wait_row_is(0, "ababababab")) << s.dump();
}

// Commands recorded in a macro act again on each replay: here the first
// character of each following line is deleted.
TEST_P(Macro, ReplaysCommands) {
  Session s(with_file(GetParam(), "x1\nx2\nx3\nx4\nx5\n"));
  ASSERT_TRUE(wait_for_editor(s) && s.wait_row_is(0, "x1")) << s.dump();
  s.keys("^X(^D^N^X)");
  ASSERT_TRUE(s.wait_message("[End macro]")) << s.dump();
  s.keys("^U3^XE");
  ASSERT_TRUE(s.wait_row_is(3, "4")) << s.dump();
  EXPECT_TRUE(s.wait_cursor({4, 0})) << s.dump();
  s.keys("^X^S");
  EXPECT_TRUE(s.wait_for([&] { return s.read_file("text") == "1\n2\n3\n4\nx5\n"; }))
      << testing::PrintToString(s.read_file("text")) << "\n" << s.dump();
}

// Keys typed while a macro replays are taken after the replay.
TEST_P(Macro, TypeAheadWaitsForTheReplay) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("^X(ab^X)");
  ASSERT_TRUE(s.wait_message("[End macro]")) << s.dump();
  s.keys("^U2^XEc");
  EXPECT_TRUE(s.wait_row_is(0, "abababc")) << s.dump();
}

// {keys, the message they leave}: misuse of the macro commands.
struct MisuseCase {
  const char* name;
  const char* keys;
  const char* message;
};

class MacroMisuse : public ::testing::TestWithParam<std::tuple<std::string, MisuseCase>> {};

TEST_P(MacroMisuse, IsReported) {
  const auto& [term, c] = GetParam();
  Session s(on_term(term));
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys(c.keys);
  EXPECT_TRUE(s.wait_message(c.message)) << s.dump();
}

const MisuseCase misuse_cases[] = {
    {"EndWithoutBegin", "^X)", "%Macro not active"},
    {"BeginTwice", "^X(^X(", "%Macro already active"},
    {"ExecuteWhileRecording", "^X(^XE", "%Macro already active"},
    // The abort key stops recording.
    {"AbortStopsRecording", "^X(a^G^X)", "%Macro not active"},
};

INSTANTIATE_TEST_SUITE_P(Macro, MacroMisuse,
                         ::testing::Combine(::testing::ValuesIn(TERMS), ::testing::ValuesIn(misuse_cases)),
                         [](const auto& info) {
                           return std::get<0>(info.param) + "_" + std::get<1>(info.param).name;
                         });

// A macro that runs itself: the inner ^X E is refused during the replay
// (its message goes with the next replayed key), the rest of the macro runs
// once.
TEST_P(Macro, ExecuteInsideReplayIsRefused) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("^X(a^XE");
  ASSERT_TRUE(s.wait_message("%Macro already active")) << s.dump();
  s.keys("b^X)");
  ASSERT_TRUE(s.wait_message("[End macro]")) << s.dump();
  ASSERT_TRUE(s.wait_row_is(0, "ab")) << s.dump();
  s.keys("^XE");
  EXPECT_TRUE(s.wait_row_is(0, "abab")) << s.dump();
  s.settle();
  EXPECT_EQ(s.row_trimmed(0), "abab") << s.dump();
  s.type("c");
  EXPECT_TRUE(s.wait_row_is(0, "ababc")) << s.dump();
}

// Recording holds 4095 keys. The keys of ^X) count: 4092 letters and ^X )
// fit; with 4093 letters the ")" is the 4095th key, recording has stopped
// by itself, and end-macro finds no macro active.
TEST_P(Macro, LimitFitsExactly) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("^X(");
  ASSERT_TRUE(s.wait_message("[Start macro]")) << s.dump();
  s.type(std::string(4092, 'a'));
  s.keys("^X)");
  EXPECT_TRUE(s.wait_message("[End macro]", 20000ms)) << s.dump();
  EXPECT_EQ(s.bells(), 0);
}

TEST_P(Macro, LimitStopsRecording) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("^X(");
  ASSERT_TRUE(s.wait_message("[Start macro]")) << s.dump();
  s.type(std::string(4093, 'a'));
  s.keys("^X)");
  EXPECT_TRUE(s.wait_message("%Macro not active", 20000ms)) << s.dump();
  EXPECT_EQ(s.bells(), 1);  // when recording stopped by itself
}

// 4100 letters typed while recording all arrive; the macro holds the
// first 4095, which a replay inserts again.
TEST_P(Macro, LongRecordingKeepsTheFirstKeys) {
  Session s(options());
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("^X(");
  ASSERT_TRUE(s.wait_message("[Start macro]")) << s.dump();
  s.type(std::string(4100, 'a'));
  s.keys("^X)");
  ASSERT_TRUE(s.wait_message("%Macro not active", 20000ms)) << s.dump();
  s.keys("^X=");
  ASSERT_TRUE(s.wait_message("Line 1/2 Col 4100/4100 Char 4100/4101 (99%) char = 0xD")) << s.dump();
  s.keys("^XE");
  s.keys("^X=");
  EXPECT_TRUE(s.wait_message("Line 1/2 Col 8195/8195 Char 8195/8196 (99%) char = 0xD", 20000ms)) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Macro, Macro, ::testing::ValuesIn(TERMS), TermName());

}  // namespace
}  // namespace screen
