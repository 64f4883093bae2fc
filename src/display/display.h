// The display update: two screen images and the pass that brings the
// terminal up to date with the windows of the current screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/settings.h"
#include "text/window.h"

struct Buffer;

// Row flags.
inline constexpr int ROW_INVALID = 1;  // physical: the terminal row is unknown, send it whole
inline constexpr int ROW_CHANGED = 2;  // virtual: compare with the terminal and send
inline constexpr int ROW_SHIFTED = 4;  // virtual: the current line shifted left

inline constexpr int NO_HIGHLIGHT_LEFT = 999;
inline constexpr int NO_HIGHLIGHT_RIGHT = 0;

// Columns of a row in UTF-8 mode: one holding GLYPH_CELL shows the glyph
// of the same column; one holding WIDE_SECOND is the second column of the
// wide character before it. No other column holds these bytes: control
// characters are shown as "^@" and "^A".
inline constexpr char GLYPH_CELL = '\0';
inline constexpr char WIDE_SECOND = '\1';

// One row of a screen image.
struct VirtualRow {
  int flags = 0;
  int fg = 7, bg = 0;            // colours in effect on the terminal
  int want_fg = 7, want_bg = 0;  // colours the row should have
  int hl_left = NO_HIGHLIGHT_LEFT;  // reverse video for hl_left <= column < hl_right
  int hl_right = NO_HIGHLIGHT_RIGHT;
  std::string text;  // max_cols + 4 characters, one per column
  // For a column whose text is GLYPH_CELL: the bytes of the UTF-8
  // character shown there, with its combining marks. Unused for other
  // columns.
  std::vector<std::string> glyphs;
};

// The row as the terminal shows it: the text of its first cols columns, a
// glyph column as its UTF-8 bytes (the second column of a wide character
// adds nothing).
std::string row_image(const VirtualRow& row, int cols);

// The images: max_row + 1 rows each; the last row in use is the message line.
// Empty before start_display.
VirtualRow* virtual_row(int row);
VirtualRow* physical_row(int row);

extern int screen_garbage;  // clear and redraw the whole terminal next pass
extern int desired_fg;      // colours for clearing, the message line, pop-ups
extern int desired_bg;
extern int term_row;  // where the terminal cursor is believed to be
extern int term_col;
extern int cursor_row;  // where the cursor belongs
extern int64_t cursor_col;  // display columns are 64-bit (text/columns.h)
extern int64_t shift_left;  // left bound of a shifted current line, 0 when none
extern int vt_row;      // write position in the virtual image
extern int64_t vt_col;  // may be negative: such characters are counted, not stored
extern int64_t tab_base;  // added to vt_col for tab stops on scrolled text
extern std::string last_time;  // HH:MM last drawn on a mode line

// The display's settings (sscroll, hscroll, hjump, hilight, popwait) are
// declared by their list.

// Opens the terminal and allocates both images. TRUE; on an allocation
// failure calls request_exit(1) and returns FALSE.
int start_display();
void stop_display();
// Drops both images, as before start_display (update_display then does
// nothing). For test fixtures that start from a fresh display.
void free_display_images();
// The update pass; without force it does nothing while keys wait or a
// keyboard macro replays, and stops sending rows when a key arrives.
void update_display(bool force);
// Shows b over the screen page by page; b itself is not changed. TRUE.
int popup_buffer(Buffer* b);
void adopt_screen_geometry();
// New images for rows x cols, with max_row/last_row = rows - 1 and
// max_cols/cols = cols; every screen's saved geometry and windows are cut to
// fit, and the next update clears and redraws. Sizes below 4 x 3 are
// ignored; when the new images cannot be allocated the old ones and the old
// size stay in use and a message says so.
void resize_display(int rows, int cols);

// Writing into the virtual image. vt_put writes a byte (in UTF-8 mode a
// byte of 0x80 and above, which is no character by itself, in the escape
// form of text/characters.h); vt_put_text writes text character by
// character.
void vt_move(int row, int64_t col);
void vt_put(int c);
void vt_put_text(std::string_view text);
void vt_erase_eol();
// Moves the terminal cursor, sending nothing when it is already there.
void move_cursor(int row, int col);
// HH:MM of current_time, or empty.
std::string time_of_day();

// Draws w's mode line into the virtual image and returns that row's text
// (cols characters).
std::string mode_line_text(Window* w);
// Sends one virtual row to the terminal (only what differs from the
// physical row).
void send_row(int row);

// update-screen command.
int update_screen(int f, int n);
