// Arenas of lines emptied before a read are used again by the lines that
// read brings, and every arena still spare goes when the file closes.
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

}  // namespace
