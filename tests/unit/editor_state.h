// The editor's global state as start-up leaves it, built through the real
// buffer and screen code, without any test framework: the unit-test fixture
// and the fuzz targets share it.
//
// set_up creates the buffer "main", the invisible system buffers
// "[Buffers]", "[Screens]" and "[Undos]", and the screen "MAIN" with one
// window showing "main", on a terminal of the given size (the message line
// on the last row, so the window has rows - 2 text rows). current_buffer,
// current_window and window_list are set. $popflag is off so list commands
// show their buffer in a second window instead of drawing a pop-up.
//
// tear_down frees every screen, window and buffer and restores the settings
// set_up changed.
#pragma once

#include "core/editor.h"
#include "display/terminal.h"
#include "text/buffer.h"
#include "text/screen.h"
#include "text/window.h"

class EditorState {
 public:
  // false when a buffer or the screen could not be made.
  bool set_up(int rows = 24, int cols = 80) {
    free_all_buffers_and_screens();
    saved_term_ = term;
    saved_popflag_ = popflag;
    saved_modeflag_ = modeflag;
    saved_gflags_ = gflags;
    saved_global_modes_ = global_modes;

    term.max_row = term.last_row = rows - 1;
    term.max_cols = term.cols = cols;
    term.row_origin = 0;
    term.col_origin = 0;
    popflag = FALSE;
    modeflag = TRUE;
    global_modes = 0;
    init_case_tables();

    main_buffer = find_buffer("main", true, 0);
    if (!main_buffer) return false;
    for (const char* name : {"[Buffers]", "[Screens]", "[Undos]"})
      if (!find_buffer(name, true, BF_INVISIBLE)) return false;
    Screen* s = create_screen("MAIN", main_buffer);
    if (!s) return false;
    window_list = s->first_window;
    current_window = s->first_window;
    current_buffer = main_buffer;
    return true;
  }

  void tear_down() {
    free_all_buffers_and_screens();
    term = saved_term_;
    popflag = saved_popflag_;
    modeflag = saved_modeflag_;
    gflags = saved_gflags_;
    global_modes = saved_global_modes_;
    main_buffer = nullptr;
  }

  Buffer* main_buffer = nullptr;

 private:
  TerminalDriver saved_term_{};
  int saved_popflag_ = 0;
  int saved_modeflag_ = 0;
  int saved_gflags_ = 0;
  unsigned saved_global_modes_ = 0;
};
