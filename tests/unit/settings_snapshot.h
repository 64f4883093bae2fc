// The editor's settings, saved when a snapshot is made and put back when it
// goes: the settings the macro variables name, the terminal driver and its
// abilities, and the command flags. A fixture that holds one may change any
// of them freely. (Until the settings are one list, each is named here.)
#pragma once

#include <string>

#include "commands/motion.h"
#include "core/editor.h"
#include "display/display.h"
#include "display/terminal.h"
#include "files/file_commands.h"
#include "files/fileio.h"
#include "text/buffer.h"
#include "text/characters.h"

class SettingsSnapshot {
 public:
  SettingsSnapshot() = default;
  SettingsSnapshot(const SettingsSnapshot&) = delete;
  SettingsSnapshot& operator=(const SettingsSnapshot&) = delete;
  ~SettingsSnapshot() {
    term = term_;
    can_reverse = can_reverse_;
    can_erase_eol = can_erase_eol_;
    gflags = gflags_;
    global_modes = global_modes_;
    hardtab = hardtab_;
    softtab = softtab_;
    fillcol = fillcol_;
    undoflag = undoflag_;
    modeflag = modeflag_;
    popflag = popflag_;
    dispundo = dispundo_;
    yankflag = yankflag_;
    timeflag = timeflag_;
    posflag = posflag_;
    discmd = discmd_;
    disinp = disinp_;
    disphigh = disphigh_;
    utf8 = utf8_;
    lterm = lterm_;
    paralead = paralead_;
    fmtlead = fmtlead_;
    overlap = overlap_;
    sscroll = sscroll_;
    hscroll = hscroll_;
    hjump = hjump_;
    hilight = hilight_;
    popwait = popwait_;
    ssave = ssave_;
    newscreen = newscreen_;
    goal_column = goal_column_;
    this_command_flags = this_command_flags_;
    last_command_flags = last_command_flags_;
  }

 private:
  TerminalDriver term_ = term;
  int can_reverse_ = can_reverse;
  int can_erase_eol_ = can_erase_eol;
  int gflags_ = gflags;
  unsigned global_modes_ = global_modes;
  int hardtab_ = hardtab;
  int softtab_ = softtab;
  int fillcol_ = fillcol;
  int undoflag_ = undoflag;
  int modeflag_ = modeflag;
  int popflag_ = popflag;
  int dispundo_ = dispundo;
  int yankflag_ = yankflag;
  int timeflag_ = timeflag;
  int posflag_ = posflag;
  int discmd_ = discmd;
  int disinp_ = disinp;
  int disphigh_ = disphigh;
  int utf8_ = utf8;
  std::string lterm_ = lterm;
  std::string paralead_ = paralead;
  std::string fmtlead_ = fmtlead;
  int overlap_ = overlap;
  int sscroll_ = sscroll;
  int hscroll_ = hscroll;
  int hjump_ = hjump;
  int hilight_ = hilight;
  int popwait_ = popwait;
  int ssave_ = ssave;
  int newscreen_ = newscreen;
  int64_t goal_column_ = goal_column;
  int this_command_flags_ = this_command_flags;
  int last_command_flags_ = last_command_flags;
};
