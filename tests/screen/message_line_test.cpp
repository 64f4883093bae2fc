// The message line on narrow terminals: nothing is written into its last
// column, and an over-long mode line ends in "$".

#include "steps.h"

#include <gtest/gtest.h>

namespace screen {
namespace {

class NarrowTerminal : public ::testing::TestWithParam<std::string> {};

TEST_P(NarrowTerminal, ModeLineEndsInDollar) {
  Options o = on_term(GetParam());
  o.cols = 20;
  Session s(o);
  ASSERT_TRUE(s.wait_row_is(22, "==== Tarnwright 4.0$")) << s.dump();
  EXPECT_EQ(s.row(22), mode_line({}, 20));
}

// "Cannot split a 2 line window" has 28 characters; on 20 columns the
// message shows the first 19, and the last column stays empty.
TEST_P(NarrowTerminal, LongMessageIsCutBeforeTheLastColumn) {
  Options o = on_term(GetParam());
  o.rows = 8;
  o.cols = 20;
  Session s(o);
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  s.keys("^X2");
  ASSERT_TRUE(s.wait_row_is(2, mode_line({}, 20))) << s.dump();
  s.keys("^X2");
  ASSERT_TRUE(s.wait_message("Cannot split a 2 li")) << s.dump();
  EXPECT_EQ(s.row(7)[19], ' ');
  // The editor is still at work: the next key clears the message.
  s.type("a");
  ASSERT_TRUE(s.wait_row_is(0, "a")) << s.dump();
  EXPECT_TRUE(s.wait_message("")) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Terms, NarrowTerminal, ::testing::ValuesIn(TERMS));

}  // namespace
}  // namespace screen
