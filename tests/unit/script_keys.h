// A scripted keyboard and a silent terminal for tests of code that reads
// keys and writes to the message line.
//
// ScriptedKeys installs itself in the terminal driver's operations table:
// get_char returns the scripted values in order (bytes and key codes, as the
// driver's key queue would deliver them) and output goes to a string. When
// the script runs out the test fails and get_char returns CTRL-G (7) from
// then on, so a prompt still waiting for keys aborts instead of hanging.
// The message-line column at each read is kept in columns_at_read().
// Beeps go through term_beep, which stays silent while the driver is not
// open. The destructor puts the previous operations back and drops any
// pushed-back key.
//
//   ScriptedKeys keys({'a', 'b', '\r'});
//   keys.add("find-f ");
//   keys.add(ScriptedKeys::ctrl('G'));
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/input.h"
#include "display/display.h"
#include "display/terminal.h"

class ScriptedKeys {
 public:
  explicit ScriptedKeys(std::initializer_list<int> keys = {}) {
    saved_ = term;
    script().assign(keys);
    position() = 0;
    output().clear();
    columns_at_read().clear();
    term.open = term.close = term.open_keyboard = term.close_keyboard = [] { return 0; };
    term.get_char = next_key;
    term.put_char = [](int c) {
      output() += static_cast<char>(c);
      return 0;
    };
    term.flush = term.erase_to_eol = term.erase_to_eop = term.clear_desktop = [] { return 0; };
    term.move = [](int, int) { return 0; };
    term.beep = [] { return 0; };
    term.set_reverse = term.set_resolution = term.set_foreground = term.set_background =
        [](int) { return 0; };
  }
  ~ScriptedKeys() {
    term.get_char = saved_.get_char;
    term.open = saved_.open;
    term.close = saved_.close;
    term.open_keyboard = saved_.open_keyboard;
    term.close_keyboard = saved_.close_keyboard;
    term.put_char = saved_.put_char;
    term.flush = saved_.flush;
    term.move = saved_.move;
    term.erase_to_eol = saved_.erase_to_eol;
    term.erase_to_eop = saved_.erase_to_eop;
    term.clear_desktop = saved_.clear_desktop;
    term.beep = saved_.beep;
    term.set_reverse = saved_.set_reverse;
    term.set_resolution = saved_.set_resolution;
    term.set_foreground = saved_.set_foreground;
    term.set_background = saved_.set_background;
    clear_pushed_key();
  }
  ScriptedKeys(const ScriptedKeys&) = delete;
  ScriptedKeys& operator=(const ScriptedKeys&) = delete;

  // The raw control character typed with CTRL and c ('G' gives 7).
  static int ctrl(char c) { return c == '?' ? 127 : (c & 0x1F); }

  void add(int key) { script().push_back(key); }
  void add(std::initializer_list<int> keys) { script().insert(script().end(), keys); }
  void add(std::string_view text) {
    for (char c : text) script().push_back(static_cast<unsigned char>(c));
  }

  // Scripted values not read yet.
  std::size_t unread() const { return script().size() - position(); }
  // term_col at each read of a scripted key: where the message-line writers
  // believe the cursor stands while a prompt waits.
  static std::vector<int>& columns_at_read() {
    static std::vector<int> columns;
    return columns;
  }
  // Everything written to the terminal.
  static std::string& output() {
    static std::string text;
    return text;
  }

 private:
  static std::vector<int>& script() {
    static std::vector<int> keys;
    return keys;
  }
  static std::size_t& position() {
    static std::size_t at = 0;
    return at;
  }
  static int next_key() {
    columns_at_read().push_back(term_col);
    if (position() < script().size()) return script()[position()++];
    ADD_FAILURE() << "the key script ran out";
    return 7;
  }

  TerminalDriver saved_{};
};
