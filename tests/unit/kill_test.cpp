// Kill-ring storage: chunked text growing at both ends, slot rotation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/editor.h"
#include "text/kill.h"

namespace {

class KillRingTest : public ::testing::Test {
 protected:
  void SetUp() override { kill_reset(); }
  void TearDown() override { kill_reset(); }

  static int chunks_of(const KillSlot& slot) {
    int count = 0;
    for (const KillChunk* c = slot.kill_head; c; c = c->next) ++count;
    return count;
  }

  // A pattern that makes misplaced or reordered bytes visible.
  static std::string pattern(int length) {
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
    return text;
  }

  // Hands text to the front of the slot the way a backward deletion does:
  // nearest character first.
  static void kill_backward(const std::string& text) {
    for (auto it = text.rbegin(); it != text.rend(); ++it) ASSERT_EQ(kill_insert(KILL_BACKWARD, *it), TRUE);
  }
  static void kill_forward(const std::string& text) {
    for (char c : text) ASSERT_EQ(kill_insert(KILL_FORWARD, c), TRUE);
  }
};

TEST_F(KillRingTest, ResetLeavesEverySlotEmptyAndSlotZeroCurrent) {
  kill_forward("abc");
  kill_start();
  kill_forward("def");
  kill_reset();
  EXPECT_EQ(kill_index, 0);
  for (const KillSlot& slot : kill_ring) {
    EXPECT_EQ(slot.kill_head, nullptr);
    EXPECT_EQ(slot.kill_tail, nullptr);
    EXPECT_EQ(slot.kill_skip, 0);
    EXPECT_EQ(slot.kill_used, KILL_CHUNK);
  }
  EXPECT_EQ(kill_text(), "");
}

// Lengths around the chunk size: a chunk is allocated exactly when the
// previous one is full, and no byte is lost at the seam.
TEST_F(KillRingTest, ForwardKillsCrossChunkBoundaries) {
  struct Case { int length; int chunks; };
  const std::vector<Case> cases = {
      {1, 1}, {KILL_CHUNK - 1, 1}, {KILL_CHUNK, 1}, {KILL_CHUNK + 1, 2}, {3 * KILL_CHUNK + 7, 4},
  };
  for (const Case& c : cases) {
    kill_clear_slot();
    std::string text = pattern(c.length);
    kill_forward(text);
    EXPECT_EQ(kill_text(), text) << c.length;
    EXPECT_EQ(chunks_of(kill_ring[kill_index]), c.chunks) << c.length;
  }
}

TEST_F(KillRingTest, BackwardKillsKeepBufferOrderAcrossChunks) {
  struct Case { int length; int chunks; };
  const std::vector<Case> cases = {
      {1, 1}, {KILL_CHUNK, 1}, {KILL_CHUNK + 1, 2}, {2 * KILL_CHUNK + 3, 3},
  };
  for (const Case& c : cases) {
    kill_clear_slot();
    std::string text = pattern(c.length);
    kill_backward(text);
    EXPECT_EQ(kill_text(), text) << c.length;
    EXPECT_EQ(chunks_of(kill_ring[kill_index]), c.chunks) << c.length;
  }
}

// A backward kill followed by a forward kill into the same slot (and the
// other way round) gives the text in buffer order: front part, then back.
TEST_F(KillRingTest, FrontAndBackGrowIntoOneSlot) {
  std::string before = pattern(KILL_CHUNK + 10);
  std::string after = "XYZ\r" + pattern(300);
  kill_backward(before);
  kill_forward(after);
  EXPECT_EQ(kill_text(), before + after);

  kill_clear_slot();
  kill_forward("tail");
  kill_backward(pattern(KILL_CHUNK * 2));
  EXPECT_EQ(kill_text(), pattern(KILL_CHUNK * 2) + "tail");
}

TEST_F(KillRingTest, AnyByteValueIsKept) {
  std::string text = {'\0', '\r', static_cast<char>(0xff), static_cast<char>(0x80), 'z'};
  kill_forward(text);
  EXPECT_EQ(kill_text(), text);
}

TEST_F(KillRingTest, StartMovesToTheNextSlotAndEmptiesItOnly) {
  kill_forward("first");
  kill_start();
  EXPECT_EQ(kill_index, 1);
  EXPECT_EQ(kill_text(), "");
  kill_forward("second");
  EXPECT_EQ(kill_ring[0].kill_head->text[0], 'f');  // the earlier kill stays
  kill_index = 0;
  EXPECT_EQ(kill_text(), "first");
}

// 17 kills: the index wraps from 15 to 0 and the first kill is gone, the
// other sixteen are still there.
TEST_F(KillRingTest, SeventeenKillsDropTheFirst) {
  for (int k = 1; k <= 17; ++k) {
    kill_start();
    kill_forward("kill" + std::to_string(k));
  }
  EXPECT_EQ(kill_index, 17 % KILL_SLOTS);
  std::vector<std::string> held;
  for (int i = 0; i < KILL_SLOTS; ++i) {
    kill_index = i;
    held.push_back(kill_text());
  }
  for (int k = 2; k <= 17; ++k)
    EXPECT_EQ(held[k % KILL_SLOTS], "kill" + std::to_string(k));
}

TEST_F(KillRingTest, ClearSlotEmptiesTheCurrentSlotForReuse) {
  kill_backward(pattern(600));
  kill_clear_slot();
  const KillSlot& slot = kill_ring[kill_index];
  EXPECT_EQ(slot.kill_head, nullptr);
  EXPECT_EQ(slot.kill_skip, 0);
  EXPECT_EQ(slot.kill_used, KILL_CHUNK);
  kill_forward("again");
  EXPECT_EQ(kill_text(), "again");
}

}  // namespace
