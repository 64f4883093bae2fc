// The file I/O layer: the only code that touches the bytes of text files.
//
// One file is open through this layer at a time (the "current file"). A read
// is file_open_read, file_get_line until it returns anything but FILE_OK,
// then file_close. A write is file_open_write (or file_open_replacement for a
// safe save), file_put_line for each line (stop at the first failure), then
// file_close (or file_commit_replacement). Every failure that says "message
// shown" has written its reason on the message line.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "text/line.h"

// Statuses of this layer (fixed values).
inline constexpr int FILE_OK = 0;
inline constexpr int FILE_NOT_FOUND = 1;  // file_open_read could not open the file
inline constexpr int FILE_EOF = 2;        // no more lines
inline constexpr int FILE_ERROR = 3;      // I/O error, message shown
inline constexpr int FILE_NO_MEMORY = 4;  // the line buffer could not be obtained or grown

// $ssave: save files through a temporary file that replaces the target.
extern int ssave;

// Size the line buffer starts at (and is cut back to after a longer line).
inline constexpr int32_t FILE_LINE_START = 128;
// Bytes moved per read(2) / write(2).
inline constexpr std::size_t FILE_CHUNK = 64 * 1024;

// ---- reading ------------------------------------------------------------------

// Opens the file for reading. FILE_OK, or FILE_NOT_FOUND with nothing shown;
// file_open_errno() then tells why (ENOENT for a missing file, EISDIR for a
// directory, EACCES ...).
int file_open_read(std::string_view name);
int file_open_errno();

// Reads the next line. A line ends at LF, at CR, or at a CR LF pair (one line
// end); the end is not stored, every other byte (NUL included) is. On
// FILE_OK length holds the line's byte count and file_line_text() the bytes
// (NUL-terminated, valid until the next file_get_line or file_close).
// FILE_EOF at the end; FILE_ERROR ("File read error: <reason>" shown);
// FILE_NO_MEMORY when the line buffer cannot grow or a line would exceed
// INT32_MAX bytes.
int file_get_line(int32_t& length);
const char* file_line_text();

// Reads every line left in the file into run, each line's bytes copied once,
// straight into the line (file_get_line without the line buffer). Stops
// with FILE_NO_MEMORY before the line that would take the lines past
// byte_limit bytes (each line end counting one) or when memory runs short,
// and otherwise with the status that ended the reading (FILE_EOF,
// FILE_ERROR). lines and bytes count what went into run.
int file_read_lines(LineRun& run, int64_t byte_limit, long& lines, int64_t& bytes);

// The line ends met by the reads since file_open_read.
struct LineEnds {
  long lf = 0;    // lone LF
  long cr = 0;    // lone CR
  long crlf = 0;  // CR LF pairs
  bool last_unterminated = false;  // the last line delivered had no line end
};
const LineEnds& file_line_ends();

// ---- writing ------------------------------------------------------------------

// The line end that file_put_line writes: $lterm when it is not empty, else
// CR LF for a crlf buffer, CR for a cr_only buffer, LF otherwise.
std::string line_end_for(bool crlf, bool cr_only);

// Opens name for writing: mode "w" replaces the file, "a" appends to it (the
// file is created when missing, through a symbolic link when name is one).
// line_end is what file_put_line writes after each line. FILE_OK, or
// FILE_ERROR with "Cannot open file for writing: <reason>" shown.
int file_open_write(std::string_view name, std::string_view mode, std::string_view line_end);

// Starts a safe save of an existing target: resolves symbolic links to the
// file they name, creates a new file beside it (O_CREAT|O_EXCL|O_NOFOLLOW,
// mode 0600, unpredictable name) and gives it the target's owner and group.
// REPLACE_OK: the new file is the current file; REPLACE_IN_PLACE: a safe save
// is not possible here (target not a regular file, directory not writable,
// owner or group cannot be kept) and nothing was left behind: the caller
// writes the target in place; REPLACE_ERROR: message shown.
enum ReplaceStatus : int { REPLACE_OK = 0, REPLACE_IN_PLACE = 1, REPLACE_ERROR = 2 };
ReplaceStatus file_open_replacement(std::string_view target, std::string_view line_end);
// Name of the temporary file of the safe save in progress ("" when none).
const std::string& replacement_name();

// Writes the bytes, then the line end unless terminate is false. FILE_OK, or
// FILE_ERROR with "Write I/O error: <reason>" shown.
int file_put_line(std::string_view text, bool terminate = true);

// Flushes and closes the current file and releases the line buffer. A safe
// save still in progress is abandoned: its new file is deleted and the
// target stays as it was. FILE_OK, or FILE_ERROR with "Error closing file:
// <reason>" (or the write error of the final flush) shown.
int file_close();

// Ends a safe save: gives the new file the target's mode, flushes it to
// disk, closes it, renames it over the target and flushes the directory.
// FILE_OK; or FILE_ERROR with the reason shown, the new file deleted and the
// target untouched.
int file_commit_replacement();

// TRUE when the file can be opened for reading; never disturbs the current
// file.
bool file_exists(std::string_view name);

// ---- fault injection ----------------------------------------------------------

// The system calls through which this layer writes and replaces files. Tests
// point entries elsewhere to make them fail; everything else uses the
// defaults (the real calls).
struct FileSystemCalls {
  ssize_t (*read)(int fd, void* data, std::size_t size);
  ssize_t (*write)(int fd, const void* data, std::size_t size);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  int (*fchmod)(int fd, mode_t mode);
  int (*rename)(const char* from, const char* to);
};
extern FileSystemCalls file_calls;
// The real calls, for restoring file_calls.
extern const FileSystemCalls real_file_calls;
