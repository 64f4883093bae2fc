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
// tear_down frees every screen, window and buffer; the settings (the user of
// the state may change any of them) go back to what they were at set_up.
#pragma once

#include <optional>

#include "core/editor.h"
#include "display/terminal.h"
#include "settings_snapshot.h"
#include "text/buffer.h"
#include "text/screen.h"
#include "text/window.h"

class EditorState {
 public:
  // false when a buffer or the screen could not be made.
  bool set_up(int rows = 24, int cols = 80) {
    free_all_buffers_and_screens();
    settings_.emplace();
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
    settings_.reset();
    main_buffer = nullptr;
  }

  Buffer* main_buffer = nullptr;

 private:
  std::optional<KeptSettings> settings_;
};
