// The editor's settings, saved when a KeptSettings is made and put back when
// it goes: every setting of the settings list (text/settings.h), the
// terminal driver and its abilities, the global modes, the goal column and
// the command flags. A fixture that holds one may change any of them freely.
#pragma once

#include <cstdint>

#include "commands/motion.h"
#include "core/editor.h"
#include "display/terminal.h"
#include "text/buffer.h"
#include "text/settings.h"

class KeptSettings {
 public:
  KeptSettings() = default;
  KeptSettings(const KeptSettings&) = delete;
  KeptSettings& operator=(const KeptSettings&) = delete;
  ~KeptSettings() {
    restore_settings(settings_);
    term = term_;
    can_reverse = can_reverse_;
    can_erase_eol = can_erase_eol_;
    global_modes = global_modes_;
    goal_column = goal_column_;
    this_command_flags = this_command_flags_;
    last_command_flags = last_command_flags_;
  }

 private:
  SettingsSnapshot settings_ = snapshot_settings();
  TerminalDriver term_ = term;
  int can_reverse_ = can_reverse;
  int can_erase_eol_ = can_erase_eol;
  unsigned global_modes_ = global_modes;
  int64_t goal_column_ = goal_column;
  int this_command_flags_ = this_command_flags;
  int last_command_flags_ = last_command_flags;
};
