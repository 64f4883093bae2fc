// The file commands: reading files into buffers, inserting, finding and
// viewing files, writing, appending and saving buffers, renaming a buffer's
// file and listing a directory.
#include "files/file_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <string>

#include "commands/screen_commands.h"
#include "commands/window_commands.h"
#include "core/edit_loop.h"
#include "core/editor.h"
#include "core/prompt.h"
#include "display/display.h"
#include "display/message.h"
#include "display/terminal.h"
#include "files/crypt.h"
#include "files/directory.h"
#include "files/fileio.h"
#include "files/lock.h"
#include "files/names.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/screen.h"
#include "text/undo.h"
#include "text/window.h"


namespace {

// Nothing typed is taken while a file is read or written.
void close_keyboard() {
  if (term.close_keyboard) term.close_keyboard();
}
void open_keyboard() {
  if (term.open_keyboard) term.open_keyboard();
}

bool name_too_long(std::string_view name) {
  if (name.size() <= FILE_NAME_MAX) return false;
  message("File name too long");
  return true;
}

// What reading the open file's lines into a run came to: the status that
// stopped it (FILE_EOF, FILE_ERROR, FILE_NO_MEMORY), the lines and the bytes
// (each line end counting one).
struct ReadResult {
  int status = FILE_EOF;
  long lines = 0;
  int64_t bytes = 0;
};
ReadResult read_lines(LineRun& run, int64_t byte_limit) {
  ReadResult r;
  r.status = file_read_lines(run, byte_limit, r.lines, r.bytes);
  return r;
}

// "[Read 3 lines]", "[I/O ERROR, Read 1 line]", "[OUT OF MEMORY, Inserted 0 line]".
std::string count_message(int status, std::string_view verb, long lines) {
  std::string text = "[";
  if (status == FILE_ERROR) text += "I/O ERROR, ";
  if (status == FILE_NO_MEMORY) text += "OUT OF MEMORY, ";
  text += verb;
  text += ' ';
  text += std::to_string(lines);
  text += lines > 1 ? " lines]" : " line]";
  return text;
}

// Why a file that exists could not be opened; "[New file]"-style messages
// are only for files that are really missing.
bool file_missing() { return file_open_errno() == ENOENT || file_open_errno() == ENOTDIR; }

// Columns a text of ASCII takes on the message line (a control character
// shows as two).
int text_columns_of(std::string_view text) {
  int width = 0;
  for (unsigned char c : text) width += c < 0x20 || c == 0x7F ? 2 : 1;
  return width;
}

// before + name + after as a question for ask_yes_no, the name shortened
// so that the whole question and its " [y/n]? " fit the message line.
std::string question_about(std::string_view before, std::string_view name, std::string_view after) {
  std::string text(before);
  text += fit_to_message_line(name, text_columns_of(before) + text_columns_of(after) + text_columns_of(" [y/n]? "));
  text += after;
  return text;
}

// "NAME is not a regular file", the name shortened to fit.
void show_not_regular(std::string_view name) {
  constexpr std::string_view TEXT = " is not a regular file";
  message("%s%s", fit_to_message_line(name, text_columns_of(TEXT)).c_str(), std::string(TEXT).c_str());
}

// Shows why file_name is refused when it names a directory.
bool refuse_directory(std::string_view file_name) {
  if (!names_directory(file_name)) return false;
  message("%s", directory_message(file_name).c_str());
  return true;
}

void show_cannot_read(const std::string& file_name) {
  if (file_open_errno() == OPEN_NOT_REGULAR)
    show_not_regular(file_name);
  else
    message("Cannot read file: %s", std::strerror(file_open_errno()));
}

// Every window showing b goes to its first line, with no marks.
void reset_windows_on(Buffer* b) {
  Line* first = b->header->next();
  for_each_window([&](Window* w) {
    if (w->shown_buffer != b) return;
    w->top_line = w->dot_line = first;
    w->dot_offset = 0;
    w->mark_line.fill(nullptr);
    w->mark_offset.fill(0);
    w->redisplay |= WF_HARD | WF_MODE;
  });
  b->dot_line = first;
  b->dot_offset = 0;
}

// Puts dot's line in the middle of the current window.
void centre_dot_line() {
  Window* w = current_window;
  const Buffer* b = w->shown_buffer;
  Line* line = w->dot_line;
  for (int i = 0; i < w->rows / 2 && line->prev() != b->header && line != b->header->next(); ++i)
    line = line->prev();
  w->top_line = line;
  w->redisplay |= WF_HARD | WF_MODE;
}

// The name for a new buffer visiting file_name, in name. TRUE; ABORT when
// the user aborted the question, FALSE when the answer was too long.
int new_buffer_name(std::string_view file_name, std::string& name) {
  name = make_buffer_name(file_name);
  while (find_buffer(name, false, 0)) {
    make_unique_name(name);
    if (running_command_line) continue;
    std::string reply;
    int status = read_bounded_reply("Buffer name[" + name + "]: ", reply, BUFFER_NAME_MAX - 1,
                                    "Buffer name too long");
    if (status == ABORT) return ABORT;
    if (reply_refused(status, reply)) return FALSE;
    if (reply.empty()) {
      name = make_buffer_name(file_name);
      make_unique_name(name);
    } else {
      name = reply;
    }
  }
  return TRUE;
}

}  // namespace

