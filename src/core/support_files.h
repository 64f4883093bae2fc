// The files the editor brings along: the help file, start-up and command
// files, found along a search path.
#pragma once

#include <string>
#include <string_view>

// The first readable path for name: only name itself when it contains "/",
// ":" or a backslash; otherwise $HOME/name (when use_home and HOME is set),
// name in the current directory, each directory of PATH, "/usr/local/name",
// "/usr/lib/name", the program's own directory and the share/tavik/ beside
// its bin/ (so the files of a build tree or an installation are found
// wherever it is), and name once more. Empty when none can be read.
std::string find_support_file(std::string_view name, bool use_home);

// help: shows "tavik.hlp" in VIEW mode in a second window. "[Help file is
// not online]" and FALSE when there is no help buffer and no help file.
int help(int f, int n);
