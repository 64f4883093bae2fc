// A scripted keyboard and a silent terminal, without any test framework:
// the unit tests (ScriptedKeys, script_keys.h) and the fuzz targets share it.
//
// KeyScript installs itself in the terminal driver's operations table:
// get_char returns the scripted values in order (bytes and key codes, as the
// driver's key queue would deliver them) and output goes to a string. When
// the script runs out, get_char returns what the ran_out function given to
// the constructor returns, on every later read. The message-line column at
// each read is kept in columns_at_read(). Beeps go through term_beep, which
// stays silent while the driver is not open. The destructor puts the
// previous operations back and drops any pushed-back key.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/input.h"
#include "display/display.h"
#include "display/terminal.h"

class KeyScript {
 public:
  // What get_char delivers once the script has run out.
  using RanOut = int (*)();

  KeyScript(std::initializer_list<int> keys, RanOut ran_out) {
    saved_ = term;
    script().assign(keys);
    position() = 0;
    reads() = 0;
    ran_out_handler() = ran_out;
    before_read() = nullptr;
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
  ~KeyScript() {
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
    before_read() = nullptr;
    clear_pushed_key();
  }
  KeyScript(const KeyScript&) = delete;
  KeyScript& operator=(const KeyScript&) = delete;

  // The raw control character typed with CTRL and c ('G' gives 7).
  static int ctrl(char c) { return c == '?' ? 127 : (c & 0x1F); }

  void add(int key) { script().push_back(key); }
  void add(std::initializer_list<int> keys) { script().insert(script().end(), keys); }
  void add(std::string_view text) {
    for (char c : text) script().push_back(static_cast<unsigned char>(c));
  }

  // Scripted values not read yet.
  std::size_t unread() const { return script().size() - position(); }
  // Drops the values not read yet: the next read is past the end.
  void end() { script().resize(position()); }
  // Called before every read with the number of reads done so far (past the
  // end of the script too); nullptr for none. Reset by the constructor.
  static void (*&before_read())(std::size_t reads) {
    static void (*hook)(std::size_t) = nullptr;
    return hook;
  }
  // term_col at each read: where the message-line writers believe the
  // cursor stands while a prompt waits.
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
  static std::size_t& reads() {
    static std::size_t count = 0;
    return count;
  }
  static RanOut& ran_out_handler() {
    static RanOut handler = nullptr;
    return handler;
  }
  static int next_key() {
    if (before_read()) before_read()(reads());
    ++reads();
    columns_at_read().push_back(term_col);
    if (position() < script().size()) return script()[position()++];
    return ran_out_handler()();
  }

  TerminalDriver saved_{};
};
