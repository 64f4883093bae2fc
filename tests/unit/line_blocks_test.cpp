// Blocks of file lines emptied before a read are used again by the lines
// that read brings, and every block still spare goes when the file closes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "files/fileio.h"
#include "text/line.h"

namespace {

std::vector<Line*> fill_blocks(std::size_t count, int byte) {
  std::vector<Line*> lines;
  for (std::size_t i = 0; i < count; ++i) {
    Line* l = file_line_alloc(100);
    if (!l) return lines;
    std::memset(l->text(), byte, 100);
    lines.push_back(l);
  }
  return lines;
}

TEST(LineBlocks, EmptiedBlocksServeTheNextReadAndGoAtClose) {
  bool saved = file_line_blocks;
  file_line_blocks = true;
  const std::size_t count = 3 * FILE_LINE_BLOCK / (sizeof(Line) + 100);
  std::vector<Line*> old_text = fill_blocks(count, 'a');
  ASSERT_EQ(old_text.size(), count);
  std::set<std::uintptr_t> old_addresses;
  for (Line* l : old_text) old_addresses.insert(reinterpret_cast<std::uintptr_t>(l));
  for (Line* l : old_text) ASSERT_TRUE(release_file_line(l));
  EXPECT_EQ(file_line_blocks_in_use(), 0u);

  // The new lines are carved from the emptied blocks, and they are lines
  // of blocks like any other: each is found again when it is released.
  std::vector<Line*> new_text = fill_blocks(count, 'b');
  ASSERT_EQ(new_text.size(), count);
  std::size_t reused = 0;
  for (Line* l : new_text) reused += old_addresses.count(reinterpret_cast<std::uintptr_t>(l));
  EXPECT_GT(reused, count / 2);
  EXPECT_GE(file_line_blocks_in_use(), 3u);
  for (Line* l : new_text) EXPECT_EQ(l->byte(99), 'b');
  for (Line* l : new_text) EXPECT_TRUE(release_file_line(l));
  EXPECT_EQ(file_line_blocks_in_use(), 0u);
  // Nothing is left over once a file has been closed (the leak checker of
  // the sanitized build would see a block kept for ever).
  EXPECT_EQ(file_close(), FILE_OK);
  file_line_blocks = saved;
}

}  // namespace
