// Recovery: the journals that editors which are gone have left in the
// private state directory (files/journal.h), offered when their files are
// read, listed, and replayed.
//
// A journal is left over when no editor holds its lock. Replaying it onto
// the text it began from gives the text its buffer held when its editor
// died: when the file holds the text the journal began from (the same
// bytes, by size and checksum, when the journal knows their checksum; else
// the same device, inode, size and modification time), the changes are replayed onto the file's buffer through the editing
// primitives, so that the buffer is changed and undo takes them back as one
// step. When the file has changed since, the recovered text goes into a new
// buffer "NAME-recovered" (made unique) with no file name, from the
// journal's own copy of what the text was, and the file's buffer stays as
// read. A journal cut short or damaged is replayed up to its last whole
// record, and a change that does not fit the text ends the replay there.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "files/journal_format.h"

struct Buffer;

// After b's file was read whole into it: when a journal of that file is left
// over (and not set aside), shows its time on the message line and asks
// "Recover unsaved changes to NAME [y/n]?". Yes recovers it; no keeps it,
// renamed to end with ".journal-set-aside" (offered again by -R only); the
// abort key leaves it to be asked about again. Nothing is asked while a
// command line runs, before journaling started (tests), or for a buffer not
// yet shown in the current window (switch_to_buffer reads the file first):
// that offer waits for offer_pending_recovery.
void offer_recovery(Buffer* b);
// The offer that waited for its buffer to be shown (the buffer hook of
// switch_to_buffer calls it once the buffer is entered).
void offer_pending_recovery();

// -R: every journal left over, set aside ones too, newest first, is offered
// in turn with the same question (the abort key stops); a journal of a file
// finds or reads the file's buffer first. "[No journals to recover]" when
// there is none.
void recover_journals();

// list-journals: "[Journals]" lists the journals left over, newest first:
// their time, the number of changes, "left" or "aside", the buffer name and
// the file.
int list_journals(int f, int n);
// -L: the same list as text for standard output (before the terminal is
// taken), or "No journals to recover"; then the directory they are kept in.
std::string journal_list_text();

// ---- replaying (also for tests) ------------------------------------------------------

// Replays steps[from...] onto the current buffer (shown in the current
// window) through the editing primitives; a TEXT step replaces the whole
// text. Returns how many were applied: it stops at the first step that
// does not fit the text (a line or offset that is not there) or fails.
std::size_t replay_steps(const std::vector<journal_format::Step>& steps, std::size_t from);
// Replaces b's whole text by lines, with no undo history (b is current and
// shown). The buffer is marked changed.
void set_whole_text(Buffer* b, const std::vector<std::string_view>& lines);
// The text a journal begins from when its file is not used: its last whole
// text and the index of the step after it; or, for a journal of a file,
// its complete copy of the file (lines cut as the reader cuts them, views
// into storage) and 0. False when it has neither.
bool own_text(const journal_format::Contents& c, std::string& storage, std::vector<std::string_view>& lines,
              std::size_t& from);
