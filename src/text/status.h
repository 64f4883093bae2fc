// Statuses and the command flags: the contract shared by every layer.
//
// Every command and primitive returns a status. The command flags pass from
// one command to the next: the edit loop moves this_command_flags into
// last_command_flags after each command.
#pragma once

// Statuses.
inline constexpr int FALSE = 0;
inline constexpr int TRUE = 1;
inline constexpr int ABORT = 2;

// Command flags.
inline constexpr int CF_GOAL = 1;    // a vertical motion: the goal column is kept
inline constexpr int CF_KILL = 2;    // a kill: the next kill appends to it
inline constexpr int CF_SEARCH = 4;
inline constexpr int CF_YANK = 8;    // a yank: yank-pop may replace it

inline int this_command_flags = 0;
inline int last_command_flags = 0;
