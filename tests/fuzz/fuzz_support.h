// What the fuzz targets share: a scratch directory for the files they read
// and write, the one fence that keeps what they read and write in bounds,
// the editor's state put back before each input, and the way a target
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

// Fences this process in, from now on (Linux Landlock), so that no input
// can touch the user's files, hang on a device or read one forever:
// - it creates, changes or removes files only beneath the working
//   directory and the directories the fuzzer writes to (the first corpus
//   directory on its command line, those of -artifact_prefix,
//   -exact_artifact_path and -merge_control_file, -features_dir, and with
//   -fork, -merge, -set_cover_merge, -minimize_crash, -jobs or -workers the
//   directory of temporary files, $TMPDIR or /tmp, where the fuzzer keeps
//   its work files);
// - it reads files anywhere but in /dev, /run, /sys and /proc (its own
//   entry in /proc apart, which the leak checker reads, or with those
//   flags, which run processes of the fuzzer's own, all of /proc);
// - /dev/null, /dev/urandom and the pseudo-terminals it may read and write,
//   as the fuzzer's child processes do.
// Pass LLVMFuzzerInitialize's arguments. true when the fence is up; false
// when the kernel cannot do it, after saying so on standard error.
bool fence_files(int argc, char** argv);

// Takes note of the editor's settings as the program starts with them
// (call once, before any input runs).
void remember_start_state();
// Puts every setting, the key bindings, the key-sequence map, the hooks,
// the kill ring, the keyboard macro and the macro language's variables and
// state back to how they were noted, so that each input starts from the
// same state. Every target calls it before each input.
void restore_start_state();
// Puts the state back once more and forgets it (for a test that notes the
// state for each case it runs).
void forget_start_state();

// A finding: prints "fuzz finding: " and the text on standard error and
// aborts, so that the fuzzer keeps the input that led here.
[[noreturn]] void report_finding(const std::string& text);
