// Arenas of lines emptied before a read are used again by the lines that
// read brings, and every arena still spare goes when the file closes. A
// line too long for an arena gives back the arena its start went into.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "files/fileio.h"
#include "text/line.h"

namespace {

// Lines of 100 bytes of byte, enough to fill three arenas.
void fill(LineRun& run, int byte) {
  const std::string text(100, static_cast<char>(byte));
  for (int i = 0; i < 3 * (1 << 20) / 104; ++i) ASSERT_TRUE(run.add(text));
}

std::set<std::uintptr_t> arenas_of(Line* first) {
  std::set<std::uintptr_t> arenas;
  Line* l = first;
  do {
    arenas.insert(reinterpret_cast<std::uintptr_t>(l) >> 20);
    l = l->next();
  } while (l != first);
  return arenas;
}

TEST(LineArenas, EmptiedArenasServeTheNextReadAndGoAtClose) {
  release_spare_arenas();
  LineRun old_text;
  fill(old_text, 'a');
  Line* old_first = old_text.take();
  const std::set<std::uintptr_t> old_arenas = arenas_of(old_first);
  EXPECT_GE(old_arenas.size(), 3u);
  release_run(old_first);
  EXPECT_EQ(spare_arena_count(), old_arenas.size());

  // The new lines go into the emptied arenas.
  LineRun new_text;
  fill(new_text, 'b');
  Line* new_first = new_text.take();
  std::set<std::uintptr_t> new_arenas = arenas_of(new_first);
  std::size_t reused = 0;
  for (std::uintptr_t a : new_arenas) reused += old_arenas.count(a);
  EXPECT_EQ(reused, old_arenas.size());
  EXPECT_EQ(new_first->view(), std::string(100, 'b'));
  release_run(new_first);
  // Nothing is left over once a file has been closed (the leak checker of
  // the sanitized build would see an arena kept for ever).
  EXPECT_EQ(file_close(), FILE_OK);
  EXPECT_EQ(spare_arena_count(), 0u);
}

// A file that is one long line, read in pieces as the file layer reads it:
// the line moves to room of its own once it is longer than a quarter of an
// arena, and the arena that held its start goes back at once instead of
// staying spare while the rest is read (it was a fifth more memory at the
// peak for a 10 MiB line). The lines after it go into an arena again.
TEST(LineArenas, ALongLineGivesBackTheArenaItStartedIn) {
  release_spare_arenas();
  const std::size_t piece_size = 64 * 1024;
  const std::size_t pieces = 32;  // 2 MiB
  LineRun run;
  run.expect(pieces * piece_size + 1 + 6);
  for (std::size_t i = 0; i < pieces; ++i) {
    const std::string piece(piece_size, static_cast<char>('a' + i % 26));
    ASSERT_TRUE(run.append(piece.data(), piece.size()));
    EXPECT_EQ(spare_arena_count(), 0u) << "after piece " << i;
  }
  ASSERT_TRUE(run.end_line());
  ASSERT_TRUE(run.add("after"));
  EXPECT_EQ(spare_arena_count(), 0u);
  Line* first = run.take();
  ASSERT_EQ(first->length(), static_cast<int32_t>(pieces * piece_size));
  for (std::size_t i = 0; i < pieces; ++i)
    ASSERT_EQ(first->byte(static_cast<int32_t>(i * piece_size)), 'a' + static_cast<int>(i % 26)) << i;
  EXPECT_EQ(first->next()->view(), "after");
  EXPECT_EQ(arenas_of(first).size(), 2u);  // the line's own room and one arena
  release_run(first);
  EXPECT_EQ(file_close(), FILE_OK);
  EXPECT_EQ(spare_arena_count(), 0u);
}

}  // namespace
