// The edit journal: every change of a buffer is appended to a file in the
// private state directory as it happens, so that a crash, a hang-up or a
// kill -9 loses no more than the key being handled, and a power cut about a
// second. The format is in files/journal_format.h; finding and replaying
// journals in files/recovery.h.
//
// Life of a buffer's journal:
// - It starts at the first change of a visible buffer: a new file
//   NAME.KEY.journal (mode 0600; NAME the file's last component or the
//   buffer's name, KEY a hash of the file's absolute name or of the buffer's
//   name), locked (flock) for as long as this editor holds it, so that a
//   journal whose lock is free belongs to an editor that is gone. Its
//   header names the file; then comes the text before the change: a copy of
//   the file when the buffer's text was its file's (a file over a megabyte
//   is copied once the editor is idle), else the whole text.
// - Each change is encoded at once into memory; what has gathered goes to
//   the file in one write before the editor next waits for a key or shows
//   the change on the screen, whichever comes first (a burst of typed or
//   pasted keys, during which the screen waits, costs one write); it is
//   synced to disk
//   (fdatasync) once a second has passed since the first unsynced write,
//   when the editor has been idle for a second, and before it reads a key
//   after a command that took a second or more.
// - A save that leaves the buffer equal to its file removes the journal;
//   the next change starts a new one. Killing the buffer or discarding its
//   changes removes it; a normal exit removes every journal of the editor.
//   A fatal signal writes out what is in memory before the terminal is
//   restored.
// - A buffer in CRYPT mode keeps no journal (one it had goes when the mode
//   is seen): its text would lie on disk in the clear, and the cipher is no
//   protection worth keeping a second copy under. With $journal off nothing
//   is written, and journals there are go at the next change of their
//   buffers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct Buffer;
struct Journal;
struct Line;
struct TextChange;

// $journal (journalflag, text/settings.h): keep an edit journal of every
// changed buffer (TRUE). Turned off, every journal of this editor goes.
void journal_setting_changed();

// Journals are written only once this was called (the editor calls it at
// start; tests and tools that link the editor write none unless they call
// it). It also makes the terminal driver call the journal's work around key
// waits and on a fatal signal.
void start_journaling();
bool journaling_started();
// A normal exit: every journal of this editor goes, files and all, and no
// more are written.
void stop_journaling();

// The text model's notice that b's text is about to change.
void journal_change(Buffer* b, const TextChange& change);
// b's text is gone (the buffer is killed, or its changes are discarded):
// its journal goes.
void drop_journal(Buffer* b);
// b was written to its file: when it is no longer changed its journal goes
// (the next change starts a new one from the text saved).
void journal_saved(Buffer* b);
// b's file name changed (change-file-name, $cfname) without its text: the
// journal starts again under the new name from the whole text, and the old
// one goes once the new one holds it, so that recovery finds the changes
// when the new name is read.
void journal_file_renamed(Buffer* b);
// b's file was read into it (whole: all of it, with nothing cut short), so
// that the journal of its first change can start from the file.
void journal_file_read(Buffer* b, bool whole);
// Lines are about to go into b without the primitives (insert-file): b's
// journal is made now if it is to be, so that it starts from the text as it
// is before them.
void journal_prepare(Buffer* b);
// count lines from first went in before the line after them (insert-file).
void journal_lines_inserted(Buffer* b, const Line* first, long count);
// Around a replacement of b's whole text that does not go through the
// primitives (a filter reads its output into b): the journal is held aside
// while it happens, then put back with the new text written to it (or, for
// a buffer that had none and is changed now, started with it).
Journal* journal_detach(Buffer* b);
void journal_reattach(Buffer* b, Journal* held, bool text_replaced);

// Before a wait for a key that may block, busy_ms after the last key was
// read: writes out what each journal holds in memory and syncs what is due.
// Returns after how many milliseconds of quiet journal_idle is wanted, or
// -1 when nothing waits for it.
int journal_before_key_wait(long busy_ms);
// Before the screen changes: what each journal holds in memory is written
// out (not synced), so that the screen never shows a change that a kill
// would lose.
void write_out_journals();
// The editor is idle: copies of big files are made and everything is synced.
void journal_idle();
// Writes out and syncs every journal now.
void sync_journals();
// From a fatal signal routine: writes out what each journal holds in
// memory, with calls that are safe there only.
void flush_journals_in_emergency();

// The file of b's journal, or "" when b has none.
std::string journal_path(const Buffer* b);
// A file's name as an absolute path, the directories resolved (the name a
// journal records, and what the key of its file name is made of).
std::string absolute_file_name(std::string_view file_name);
// The KEY part of the journal file names of a file (by its absolute name)
// and of a buffer that has no file.
std::string journal_key_for_file(std::string_view absolute_name);
std::string journal_key_for_buffer(std::string_view buffer_name);
// Journal files end so; one set aside (the user declined to recover it)
// ends with the second.
inline constexpr std::string_view JOURNAL_SUFFIX = ".journal";
inline constexpr std::string_view SET_ASIDE_SUFFIX = ".journal-set-aside";
// A buffer whose text is at most this many bytes has its file copied into
// the journal at once; a bigger one when the editor is idle.
inline constexpr int64_t COPY_AT_ONCE = 1 << 20;
// Quiet time after which journals are synced and copies made.
inline constexpr long JOURNAL_IDLE_MS = 1000;
