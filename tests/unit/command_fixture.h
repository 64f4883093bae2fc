// Fixture for the editing commands: the start-up state of EditorFixture plus
// helpers to load text, place dot and run commands the way the edit loop
// does (the command flags of one command pass to the next). Every setting
// goes back afterwards (EditorFixture's snapshot).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "commands/motion.h"
#include "core/editor.h"
#include "display/message.h"
#include "display/terminal.h"
#include "fixture.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/window.h"

class CommandFixture : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    hardtab = 8;
    softtab = 0;
    disphigh = FALSE;
    overlap = 2;
    paralead = " \t";
    fmtlead.clear();
    discmd = TRUE;
    this_command_flags = 0;
    last_command_flags = 0;
    goal_column = 0;
    last_message.clear();
  }

  void TearDown() override {
    this_command_flags = 0;
    last_command_flags = 0;
    EditorFixture::TearDown();
  }

  // Fills the buffer "main" and puts dot at (line, offset), the window's top
  // line on the first line.
  void load(std::initializer_list<std::string_view> lines, int line = 0, int offset = 0) {
    add_lines(main_buffer, lines);
    current_window->top_line = main_buffer->header->next();
    put_dot(line, offset);
  }

  // Frees every text line of "main"; dot and top line go to the header.
  void clear_text() {
    Line* head = main_buffer->header;
    current_window->dot_line = current_window->top_line = head;
    current_window->dot_offset = 0;
    while (head->next() != head) line_free(head->next());
  }

  static void put_dot(int line, int offset) {
    current_window->dot_line = nth_line(current_buffer, line);
    current_window->dot_offset = offset;
  }

  // Index of the dot line counted from 0; the number of lines for the header.
  static int dot_index() {
    int i = 0;
    for (const Line* l = current_buffer->header->next(); l != current_window->dot_line; l = l->next()) {
      if (l == current_buffer->header) return -1;  // dot not in the buffer
      ++i;
    }
    return i;
  }

  static int dot_offset() { return current_window->dot_offset; }

  // One command as the edit loop runs it.
  static int run(CommandHandler command, int f = FALSE, int n = 1) {
    this_command_flags = 0;
    int status = command(f, n);
    last_command_flags = this_command_flags;
    return status;
  }

  std::vector<std::string> text() const { return lines_of(main_buffer); }

  // Makes the terminal deliver the bytes of keys, then the abort key for
  // ever, so a prompt that reads too far ends instead of waiting. The
  // fixture restores the terminal afterwards.
  static void type_keys(std::string_view keys) {
    typed_keys() = std::string(keys);
    typed_position() = 0;
    term.get_char = next_typed_key;
  }

 private:
  static std::string& typed_keys() {
    static std::string keys;
    return keys;
  }
  static std::size_t& typed_position() {
    static std::size_t position = 0;
    return position;
  }
  static int next_typed_key() {
    if (typed_position() >= typed_keys().size()) return 0x07;  // CTRL-G
    return static_cast<unsigned char>(typed_keys()[typed_position()++]);
  }
};
