// Fixture for the macro language: the editing fixture with the macro state
// (user variables, the procedure being stored, skipping, the debugger's
// tracking command, the random generator) back at its start after each
// test, and helpers that evaluate an expression, run a command line or run
// a buffer of lines.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <tuple>

#include "command_fixture.h"
#include "core/edit_loop.h"
#include "core/input.h"
#include "core/prompt.h"
#include "macro/command_line.h"
#include "macro/evaluate.h"
#include "macro/procedures.h"
#include "macro/variables.h"
#include "text/buffer.h"

class MacroFixture : public CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    reset_macro_state();
    saved_hooks_ = {cmd_hook, wrap_hook, read_hook, write_hook, buf_hook, exb_hook, exit_hook};
    set_default_hooks();
  }
  void TearDown() override {
    reset_macro_state();
    std::tie(cmd_hook, wrap_hook, read_hook, write_hook, buf_hook, exb_hook, exit_hook) = saved_hooks_;
    CommandFixture::TearDown();
  }

  static void reset_macro_state() {
    reset_user_variables();
    storing_procedure = 0;
    skip_level = 0;
    track_command.clear();
    running_command_line = 0;
    command_line_rest = {};
    pause_pending = 0;
    forget_abort();
  }

 public:
  // The value of an expression: its tokens are the command line, and the
  // first one is evaluated. "<no value>" when it has none, "<abort>" when
  // an "@" prompt in it was aborted.
  static std::string eval(std::string_view expression) {
    std::string line(expression);
    std::string_view saved = command_line_rest;
    command_line_rest = line;
    std::string value;
    int status = macro_argument(value);
    command_line_rest = saved;
    if (status == ABORT) return "<abort>";
    if (status != TRUE) return "<no value>";
    return value;
  }

  static int line(std::string_view text) { return run_command_line(text); }

  // A buffer called name holding the lines (an existing one is emptied).
  static Buffer* macro_buffer(std::string_view name, std::initializer_list<std::string_view> lines) {
    Buffer* b = find_buffer(name, true, BF_INVISIBLE);
    clear_buffer(b);
    for (std::string_view l : lines) append_line(b, l);
    return b;
  }

  // Runs the lines as the buffer "test macro".
  static int run_lines(std::initializer_list<std::string_view> lines) {
    return run_buffer(macro_buffer("test macro", lines));
  }

  static std::string var(std::string_view name) {
    return name.substr(0, 1) == "$" ? read_environment_variable(name.substr(1))
                                    : read_user_variable(name.substr(1));
  }

 private:
  std::tuple<KeyBinding, KeyBinding, KeyBinding, KeyBinding, KeyBinding, KeyBinding, KeyBinding> saved_hooks_;
};
