// What the text model needs from the layers above it.
//
// The text model never prompts, reads files, runs hooks or draws. Where it
// needs one of these it calls through this table, which the upper layers
// fill in when the program starts (core/editor.cpp). Until then each entry
// does the harmless thing written beside it, so the model also runs alone.
#pragma once

#include <string>
#include <string_view>

struct Buffer;

// The part of the terminal the windows of a screen tile: its origin, the
// row of the message line and the number of columns.
struct ScreenArea {
  int row_origin = 0;
  int col_origin = 0;
  int last_row = 23;
  int cols = 80;
};

// The moments of switch_to_buffer at which the buffer hooks run.
enum class BufferHook { LEAVING, ENTERED };

struct TextServices {
  // Shows text on the message line, as it stands (no format directives).
  // Alone: nothing.
  void (*show)(std::string_view text);
  // The same even while messages are switched off. Alone: nothing.
  void (*show_forced)(std::string_view text);
  // Rings the terminal bell. Alone: nothing.
  void (*beep)();
  // Asks a yes/no question: TRUE, FALSE or ABORT. Alone: FALSE.
  int (*ask_yes_no)(std::string_view question);
  // Reads the file of a buffer named on the command line into it, the
  // first time it is entered (b is current). Alone: nothing.
  void (*read_buffer_file)(Buffer* b);
  // Runs the hook of that moment of switching buffers. Alone: nothing.
  void (*run_buffer_hook)(BufferHook moment);
  // The buffer is about to be freed: key bindings and hooks that run it as
  // a macro are taken away. Alone: nothing.
  void (*buffer_going)(Buffer* b);
  // Printable name of a character as a key (list-undos). Alone: the
  // character itself.
  std::string (*char_name)(int c);
  // The terminal area new screens take. Alone: 24 rows of 80 columns.
  ScreenArea (*screen_area)();
};

extern TextServices text_services;

// Short forms for the model's own messages.
inline void report(std::string_view text) { text_services.show(text); }
inline void report_forced(std::string_view text) { text_services.show_forced(text); }

// The read-only guard: beep, "[Key illegal in VIEW mode]", FALSE.
int refuse_in_view_mode();
