// What the fuzz targets share: a scratch directory for the files they read
// and write, a fence that keeps their writes beneath the working directory,
// the editor's settings put back before each input, and the way a target
// reports a finding.
#pragma once

#include <string>
#include <string_view>

// The scratch directory: an absolute path beneath the working directory,
// made at the first call, one per process. It has a blank and UTF-8 in its
// name, as real directories do.
const std::string& scratch_dir();
// Makes the scratch directory the home directory and the only directory of
// PATH, with no XDG_STATE_HOME: support files (start-up, help) are looked
// for there, and the editor's private state directory lands there too.
void home_in_scratch();
// Removes everything in the scratch directory.
void clear_scratch();
// Writes bytes as the whole content of the file, creating its directories.
void write_scratch_file(const std::string& path, std::string_view bytes);
// The whole content of the file; empty when it cannot be read.
std::string read_whole_file(const std::string& path);

// Lets this process create, change or remove files only beneath the working
// directory and the directories the fuzzer writes to (the first corpus
// directory on its command line, and those of -artifact_prefix,
// -exact_artifact_path and -merge_control_file), /dev/null and the
// pseudo-terminals, from now on (Linux Landlock). Pass
// LLVMFuzzerInitialize's arguments. true when the fence is up; false when
// the kernel cannot do it, after saying so on standard error.
bool fence_writes(int argc, char** argv);

// Takes note of the editor's settings as the program starts with them
// (call once, before any input runs).
void remember_start_state();
// Puts every setting, the key bindings, the key-sequence map, the hooks,
// the kill ring, the keyboard macro and the macro language's variables and
// state back to how they were noted, so that each input starts from the
// same state.
void restore_start_state();

// A finding: prints "fuzz finding: " and the text on standard error and
// aborts, so that the fuzzer keeps the input that led here.
[[noreturn]] void report_finding(const std::string& text);
