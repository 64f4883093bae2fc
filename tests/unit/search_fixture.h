// Fixture for the search tests: the editing fixture with the search state
// emptied before and after each test, undo on, and helpers to load a text
// given as one string (lines separated by "\n") and to place the point by
// an index into that text as the search reads it (every line end one
// character).
#pragma once

#include <unistd.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "command_fixture.h"
#include "core/input.h"
#include "display/terminal.h"
#include "script_keys.h"
#include "search/search_state.h"
#include "text/kill.h"
#include "text/position.h"
#include "text/undo.h"
#include "text_index.h"

// A terminal that is a pipe: what a test writes into it arrives through the
// driver's own key queue, as typed keys do, and a long scan's look for the
// abort key sees it waiting. Output goes nowhere; no key sequences are
// known, so an escape is a key at once.
class PipeTerminal {
 public:
  PipeTerminal() {
    if (pipe(pipe_) != 0) ADD_FAILURE() << "no pipe";
    saved_input_ = term_input_fd;
    term_input_fd = pipe_[0];
    TerminalDriver driver = term;
    silent_ = std::make_unique<ScriptedKeys>();
    term.get_char = driver.get_char;
    clear_key_sequences();
    forget_abort();
  }
  ~PipeTerminal() {
    drop_queued(0, queued_entries());
    silent_.reset();
    term_input_fd = saved_input_;
    close(pipe_[0]);
    close(pipe_[1]);
    forget_abort();
  }
  PipeTerminal(const PipeTerminal&) = delete;
  PipeTerminal& operator=(const PipeTerminal&) = delete;

  void typed(std::string_view bytes) {
    ASSERT_EQ(write(pipe_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Bytes written and not yet read.
  int waiting() const { return terminal_bytes_ready() + queued_entries(); }

 private:
  int pipe_[2] = {-1, -1};
  int saved_input_ = 0;
  std::unique_ptr<ScriptedKeys> silent_;
};

class SearchFixture : public CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    reset_search_state();
    saved_undoflag_ = undoflag;
    undoflag = TRUE;
    kill_reset();
  }
  void TearDown() override {
    forget_abort();
    reset_search_state();
    kill_reset();
    undoflag = saved_undoflag_;
    CommandFixture::TearDown();
  }

  // The lines of text ("a\nb" is two lines; "" no line at all).
  static std::vector<std::string> split(std::string_view text) {
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    lines.emplace_back();
    for (char c : text) {
      if (c == '\n')
        lines.emplace_back();
      else
        lines.back() += c;
    }
    return lines;
  }

  void load_text(std::string_view text, std::size_t point = 0) {
    for (const std::string& l : split(text)) ASSERT_EQ(append_line(main_buffer, l), TRUE);
    current_window->top_line = main_buffer->header->next();
    move_dot_to(at_index(point));
  }

  // The position of index (the header for the index just past the text).
  static Position at_index(std::size_t index) { return text_index::position_of(index); }
  static std::size_t index_of(const Position& p) { return text_index::index_of(p); }

  static std::size_t point() { return index_of(dot_position()); }

  // The whole text, lines joined by "\n".
  std::string joined() const {
    std::string s;
    bool first = true;
    for (const std::string& l : text()) {
      if (!first) s += '\n';
      s += l;
      first = false;
    }
    return s;
  }

 private:
  int saved_undoflag_ = 0;
};