bool names_directory(std::string_view file_name) {
  if (!file_name.empty() && file_name.back() == '/') return true;
  struct stat st{};
  return ::stat(std::string(file_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string directory_message(std::string_view file_name) {
  constexpr std::string_view TEXT = " is a directory";
  return fit_to_message_line(file_name, text_columns_of(TEXT)) + std::string(TEXT);
}

FileIdentity file_identity(std::string_view file_name) {
  const std::string name(file_name);
  FileIdentity id;
  struct stat st{};
  if (::stat(name.c_str(), &st) == 0) {
    id.known = true;
  } else {
    std::size_t slash = name.rfind('/');
    std::string dir = slash == std::string::npos ? "." : name.substr(0, slash + 1);
    std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    id.known = !last.empty() && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    id.last = id.known ? last : name;
  }
  if (id.known) {
    id.dev = st.st_dev;
    id.ino = st.st_ino;
  }
  return id;
}

Buffer* find_visiting_buffer(std::string_view file_name) {
  const std::string name(file_name);
  for (Buffer* b = buffer_list; b; b = b->chain)
    if (!(b->buffer_flags & BF_INVISIBLE) && b->file_name == name) return b;
  const FileIdentity target = file_identity(name);
  if (!target.known) return nullptr;
  for (Buffer* b = buffer_list; b; b = b->chain) {
    if ((b->buffer_flags & BF_INVISIBLE) || b->file_name.empty()) continue;
    if (file_identity(b->file_name) == target) return b;
  }
  return nullptr;
}

namespace {

bool is_regular_file(std::string_view name) {
  struct stat st{};
  return ::stat(std::string(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Only text files, or files still to be made, take a lock: a device, FIFO
// or directory is never edited (and /dev is no place for lock files).
bool lockable(std::string_view name) {
  struct stat st{};
  return ::stat(std::string(name).c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

// Bytes the buffer's text takes in its file: every line and its line end,
// but the last line's when open_last is that line.
int64_t file_size_of(const Buffer* b, const Line* open_last, std::size_t line_end) {
  int64_t size = 0;
  for (const Line* l = b->header->next(); l != b->header; l = l->next())
    size += l->length() + (l == open_last ? 0 : static_cast<int64_t>(line_end));
  return size;
}

// Asks before the first in-place overwrite of a file by this buffer: a
// save that cannot replace the file cannot be made atomic. From a command
// line there is nobody to ask, and the save fails. TRUE to go on; otherwise
// the status to return, with the message shown.
int allow_in_place(Buffer* b, std::string_view file_name) {
  if (b->in_place_allowed == file_name) return TRUE;
  std::string name(file_name);
  if (running_command_line) {
    constexpr std::string_view BEFORE = "Cannot replace ";
    constexpr std::string_view AFTER = " safely (not overwritten in place from a macro)";
    std::string shown = fit_to_message_line(name, text_columns_of(BEFORE) + text_columns_of(AFTER));
    message("%s%s%s", std::string(BEFORE).c_str(), shown.c_str(), std::string(AFTER).c_str());
    return FALSE;
  }
  int answer = ask_yes_no(question_about("Cannot replace ", name, " safely: overwrite it in place"));
  if (answer != TRUE) {
    message("[Aborted]");
    return answer;
  }
  b->in_place_allowed = name;
  return TRUE;
}

// True when the buffer knows what its file looked like.
bool disk_known(const Buffer* b) { return !b->disk.file_name.empty() && b->disk.file_name == b->file_name; }

// True when the buffer's file is as the buffer last read or wrote it.
bool disk_as_known(const Buffer* b) { return disk_known(b) && same_stamp(b->disk, file_stamp(b->file_name)); }

// Asks before a save overwrites what another program wrote: the file is no
// longer the one the buffer read (another file, or a new modification
// time). A file deleted since is simply written again. From a command line
// the save fails instead. TRUE to go on; otherwise the status to return.
int allow_changed_on_disk(Buffer* b) {
  if (!disk_known(b)) return TRUE;
  FileStamp now = file_stamp(b->file_name);
  if (!now.exists || same_stamp(b->disk, now)) return TRUE;
  if (running_command_line) {
    constexpr std::string_view TEXT = " changed on disk since it was read (not saved from a macro)";
    message("%s%s", fit_to_message_line(b->file_name, text_columns_of(TEXT)).c_str(), std::string(TEXT).c_str());
    return FALSE;
  }
  int answer = ask_yes_no(question_about("", b->file_name, " changed on disk since it was read; save anyway"));
  if (answer != TRUE) {
    message("[Aborted]");
    return answer;
  }
  return TRUE;
}

// After writing b's own file: the stamp is what the save left on disk.
void note_written(Buffer* b) { b->disk = file_stamp(b->file_name); }

// The file-name prompt of the file commands: read_name with completion and
// the current buffer's file name as default. A name longer than a file name
// may be is refused ("File name too long"), never cut. nullopt for an
// aborted, refused or empty answer.
std::optional<std::string> ask_file_name(std::string_view prompt) {
  std::string default_name = current_buffer ? current_buffer->file_name : std::string();
  std::optional<std::string> answer =
      read_name(prompt, default_name, NAME_FILE, static_cast<int>(FILE_NAME_MAX));
  if (!answer || answer->empty()) return std::nullopt;
  return answer;
}

// After a write: a narrowed buffer still differs from its file (the file has
// only the visible part), so it stays changed.
void mark_written(Buffer* b) {
  if (!(b->buffer_flags & BF_NARROWED)) b->buffer_flags &= ~BF_CHANGED;
  mark_mode_lines();
}

// How a file's text is taken: through the buffer's cipher (its own files),
// or as it stands (the private work files of a filter, which hold the plain
// text).
enum class Cipher { BUFFER_KEY, PLAIN };

// Sets the cipher up for b's text: TRUE, or the status of the key prompt.
int prepare_cipher(Buffer* b, Cipher cipher) {
  if (cipher == Cipher::BUFFER_KEY) return reset_crypt_key(b);
  crypt_active = false;
  return TRUE;
}

}  // namespace

// ---- routines -------------------------------------------------------------------

// Each routine below works on its own copy of the file name: the caller's
// text may be the very buffer's file_name (switch_to_buffer passes it, and
// save-file), which these routines reassign and the hooks they run may
// change.
//
// The hooks these routines run ($readhook, $writehook) may run any command:
// switch buffers, close windows, delete buffers. So each routine works on
// the buffer it was given, never on whatever is current once the hook is
// done, holds that buffer (BufferHold) so that it cannot be deleted under
// it, and takes no line or window from before the hook.

namespace {

int read_file_into(Buffer* b, std::string_view file_name_view, bool lock, Cipher cipher) {
  if (name_too_long(file_name_view) || refuse_directory(file_name_view)) return FALSE;
  const std::string file_name(file_name_view);
  BufferHold hold(b);
  int locked = lock && lockable(file_name) ? lock_file(file_name) : TRUE;
  int status = clear_buffer(b);
  if (status != TRUE) return status;
  b->buffer_flags &= ~(BF_INVISIBLE | BF_CHANGED | BF_TRUNCATED);
  b->file_name = file_name;
  b->crlf = b->cr_only = b->unended_last = false;
  run_binding(read_hook, FALSE, 1);
  status = prepare_cipher(b, cipher);
  if (status != TRUE) {
    // Without the key the text is not here: saving would destroy the file.
    b->modes |= MD_VIEW;
    mark_mode_lines();
    return status;
  }

  close_keyboard();
  bool opened = file_open_read(file_name) == FILE_OK;
  b->disk = file_opened_stamp();
  ReadResult r;
  if (!opened) {
    if (file_missing()) {
      message("[New file]");
    } else {
      show_cannot_read(b->file_name);
      b->modes |= MD_VIEW;  // its text is not here: saving it would destroy the file
      mark_mode_lines();
    }
  } else {
    message("[Reading file]");
    LineRun run;
    r = read_lines(run, INT64_MAX);
    run.insert_before(b->header);
    const LineEnds ends = file_line_ends();
    file_close();
    // The lines were split by the line end the bytes read so far have: a
    // truncated buffer keeps it too, so that what was read is written back
    // as it was.
    b->crlf = ends.kind == LINES_CRLF;
    b->cr_only = ends.kind == LINES_CR;
    if (r.status == FILE_EOF)
      b->unended_last = ends.last_unterminated;
    else
      b->buffer_flags |= BF_TRUNCATED;
    if (r.status != FILE_ERROR && ::access(b->file_name.c_str(), W_OK) != 0) b->modes |= MD_VIEW;
    message("%s", count_message(r.status, "Read", r.lines).c_str());
    update_display(false);
  }
  open_keyboard();
  reset_windows_on(b);
  if (locked == ABORT) {  // the user left another editor's lock alone
    b->modes |= MD_VIEW;
    mark_mode_lines();
  } else if (locked == FALSE && opened && !(b->modes & MD_VIEW)) {
    show_lock_failure();  // the count message hid it; it matters while editing
  }
  return opened && r.status != FILE_ERROR ? TRUE : FALSE;
}

}  // namespace

int read_in(std::string_view file_name, bool lock) { return read_in(current_buffer, file_name, lock); }

int read_in(Buffer* b, std::string_view file_name, bool lock) {
  return read_file_into(b, file_name, lock, Cipher::BUFFER_KEY);
}

int read_work_file(Buffer* b, std::string_view path) { return read_file_into(b, path, false, Cipher::PLAIN); }

int find_file_buffer(std::string_view file_name_view, bool lock, Buffer** found) {
  if (name_too_long(file_name_view) || refuse_directory(file_name_view)) return FALSE;
  const std::string file_name(file_name_view);
  if (Buffer* old = find_visiting_buffer(file_name)) {
    if (found) *found = old;
    switch_to_buffer(old);
    centre_dot_line();
    message("[Old buffer]");
    return TRUE;
  }
  std::string name;
  int status = new_buffer_name(file_name, name);
  if (status != TRUE) return status;
  Buffer* b = find_buffer(name, true, 0);
  if (!b) {
    message("Cannot create buffer");
    return FALSE;
  }
  if (found) *found = b;
  BufferHold hold(b);
  if (newscreen) {
    Screen* s = find_screen_by_name(b->buffer_name);
    if (!s) s = create_screen(b->buffer_name, b);
    if (s) select_screen(s, false);
  }
  switch_to_buffer(b);
  // The file goes into the new buffer even when the buffer hook went
  // elsewhere.
  return read_in(b, file_name, lock);
}

int insert_file_text(std::string_view file_name_view) {
  if (name_too_long(file_name_view) || refuse_directory(file_name_view)) return FALSE;
  const std::string file_name(file_name_view);
  Buffer* b = current_buffer;
  Window* w = current_window;
  b->buffer_flags |= BF_CHANGED;
  b->buffer_flags &= ~BF_INVISIBLE;
  if (file_open_read(file_name) != FILE_OK) {
    if (file_missing())
      message("[No such file]");
    else
      show_cannot_read(file_name);
    return FALSE;
  }
  message("[Inserting file]");
  if (int status = reset_crypt_key(b); status != TRUE) {
    file_close();
    return status;
  }

  // The lines go in front of the dot line, as if their text (each line end a
  // carriage return) were inserted at its start; one undo entry, recorded
  // at the first new line, covers them all.
  Line* at = w->dot_line;
  LineRun run;
  ReadResult r = read_lines(run, INT_MAX);
  file_close();
  Line* first = run.count() > 0 ? run.first() : at;  // the first inserted line, or the dot line
  run.insert_before(at);
  // Marks of this window on the dot line end at the start of the inserted
  // text, so that mark and dot enclose it.
  for (std::size_t i = 0; i < NMARKS; ++i) {
    if (w->mark_line[i] != at) continue;
    w->mark_line[i] = first;
    w->mark_offset[i] = 0;
  }
  if (first != at) {
    // A window whose top line the text went in front of shows it from its
    // start, as text typed at the start of that line would be: in an empty
    // buffer the top line is the header, below everything inserted.
    for_each_window([&](Window* other) {
      if (other->shown_buffer == b && other->top_line == at) other->top_line = first;
    });
    w->dot_line = first;
    w->dot_offset = 0;
    record_undo(UNDO_ISTR, static_cast<int>(r.bytes), 0);
    mark_buffer_changed(WF_HARD);
  }
  message("%s", count_message(r.status, "Inserted", r.lines).c_str());
  if (r.status == FILE_ERROR || r.status == FILE_NO_MEMORY) b->buffer_flags |= BF_TRUNCATED;
  w->redisplay |= WF_HARD | WF_MODE;
  w->dot_line = at;
  w->dot_offset = 0;
  save_window_into_buffer(w, b);
  return r.status == FILE_ERROR ? FALSE : TRUE;
}

namespace {

// How write_buffer opens the file: a save ("w": safe save or in-place
// overwrite), an append ("a"), or a private work file the editor made
// itself (write_work_file: truncated and written directly).
enum class WriteMode { SAVE, APPEND, WORK_FILE };

// Writes b, the buffer asked for, whatever the hook made current.
int write_buffer(Buffer* b, std::string_view file_name_view, WriteMode mode) {
  if (name_too_long(file_name_view)) return FALSE;
  const std::string file_name(file_name_view);
  BufferHold hold(b);
  run_binding(write_hook, FALSE, 1);
  if (file_is_special(file_name)) {
    show_not_regular(file_name);
    return FALSE;
  }
  if (refuse_directory(file_name)) return FALSE;
  // A work file holds the plain text: it is the filter's input, and the
  // editor's own private file.
  if (int status = prepare_cipher(b, mode == WriteMode::WORK_FILE ? Cipher::PLAIN : Cipher::BUFFER_KEY);
      status != TRUE)
    return status;
  std::string line_end = line_end_for(b->crlf, b->cr_only);
  // The last line goes out without a line end when the file had none there
  // (unless narrowing hides the file's real last line).
  Line* open_last = b->unended_last && !b->narrow_bottom ? b->header->prev() : nullptr;

  // A safe save replaces the file by a new one. Where that cannot be done
  // (or $ssave is off) an existing file is overwritten in place, in a way
  // that never leaves it worse than it was; that needs the user's leave
  // the first time, unless $ssave off gave it already.
  bool safe = false;
  bool in_place = false;
  if (mode == WriteMode::SAVE) {
    ReplaceStatus r = ssave ? file_open_replacement(file_name, line_end) : REPLACE_IN_PLACE;
    if (r == REPLACE_ERROR) return FALSE;
    safe = r == REPLACE_OK;
    in_place = !safe && is_regular_file(file_name);
    if (in_place && ssave) {
      int answer = allow_in_place(b, file_name);
      if (answer != TRUE) return answer;
    }
  }
  close_keyboard();
  int opened = in_place ? file_open_in_place(file_name, file_size_of(b, open_last, line_end.size()), line_end)
               : safe   ? FILE_OK
                        : file_open_write(file_name, mode == WriteMode::APPEND ? "a" : "w", line_end);
  if (opened != FILE_OK) {
    open_keyboard();
    return FALSE;
  }

  if (in_place)
    message("[Writing in place; old text kept in %s]", kept_copy_name().c_str());
  else
    message("[Writing...]");
  long count = 0;
  int status = FILE_OK;
  for (Line* l = b->header->next(); l != b->header; l = l->next()) {
    status = file_put_line(l->view(), l != open_last);
    if (status != FILE_OK) break;
    ++count;
  }
  if (status == FILE_OK)
    status = safe ? file_commit_replacement() : in_place ? file_commit_in_place() : file_close();
  else
    file_close();  // a safe save is abandoned, an in-place write undone
  open_keyboard();
  if (status != FILE_OK) return FALSE;
  message("%s", count_message(FILE_EOF, "Wrote", count).c_str());
  return TRUE;
}

}  // namespace

int write_out(std::string_view file_name, std::string_view mode) {
  return write_out(current_buffer, file_name, mode);
}

int write_out(Buffer* b, std::string_view file_name, std::string_view mode) {
  return write_buffer(b, file_name, mode == "a" ? WriteMode::APPEND : WriteMode::SAVE);
}

int write_work_file(Buffer* b, std::string_view path) { return write_buffer(b, path, WriteMode::WORK_FILE); }

int save_buffer(Buffer* b, int, int) {
  BufferHold hold(b);
  if (b->modes & MD_VIEW) return refuse_in_view_mode();
  if (!(b->buffer_flags & BF_CHANGED)) return TRUE;
  if (b->file_name.empty()) {
    message("No file name");
    return FALSE;
  }
  if (restricted_mode && !restricted_write_allowed(b->file_name)) return refuse_restricted();
  for (auto [flag, question] : {std::pair{BF_TRUNCATED, "Truncated file..write it out"},
                                std::pair{BF_NARROWED, "Narrowed Buffer..write it out"}}) {
    if ((b->buffer_flags & flag) && ask_yes_no(question) != TRUE) {
      message("[Aborted]");
      return FALSE;
    }
  }
  bool as_known = disk_as_known(b);
  int answer = allow_changed_on_disk(b);
  if (answer != TRUE) return answer;
  int status = write_out(b, b->file_name, "w");
  // A save that failed may still have touched the file (an in-place write
  // put back): what is on disk is again of this buffer's making, unless
  // another program's change is still there to be asked about.
  if (status == TRUE || as_known) note_written(b);
  if (status == TRUE) mark_written(b);
  return status;
}

// ---- commands -------------------------------------------------------------------

int read_file(int, int) {
  if (restricted_mode) return refuse_restricted();
  std::optional<std::string> name = ask_file_name("Read file");
  if (!name) return FALSE;
  return read_in(*name, true);
}

int insert_file(int, int) {
  if (restricted_mode) return refuse_restricted();
  if (in_view_mode()) return refuse_in_view_mode();
  std::optional<std::string> name = ask_file_name("Insert file");
  if (!name) return FALSE;
  Line* before = current_window->dot_line->prev();
  int status = insert_file_text(*name);
  if (yankflag) {
    current_window->dot_line = before->next();
    current_window->dot_offset = 0;
    current_window->redisplay |= WF_MOVE;
  }
  return status;
}

int find_file(int, int) {
  if (restricted_mode) return refuse_restricted();
  std::optional<std::string> name = ask_file_name("Find file");
  if (!name) return FALSE;
  return find_file_buffer(*name, true);
}

int view_file(int, int) {
  if (restricted_mode) return refuse_restricted();
  std::optional<std::string> name = ask_file_name("View file");
  if (!name) return FALSE;
  Buffer* b = nullptr;
  int status = find_file_buffer(*name, false, &b);
  if (status == TRUE) {
    b->modes |= MD_VIEW;
    mark_mode_lines();
  }
  return status;
}

int write_file(int, int) {
  if (restricted_mode) return refuse_restricted();
  std::optional<std::string> name = ask_file_name("Write file");
  if (!name) return FALSE;
  Buffer* b = current_buffer;
  BufferHold hold(b);
  bool own_file = *name == b->file_name;
  bool as_known = own_file && disk_as_known(b);
  if (own_file) {
    int answer = allow_changed_on_disk(b);
    if (answer != TRUE) return answer;
  }
  int status = write_out(b, *name, "w");
  if (status == TRUE) b->file_name = *name;
  if (status == TRUE || as_known) note_written(b);
  if (status == TRUE) mark_written(b);
  return status;
}

int append_file(int, int) {
  if (restricted_mode) return refuse_restricted();
  std::optional<std::string> name = ask_file_name("Append file");
  if (!name) return FALSE;
  Buffer* b = current_buffer;
  BufferHold hold(b);
  bool own_file = *name == b->file_name && disk_as_known(b);
  int status = write_out(b, *name, "a");
  if (status == TRUE) mark_written(b);
  // Appending to its own file is a change of the buffer's making.
  if (own_file) note_written(b);
  return status;
}

int save_file(int f, int n) { return save_buffer(current_buffer, f, n); }

int change_file_name(int, int) {
  if (restricted_mode) return refuse_restricted();
  std::string reply;
  int status = read_bounded_reply("Name: ", reply, FILE_NAME_MAX, "File name too long");
  if (status == ABORT) return ABORT;
  if (reply_refused(status, reply)) return FALSE;
  current_buffer->file_name = status == TRUE ? reply : std::string();
  mark_mode_lines();
  current_buffer->modes &= ~MD_VIEW;
  return TRUE;
}

int show_files(int, int) {
  std::string reply;
  int status = read_bounded_reply("Directory to show: ", reply, 126, "File name too long");
  if (status == ABORT) return ABORT;
  if (reply_refused(status, reply)) return FALSE;
  Buffer* list = find_buffer("File List", true, BF_INVISIBLE);
  if (!list || clear_buffer(list) != TRUE) {
    message("Can not display file list");
    return FALSE;
  }
  message("[Building File List]");
  for (const char* name = dir_first(reply); name; name = dir_next()) {
    if (append_line(list, name) != TRUE) {
      dir_close();
      return FALSE;
    }
  }
  dir_close();
  show_list_buffer(list);
  erase_message();
  return TRUE;
}
