// The editor's settings: one list, each setting defined once.
//
// Every setting is a plain global read by the code it steers (hardtab by the
// display and the column rules, discmd by the message line, ...). The list
// stands with the text model, the bottom layer, so that every layer may
// include it; it depends on nothing. The list
// below is the only place that names them: it declares the globals and gives
// their start values here, and the macro language builds its `$` variable
// entries from it (variables.cpp: how a value is clamped, what must happen
// after it changed), so describe-variables, completion, `&ind` and the test
// snapshot all walk the same list. Adding a setting is one line.
//
// The columns, by kind:
//   BOOL(global, $name, start, action)          an int holding TRUE or FALSE
//   INT(global, $name, start, clamp, action)     a 32-bit number
//   KEY(global, $name, start, action)            a key code, shown as its name
//   TEXT(global, $name, start, limit, action)    a string of at most limit bytes
//                                                (0: no limit)
// clamp and action name functions of variables.cpp: clamp maps a new value
// to the one stored (or refuses it), action runs after a change.
//
// Settings that are views of other state (the current line, the window
// size, the hooks, ...) are not here: they have no storage of their own and
// are listed with their get and set functions in variables.cpp.
#pragma once

#include <string>

// In $name order; start values: 1 is TRUE, 0 is FALSE, 0x015B is the
// escape key (CTRL and "[").
#define TAVIK_SETTINGS(BOOL, INT, KEY, TEXT)                                \
  BOOL(abbell, "abbell", 0, no_action)                                      \
  BOOL(abcap, "abcap", 0, no_action)                                        \
  BOOL(abquick, "abquick", 0, no_action)                                    \
  INT(acount, "acount", 256, any_number, no_action)                         \
  INT(asave, "asave", 256, any_number, no_action)                           \
  BOOL(macro_debug, "debug", 0, no_action)                                  \
  BOOL(diagflag, "diagflag", 0, no_action)                                  \
  BOOL(discmd, "discmd", 1, no_action)                                      \
  BOOL(disinp, "disinp", 1, no_action)                                      \
  BOOL(disphigh, "disphigh", 0, redraw_all_when_changed)                    \
  BOOL(dispundo, "dispundo", 0, no_action)                                  \
  INT(fillcol, "fillcol", 72, any_number, no_action)                        \
  BOOL(flicker, "flicker", 1, no_action)                                    \
  TEXT(fmtlead, "fmtlead", "", 127, no_action)                              \
  INT(gflags, "gflags", 1, any_number, no_action)                           \
  INT(hardtab, "hardtab", 8, not_negative, redraw_all)                      \
  INT(hilight, "hilight", 10, highlight_mark, no_action)                    \
  INT(hjump, "hjump", 1, scroll_step, no_action)                            \
  BOOL(hscrlbar, "hscrlbar", 1, no_action)                                  \
  BOOL(hscroll, "hscroll", 1, unshift_line)                                 \
  KEY(isterm, "isterm", 0x015B, no_action)                                  \
  TEXT(lterm, "lterm", "", 127, no_action)                                  \
  INT(mmove, "mmove", 1, mouse_move, no_action)                             \
  BOOL(modeflag, "modeflag", 1, redraw_all)                                 \
  BOOL(mouse_reporting, "mouse", 0, no_action)                              \
  BOOL(msflag, "msflag", 1, no_action)                                      \
  BOOL(newscreen, "newscreen", 0, no_action)                                \
  INT(overlap, "overlap", 2, any_number, no_action)                         \
  TEXT(palette, "palette", "", 48, apply_palette_text)                      \
  TEXT(paralead, "paralead", " \t", 127, no_action)                         \
  BOOL(popflag, "popflag", 1, no_action)                                    \
  BOOL(popwait, "popwait", 1, no_action)                                    \
  BOOL(posflag, "posflag", 0, mark_mode_lines_all)                          \
  TEXT(return_value, "rval", "0", 0, no_action)                             \
  INT(random_seed, "seed", 1, absolute_value, no_action)                    \
  INT(softtab, "softtab", 0, any_number, redraw_all)                        \
  BOOL(ssave, "ssave", 1, no_action)                                        \
  BOOL(sscroll, "sscroll", 0, no_action)                                    \
  BOOL(command_status, "status", 1, no_action)                              \
  KEY(sterm, "sterm", 0x015B, no_action)                                    \
  BOOL(timeflag, "timeflag", 0, mark_mode_lines_all)                        \
  BOOL(undoflag, "undoflag", 1, free_undo_when_changed)                     \
  BOOL(utf8, "utf8", 0, switch_text_mode)                                   \
  BOOL(vscrlbar, "vscrlbar", 1, no_action)                                  \
  TEXT(wchars, "wchars", "", 0, apply_word_chars)                           \
  BOOL(yankflag, "yankflag", 0, no_action)

// The globals.
#define TAVIK_SETTING_DECLARE_INT(global, ...) extern int global;
#define TAVIK_SETTING_DECLARE_TEXT(global, ...) extern std::string global;
TAVIK_SETTINGS(TAVIK_SETTING_DECLARE_INT, TAVIK_SETTING_DECLARE_INT, TAVIK_SETTING_DECLARE_INT,
               TAVIK_SETTING_DECLARE_TEXT)
#undef TAVIK_SETTING_DECLARE_INT
#undef TAVIK_SETTING_DECLARE_TEXT

// A copy of every setting, for code (tests above all) that must put them
// back as they were.
struct SettingsSnapshot {
#define TAVIK_SETTING_FIELD_INT(global, ...) int global;
#define TAVIK_SETTING_FIELD_TEXT(global, ...) std::string global;
  TAVIK_SETTINGS(TAVIK_SETTING_FIELD_INT, TAVIK_SETTING_FIELD_INT, TAVIK_SETTING_FIELD_INT,
                 TAVIK_SETTING_FIELD_TEXT)
#undef TAVIK_SETTING_FIELD_INT
#undef TAVIK_SETTING_FIELD_TEXT
};

SettingsSnapshot snapshot_settings();
// Stores every setting of the snapshot back, without the actions a change
// through the macro language would run.
void restore_settings(const SettingsSnapshot& snapshot);
// Every setting back to its start value, likewise.
void reset_settings();
