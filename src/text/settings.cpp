// The settings' globals with their start values, and their snapshot.
#include "text/settings.h"

// The trailing ... swallows clamp, limit and action, so the functions they name need no
// declaration here: hardtab's entry becomes int hardtab = 8.
#define TAVIK_SETTING_DEFINE_INT(global, name, start, ...) int global = start;
#define TAVIK_SETTING_DEFINE_TEXT(global, name, start, ...) std::string global = start;
TAVIK_SETTINGS(TAVIK_SETTING_DEFINE_INT, TAVIK_SETTING_DEFINE_INT, TAVIK_SETTING_DEFINE_INT,
               TAVIK_SETTING_DEFINE_TEXT)
#undef TAVIK_SETTING_DEFINE_INT
#undef TAVIK_SETTING_DEFINE_TEXT

SettingsSnapshot snapshot_settings() {
  SettingsSnapshot s;
// Text settings are copied as strings, so later changes to the globals leave the snapshot as it
// was.
#define TAVIK_SETTING_SAVE(global, ...) s.global = global;
  TAVIK_SETTINGS(TAVIK_SETTING_SAVE, TAVIK_SETTING_SAVE, TAVIK_SETTING_SAVE, TAVIK_SETTING_SAVE)
#undef TAVIK_SETTING_SAVE
  return s;
}

void restore_settings(const SettingsSnapshot& s) {
// Plain assignment: putting undoflag back to 0, for example, frees no undo entries.
#define TAVIK_SETTING_RESTORE(global, ...) global = s.global;
  TAVIK_SETTINGS(TAVIK_SETTING_RESTORE, TAVIK_SETTING_RESTORE, TAVIK_SETTING_RESTORE,
                 TAVIK_SETTING_RESTORE)
#undef TAVIK_SETTING_RESTORE
}

void reset_settings() {
// start comes from the same list entry as the definition above, so the two cannot differ.
#define TAVIK_SETTING_RESET(global, name, start, ...) global = start;
  TAVIK_SETTINGS(TAVIK_SETTING_RESET, TAVIK_SETTING_RESET, TAVIK_SETTING_RESET, TAVIK_SETTING_RESET)
#undef TAVIK_SETTING_RESET
}
