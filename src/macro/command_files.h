// Command files: the start-up file, files named by "@" and -e on the
// command line, and execute-file.
#pragma once

#include <string_view>

// Reads the file at path into a new buffer in VIEW mode, named after the
// file, and runs it. A run that fails keeps the buffer (the error names
// it); one that succeeds deletes it unless a window shows it. The status of
// reading ("Cannot read file: <reason>" and FALSE) or of the run.
int run_file(std::string_view path);

// A start-up file: the name (".tavikrc" when empty; ".cmd" appended when it
// has no ".") along the search path, home directory first. A missing file
// is no error: TRUE. A file found anywhere but the home directory runs only
// when it belongs to the user (or to root) and others cannot write to it,
// and never from the current directory in restricted mode; otherwise it is
// skipped with a message (TRUE). Else the status of running it.
int run_startup_file(std::string_view name);

// execute-file (also source): "File to execute: ", found along the search
// path (".cmd" appended when the name has no "." and is not found as it
// stands), run n times. "%No such file as %s" (from the keyboard) and FALSE
// when it cannot be found.
int execute_file(int f, int n);
