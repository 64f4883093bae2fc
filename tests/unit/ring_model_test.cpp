// A seeded model test of the line ring: random insertions, deletions, line
// breaks and joins, narrowings, widenings and file insertions, on a buffer
// that starts from a file (so its lines start in arenas) and is shown in two
// windows. After every step the ring is walked both ways and compared with a
// plain model of the text, and every dot, mark and top line is checked to
// stand on a line of the ring.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "commands/motion.h"
#include "commands/region.h"
#include "commands/window_commands.h"
#include "files/file_commands.h"
#include "fixture.h"
#include "temp_files.h"
#include "text_checks.h"
#include "text/line.h"
#include "text/line_numbers.h"
#include "text/position.h"

namespace {

using Lines = std::vector<std::string>;

class RingModelTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    dir_ = make_temp_dir("tavik-ring");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    EditorFixture::TearDown();
    std::filesystem::remove_all(dir_);
  }

  std::string file(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

// The text as one string, a line end between lines as LINE_END.
std::string flatten(const Lines& lines) {
  std::string s;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) s += LINE_END;
    s += lines[i];
  }
  return s;
}

// The lines of a flattened text (an empty text is one empty line: deleting
// text never removes the last line).
Lines unflatten(const std::string& s) {
  Lines lines;
  std::string line;
  for (char c : s) {
    if (c == LINE_END) {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  lines.push_back(line);
  return lines;
}

// The lines of the ring from first to the header, checked link by link:
// every line's next line has it as its previous one, and walking back from
// the header meets the same lines in the other order.
Lines walk_ring(const Buffer* b) {
  Lines forward;
  const Line* header = b->header;
  const Line* l = header;
  for (std::size_t steps = 0;; ++steps) {
    EXPECT_EQ(l->next()->prev(), l) << "links of line " << steps;
    l = l->next();
    if (l == header) break;
    forward.emplace_back(l->view());
    if (steps > 10000000) {
      ADD_FAILURE() << "the ring does not close";
      break;
    }
  }
  Lines backward;
  for (l = header->prev(); l != header; l = l->prev()) backward.emplace_back(l->view());
  EXPECT_EQ(Lines(backward.rbegin(), backward.rend()), forward);
  return forward;
}

void check_references(const Buffer* b) { EXPECT_EQ(window_fault(b), ""); }

// Dot at index i of the flattened visible text (at the end of the last line
// for its length).
void put_dot_at(const Buffer* b, std::size_t i) {
  Position p = start_of(b);
  for (std::size_t k = 0; k < i && !at_end(p, b); ++k) step_forward(p, b);
  move_dot_to(p);
}

std::size_t dot_index(const Buffer* b) {
  std::size_t i = 0;
  for (Position p = start_of(b); !(p == dot_position()) && !at_end(p, b); step_forward(p, b)) ++i;
  return i;
}

std::string random_text(std::mt19937& random, std::size_t max, bool line_ends) {
  std::string s;
  std::size_t n = random() % (max + 1);
  for (std::size_t i = 0; i < n; ++i) {
    unsigned r = random() % 12;
    s += line_ends && r == 0 ? LINE_END : static_cast<char>('a' + random() % 26);
  }
  return s;
}

TEST_F(RingModelTest, RandomSplicesNarrowingsWideningsAndFileInsertionsKeepTheRing) {
  undoflag = FALSE;  // the model is about the ring, not the history
  std::mt19937 random(20261224);
  auto pick = [&](std::size_t n) { return n ? static_cast<std::size_t>(random() % n) : 0; };

  // A file of lines to start from, read into main.
  Lines all;
  std::string start;
  for (int i = 0; i < 300; ++i) {
    all.push_back("start " + std::to_string(i) + random_text(random, 30, false));
    start += all.back() + "\n";
  }
  write_bytes(file("start.txt"), start);
  ASSERT_EQ(read_in(file("start.txt"), false), TRUE);
  ASSERT_EQ(split_current_window(FALSE, 0), TRUE);
  Window* other = current_window == window_list ? window_list->chain : window_list;
  Buffer* b = main_buffer;

  // The model: every line, and how many of them narrowing has cut off at
  // the top and at the bottom.
  std::size_t top = 0, bottom = 0;
  bool narrowed = false;
  int narrowings = 0, file_insertions = 0;
  auto visible = [&] { return Lines(all.begin() + static_cast<long>(top), all.end() - static_cast<long>(bottom)); };
  auto set_visible = [&](const Lines& lines) {
    Lines whole(all.begin(), all.begin() + static_cast<long>(top));
    whole.insert(whole.end(), lines.begin(), lines.end());
    whole.insert(whole.end(), all.end() - static_cast<long>(bottom), all.end());
    all = whole;
  };

  for (int step = 0; step < 2000; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    std::string text = flatten(visible());
    switch (pick(9)) {
      case 0:
      case 1: {  // insert text with line breaks somewhere
        std::size_t at = pick(text.size() + 1);
        std::string s = random_text(random, 40, true);
        put_dot_at(b, at);
        ASSERT_EQ(insert_text(s), TRUE);
        text.insert(at, s);
        set_visible(unflatten(text));
        break;
      }
      case 2: {  // delete forward within the text
        if (text.empty()) break;
        std::size_t at = pick(text.size());
        std::size_t n = 1 + pick(std::min<std::size_t>(60, text.size() - at));
        put_dot_at(b, at);
        ASSERT_EQ(delete_chars(static_cast<int32_t>(n), false), TRUE);
        text.erase(at, n);
        set_visible(unflatten(text));
        break;
      }
      case 3: {  // delete backward
        if (text.empty()) break;
        std::size_t at = 1 + pick(text.size());
        std::size_t n = 1 + pick(std::min<std::size_t>(60, at));
        if (n > at) n = at;
        put_dot_at(b, at);
        ASSERT_EQ(delete_chars(-static_cast<int32_t>(n), false), TRUE);
        text.erase(at - n, n);
        set_visible(unflatten(text));
        break;
      }
      case 4: {  // a line break, or a join
        if (text.empty()) break;
        std::size_t at = pick(text.size());
        put_dot_at(b, at);
        if (random() % 2) {
          ASSERT_EQ(split_line(), TRUE);
          text.insert(at, 1, LINE_END);
        } else {
          current_window->dot_offset = current_window->dot_line->length();
          std::size_t end = dot_index(b);
          if (current_window->dot_line->next() == b->header) break;  // the last line: no line end to join
          ASSERT_EQ(join_line(), TRUE);
          text.erase(end, 1);
        }
        set_visible(unflatten(text));
        break;
      }
      case 5: {  // insert a file of new lines before the dot line
        Lines inserted;
        std::string bytes;
        for (std::size_t i = 0, n = pick(20); i < n; ++i) {
          inserted.push_back("file " + random_text(random, 20, false));
          bytes += inserted.back() + "\n";
        }
        write_bytes(file("insert.txt"), bytes);
        Lines lines = visible();
        std::size_t at = pick(lines.size() + 1);  // the header for lines.size()
        if (at == lines.size())
          move_dot_to(end_of(b));
        else
          put_dot_at(b, flatten(Lines(lines.begin(), lines.begin() + static_cast<long>(at))).size() + (at ? 1 : 0));
        ASSERT_EQ(insert_file_text(file("insert.txt")), TRUE);
        lines.insert(lines.begin() + static_cast<long>(at), inserted.begin(), inserted.end());
        set_visible(lines);
        ++file_insertions;
        break;
      }
      case 6: {  // narrow to a region of whole lines
        Lines lines = visible();
        if (narrowed || lines.size() < 3) break;
        std::size_t first = pick(lines.size() - 1);
        std::size_t last = first + 1 + pick(lines.size() - first - 1);  // the line the region ends on
        std::string before = flatten(Lines(lines.begin(), lines.begin() + static_cast<long>(first)));
        std::string upto = flatten(Lines(lines.begin(), lines.begin() + static_cast<long>(last)));
        put_dot_at(b, before.size() + (first ? 1 : 0));
        set_mark(FALSE, 0);
        put_dot_at(b, upto.size() + 1);
        ASSERT_EQ(narrow_to_region(FALSE, 1), TRUE);
        top += first;
        bottom += lines.size() - last;
        narrowed = true;
        ++narrowings;
        for_each_window([&](Window* w) {
          if (w->shown_buffer != b) return;
          EXPECT_EQ(w->dot_line, b->header->next());
          EXPECT_EQ(w->top_line, b->header->next());
        });
        break;
      }
      case 7: {  // widen
        if (!narrowed) break;
        ASSERT_EQ(widen_from_region(FALSE, 1), TRUE);
        top = bottom = 0;
        narrowed = false;
        break;
      }
      default: {  // marks and the other window's dot somewhere
        std::size_t at = pick(text.size() + 1);
        put_dot_at(b, at);
        current_window->mark_line[pick(NMARKS)] = current_window->dot_line;
        other->dot_line = current_window->dot_line;
        other->dot_offset = current_window->dot_offset;
        other->mark_line[3] = current_window->dot_line;
        other->mark_offset[3] = current_window->dot_offset;
        break;
      }
    }
    ASSERT_EQ(walk_ring(b), visible());
    check_references(b);
    ASSERT_EQ(line_number(b, b->header), static_cast<int>(visible().size()) + 1);
    if (HasFatalFailure()) return;
  }
  if (narrowed) {
    ASSERT_EQ(widen_from_region(FALSE, 1), TRUE);
  }
  EXPECT_EQ(walk_ring(b), all);
  // Each kind of step ran often enough to mean something.
  EXPECT_GT(narrowings, 50);
  EXPECT_GT(file_insertions, 100);
}

}  // namespace
