// File locks: advisory lock files that warn two editors off the same file.
//
// The lock on a file F is the file "_xlk/<name>" in F's directory (for
// notes.txt ./_xlk/notes.txt, for /tmp/a.c /tmp/_xlk/a.c). It holds four
// lines: the process id of the holder, its user ($USER or "<unknown>"), its
// host ($HOST, else the system's host name) and the time it was taken, in
// the layout of $time. A lock file is created with O_CREAT|O_EXCL|O_NOFOLLOW,
// so two editors can never both create it. A lock whose holder has died on
// this host is removed without a question. Locks live until the editor ends
// (released after $exithook let the exit go ahead, at std::exit and on a
// fatal signal).
#pragma once

#include <string>
#include <string_view>

// Most files one process locks at a time.
inline constexpr int LOCK_TABLE_SIZE = 256;

// Takes the lock on file_name before it is read for editing.
//   TRUE  locked now or already by this process, or another editor's lock
//         overridden by the user (that lock is then left alone);
//   FALSE no lock could be taken: the reason is shown ("LOCK ERROR -- ..."
//         with the system's error text) and editing goes on unlocked; the
//         reader shows it again with show_lock_failure once its own
//         messages are done;
//   ABORT another editor holds the lock and the user declined to override
//         it ("File in use by <user>@<host> at <time>, overide? [y/n]? "):
//         the reader gives the buffer VIEW mode.
int lock_file(std::string_view file_name);

// Shows the message of the last lock_file that returned FALSE.
void show_lock_failure();

// Removes every lock this process holds, newest first, with its _xlk
// directory when no other lock is left in it. TRUE, or FALSE when a lock
// file could not be removed (each failure is shown as "could not remove
// lock file - <reason>" and kept in lock_release_failure()).
int unlock_all();
// The message of the last failed release, empty when none failed.
const std::string& lock_release_failure();

// The lock file of a file name and its directory, as described above.
std::string lock_file_path(std::string_view file_name);
std::string lock_dir_path(std::string_view file_name);

// The host name written into lock files and compared with theirs: $HOST when
// set and not empty, else the system's host name.
std::string lock_host_name();

// Number of locks held (for tests).
int locks_held();
