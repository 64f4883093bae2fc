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
// tear_down frees every screen, window and buffer, and the display's images
// (the display is as before start_display again). The settings set_up
// changes (the terminal's size, $popflag, $modeflag, the global modes) are
// the caller's to put back, with a KeptSettings (settings_snapshot.h) made
// before set_up and dropped after tear_down.
#pragma once

#include "core/editor.h"
#include "display/display.h"
#include "display/terminal.h"
#include "text/buffer.h"
#include "text/screen.h"
#include "text/window.h"

class EditorState {
 public:
  // false when a buffer or the screen could not be made.
  bool set_up(int rows = 24, int cols = 80) {
    free_all_buffers_and_screens();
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
    // Images of this size would not fit the terminal of the next user.
    free_display_images();
    main_buffer = nullptr;
  }

  Buffer* main_buffer = nullptr;
};
