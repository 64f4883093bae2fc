// The file I/O layer: the only code that touches the bytes of text files.
//
// One file is open through this layer at a time (the "current file"). A read
// is file_open_read, file_get_line until it returns anything but FILE_OK,
// then file_close. A write is file_open_write (or file_open_replacement for a
// safe save, file_open_in_place for overwriting a file that cannot be
// replaced), file_put_line for each line (stop at the first failure), then
// file_close (or file_commit_replacement, file_commit_in_place). Every
// failure that says "message shown" has written its reason on the message
// line.
//
// FIFOs, sockets and devices other than the null device are never read or
// written as text: reading one could wait for ever, or never end.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "text/buffer.h"
#include "text/settings.h"
#include "text/line.h"

// Statuses of this layer (fixed values).
inline constexpr int FILE_OK = 0;
inline constexpr int FILE_NOT_FOUND = 1;  // file_open_read could not open the file
inline constexpr int FILE_EOF = 2;        // no more lines
inline constexpr int FILE_ERROR = 3;      // I/O error, message shown
inline constexpr int FILE_NO_MEMORY = 4;  // the line buffer could not be obtained or grown

// $ssave (ssave, text/settings.h): save files through a temporary file that
// replaces the target.

// Size the line buffer starts at (and is cut back to after a longer line).
inline constexpr int32_t FILE_LINE_START = 128;
// Bytes moved per read(2) / write(2).
inline constexpr std::size_t FILE_CHUNK = 64 * 1024;

// ---- reading ------------------------------------------------------------------

// file_open_errno() after refusing a FIFO, socket or device.
inline constexpr int OPEN_NOT_REGULAR = -1;

// Opens the file for reading, never waiting (a FIFO without a writer does
// not hold the editor up). FILE_OK, or FILE_NOT_FOUND with nothing shown;
// file_open_errno() then tells why (ENOENT for a missing file, EISDIR for a
// directory, OPEN_NOT_REGULAR for a FIFO, socket or device other than the
// null device, EACCES ...).
int file_open_read(std::string_view name);
int file_open_errno();

// True when name is a FIFO, a socket or a device other than the null device
// (following symbolic links): never read or written as text.
bool file_is_special(std::string_view name);

// What the file is on disk now (exists false when it is missing, cannot be
// examined or is not a regular file: only text files are compared).
FileStamp file_stamp(std::string_view name);
// The stamp of the file the last file_open_read opened, taken from the open
// file itself; after a failed open, file_stamp of the name.
const FileStamp& file_opened_stamp();
// Same file (device and inode) with the same modification time, or both
// missing.
bool same_stamp(const FileStamp& a, const FileStamp& b);

// Reads the next line. A line ends at LF, at CR, or at a CR LF pair (one line
// end); the end is not stored, every other byte (NUL included) is. On
// FILE_OK length holds the line's byte count and file_line_text() the bytes
// (NUL-terminated, valid until the next file_get_line or file_close).
// FILE_EOF at the end; FILE_ERROR ("File read error: <reason>" shown);
// FILE_NO_MEMORY when the line buffer cannot grow or a line would exceed
// INT32_MAX bytes.
int file_get_line(int32_t& length);
const char* file_line_text();

// How the lines of a file end, decided from the whole file by
// file_read_lines, so that writing the lines back with that line end gives
// the file's bytes again:
//   LINES_CRLF  every LF has a CR before it (and there is one): a line ends
//               at CR LF, and any other CR is a byte of its line;
//   LINES_CR    there is no LF at all, but a CR: a line ends at each CR;
//   LINES_LF    anything else (a file of LF ends, or of mixed ones): a line
//               ends at LF, and every CR is a byte of its line.
enum LineEndKind : int { LINES_LF = 0, LINES_CRLF = 1, LINES_CR = 2 };

// Reads every line left in the file into run, each line's bytes copied once,
// straight into the line (file_get_line without the line buffer), splitting
// them as the file's line-end kind says (file_line_ends().kind). The first
// line end met gives a first guess; should a later byte contradict it (an
// LF where every line ended at CR LF or at CR), the lines read so far are
// made over once in memory for the kind the file turns out to have. Stops
// with FILE_NO_MEMORY before the line that would take the lines past
// byte_limit bytes (each line end counting one, and while the lines end at
// CR LF each line one more, for the CR it would keep if they were made
// over) or when memory runs short, and otherwise with the status that ended
// the reading (FILE_EOF, FILE_ERROR: the line being read is kept as far as
// it was read). lines and bytes count what went into run.
int file_read_lines(LineRun& run, int64_t byte_limit, long& lines, int64_t& bytes);

