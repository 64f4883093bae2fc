// The file commands and the routines under them that connect files to
// buffers.
#pragma once

#include <sys/types.h>

#include <compare>
#include <string>
#include <string_view>

// $newscreen (newscreen, text/settings.h): find-file shows a newly found
// buffer on a screen of its own, named after the buffer.
#include "text/settings.h"

// Replaces the current buffer's text with the file (asking "Discard
// changes" for a changed buffer) and gives the buffer that file name; every
// window showing the buffer goes to its first line with no marks. Shows
// "[Read 3 lines]" (with "I/O ERROR, " or "OUT OF MEMORY, " after the bracket
// for a partial read, which also sets BF_TRUNCATED), "[New file]" for a
// missing file, "Cannot read file: <reason>" for one that exists but cannot
// be read and "NAME is not a regular file" for a FIFO, socket or device
// other than the null device (the buffer then stays empty and gets VIEW
// mode, so that it cannot overwrite the file by accident). A directory is
// refused before anything changes ("NAME is a directory"). A file this user
// cannot write gives VIEW mode too. The buffer remembers what the file
// looked like (Buffer::disk) for the changed-on-disk question of a save.
// TRUE when the file was read (also after running out of memory); FALSE for
// a new or unreadable file, an I/O error, a too long name ("File name too
// long") or a refused discard; ABORT passed up from the question.
// With lock set the file is locked first (lock_file): when the user leaves
// another editor's lock alone the buffer gets VIEW mode; when no lock can be
// taken the reason is shown again after the read. A CRYPT buffer is read
// through the cipher with its key (asked for when it has none); an aborted
// key prompt returns its status with the buffer empty, named and in VIEW
// mode.
// $readhook runs once the buffer is emptied and named, before the file is
// opened; whatever it does, the file goes into this buffer, which cannot be
// deleted while it is read.
int read_in(std::string_view file_name, bool lock);

struct Buffer;

// True when file_name names a directory: one that exists (through symbolic
// links), or any name that ends in "/", which can name nothing else. The
// file commands (and the command line) refuse such a name before anything
// changes, with directory_message shown.
bool names_directory(std::string_view file_name);
// "NAME is a directory", the name shortened to fit the message line.
std::string directory_message(std::string_view file_name);
// read_in on b, current or not.
int read_in(Buffer* b, std::string_view file_name, bool lock);
// read_in on b of a private work file (a filter's output) with the text
// taken as it stands: never deciphered, whatever b's modes, never locked.
int read_work_file(Buffer* b, std::string_view path);

// Where a file name leads: the device and inode of the file or, for a file
// that does not exist (yet), those of its directory and its last component,
// so that ./new, new and $PWD/new are one file before it is first written.
// Not known when neither exists; last is then the whole name, so that two
// such identities are equal only for the same name.
struct FileIdentity {
  bool known = false;
  dev_t dev = 0;
  ino_t ino = 0;
  std::string last;  // empty when the file itself exists
  auto operator<=>(const FileIdentity&) const = default;
};
FileIdentity file_identity(std::string_view file_name);

// The visible buffer that visits the file: the one with exactly that file
// name, else one whose file name leads to the same file (same device and
// inode; for a file that does not exist yet, the same directory and last
// component), so that a, ./a, $PWD/a and a link to a are one file. nullptr
// when none does.
Buffer* find_visiting_buffer(std::string_view file_name);

// Switches to the visible buffer that visits the file (the same name, or the
// same file under another name: same device and inode) with "[Old buffer]";
// otherwise creates a buffer named after the file's last component (made
// unique, asking "Buffer name[proposal]: " unless a command line runs),
// switches to it and returns read_in's status. "Cannot create buffer" and
// FALSE when the buffer cannot be made; ABORT when the name prompt aborts;
// "NAME is a directory" and FALSE, with no buffer made, for a directory.
// The buffer found or made is left in *found (when found is given and there
// is one), for callers that go on with it: the hooks may have made another
// buffer current.
int find_file_buffer(std::string_view file_name, bool lock, Buffer** found = nullptr);

// Inserts the file's lines before the dot line of the current buffer (one
// undo entry covers them); dot ends at the start of the line that held it,
// and the current window's marks on that line at the start of the inserted
// text (the start of the dot line when the file was empty).
// Shows "[Inserted 3 lines]" (prefixes as read_in) or "[No such file]".
// The buffer is marked changed even when the file is missing (not when it
// is a directory, which is refused: "NAME is a directory"). TRUE unless
// the file is missing or unreadable or an I/O error occurred.
int insert_file_text(std::string_view file_name);

// Writes the current buffer (its visible text when narrowed) to the file:
// mode "w" replaces, "a" appends. With $ssave and mode "w" an existing
// regular file is replaced atomically by a new file written beside it
// (".NAME.tavik-PID"), with its owner, group and mode; a symbolic link is
// saved through. Where that is impossible (directory not writable, owner
// not keepable), or with $ssave off, an existing file is overwritten in
// place, never left worse than it was: room is reserved first, the old text
// is kept in the private state directory until the new text is synced, and
// put back after a failure. Before the first such overwrite of a file by
// this buffer the user is asked "Cannot replace NAME safely: overwrite it
// in place [y/n]?" (from a command line the save fails instead); $ssave off
// is leave enough. A FIFO, socket or device other than the null device is
// refused: "NAME is not a regular file"; so is a directory: "NAME is a
// directory". Line ends are $lterm, else the
// buffer's own (CR LF, CR or LF); a last line that had no line end in the
// file gets none. Shows "[Wrote 3 lines]" and returns TRUE; any failure
// shows its reason and returns FALSE (ABORT when the question was aborted)
// with the target as it was and no file left behind. Does not touch
// BF_CHANGED. $writehook runs first; whatever it does, the text written is
// this buffer's, and the buffer cannot be deleted while it is written.
int write_out(std::string_view file_name, std::string_view mode);
// write_out of b, current or not.
int write_out(Buffer* b, std::string_view file_name, std::string_view mode);
// Writes b into a private work file the editor made itself (filter-buffer's
// input): the file is truncated and written directly, never through a safe
// save, an in-place overwrite or its question, whatever $ssave says, and
// holds the plain text, never enciphered (the file is the user's alone and
// removed once the filter ran). Line ends, $writehook and the messages are
// those of write_out. TRUE, or FALSE with the reason shown.
int write_work_file(Buffer* b, std::string_view path);
// save-file of b, current or not: refused in VIEW mode, nothing to do when
// unchanged, "No file name", the truncated / narrowed / changed-on-disk
// questions, then write_out of its own file.
int save_buffer(Buffer* b, int f, int n);

// Commands. save-file, and write-file to the buffer's own file, ask "NAME
// changed on disk since it was read; save anyway [y/n]?" when another
// program replaced or modified the file since the buffer read or wrote it
// (a deleted file is simply written again); from a command line they fail
// instead.
int read_file(int f, int n);
int insert_file(int f, int n);
int find_file(int f, int n);
int view_file(int f, int n);
int write_file(int f, int n);
int append_file(int f, int n);
int save_file(int f, int n);
int change_file_name(int f, int n);
int show_files(int f, int n);