// The line ends met by the reads since file_open_read: for file_get_line
// each LF, CR and CR LF that ended a line; for file_read_lines the kind it
// split the lines by, and the count of line ends of that kind.
struct LineEnds {
  long lf = 0;    // lone LF
  long cr = 0;    // lone CR
  long crlf = 0;  // CR LF pairs
  bool last_unterminated = false;  // the last line delivered had no line end
  LineEndKind kind = LINES_LF;
};
const LineEnds& file_line_ends();

// ---- writing ------------------------------------------------------------------

// The line end that file_put_line writes: $lterm when it is not empty, else
// CR LF for a crlf buffer, CR for a cr_only buffer, LF otherwise.
std::string line_end_for(bool crlf, bool cr_only);

// Opens name for writing: mode "w" replaces the file, "a" appends to it (the
// file is created when missing, through a symbolic link when name is one).
// line_end is what file_put_line writes after each line. Never waits: a
// FIFO or socket is refused ("NAME is not a regular file"). FILE_OK, or
// FILE_ERROR with "Cannot open file for writing: <reason>" shown.
int file_open_write(std::string_view name, std::string_view mode, std::string_view line_end);

// Starts a safe save of an existing target: resolves symbolic links to the
// file they name, removes temporary files of earlier saves of it whose
// process is gone, creates a new file beside it (O_CREAT|O_EXCL|O_NOFOLLOW,
// mode 0600, named by temporary_file_name) and gives it the target's owner
// and group. REPLACE_OK: the new file is the current file;
// REPLACE_IN_PLACE: a safe save is not possible here (target not a regular
// file, directory not writable, owner or group cannot be kept) and nothing
// was left behind: the caller writes the target in place; REPLACE_ERROR:
// message shown.
enum ReplaceStatus : int { REPLACE_OK = 0, REPLACE_IN_PLACE = 1, REPLACE_ERROR = 2 };
ReplaceStatus file_open_replacement(std::string_view target, std::string_view line_end);
// Name of the temporary file of the safe save in progress ("" when none).
const std::string& replacement_name();
// The temporary file a safe save of target by process pid writes first, so
// that one left behind by a killed editor tells what it is: beside the
// target, hidden, "." + the target's last component + ".tavik-" + pid,
// with "-" + n appended for n > 1. A long component is cut (at a character
// boundary) so that the name fits a directory entry.
std::string temporary_file_name(std::string_view target, long pid, int n = 1);

// Starts overwriting an existing regular file in place, for a save that
// cannot replace it. Nothing is changed until the file is safe: first
// new_size bytes are reserved for it (a full disk or a file system that
// cannot reserve fails here, the file untouched), then its old text is
// copied into the private state directory and synced (kept_copy_name());
// then writing starts at the beginning of the file without cutting it.
// FILE_OK; or FILE_ERROR with the reason and "(file unchanged)" shown.
int file_open_in_place(std::string_view target, int64_t new_size, std::string_view line_end);
// The kept copy of the in-place write in progress ("" when none). Its name
// is the file's absolute name with "%" for each "/", then "." and the
// editor's pid, then ".kept".
const std::string& kept_copy_name();
// Ends an in-place write: cuts the file to the length written, syncs it,
// then deletes the kept copy. FILE_OK; on any failure the old text is
// written back from the kept copy and FILE_ERROR is returned with the
// reason and "(file unchanged)" shown, or, when even that fails, the reason
// and "; old text kept in " and the kept copy's name (which then stays).
int file_commit_in_place();

// Writes the bytes, then the line end unless terminate is false. FILE_OK, or
// FILE_ERROR with "Write I/O error: <reason>" shown.
int file_put_line(std::string_view text, bool terminate = true);

// Flushes and closes the current file and releases the line buffer. A safe
// save still in progress is abandoned: its new file is deleted and the
// target stays as it was. An in-place write still in progress is undone:
// the old text goes back from the kept copy, and " (file unchanged)" (or
// "; old text kept in <copy>") is added to the message shown. FILE_OK, or
// FILE_ERROR with "Error closing file: <reason>" (or the write error of the
// final flush) shown.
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
  int (*fallocate)(int fd, int mode, off_t offset, off_t length);
  int (*ftruncate)(int fd, off_t length);
};
extern FileSystemCalls file_calls;
// The real calls, for restoring file_calls.
extern const FileSystemCalls real_file_calls;
