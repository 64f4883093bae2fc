// Questions and replies on the message line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/editor.h"

struct Buffer;

// Set while a command runs from a command line or a macro; every prompt then
// takes its reply from the command text instead of the keyboard: the next
// token of the running line, evaluated (macro/command_line.h, which saves
// and restores the line and this flag around every line, so lines nest).
// Yes/no questions always ask at the keyboard.
extern int running_command_line;

// Kinds of names read_name completes; NAME_VARIABLE completes "$" and "%"
// variable names.
enum NameKind : int { NAME_BUFFER = 0, NAME_COMMAND = 1, NAME_FILE = 2, NAME_VARIABLE = 3 };

// Longest reply read_name returns.
inline constexpr int NAME_REPLY_MAX = 255;

// "question [y/n]? ": TRUE for y or Y, ABORT for the abort key, else FALSE.
int ask_yes_no(std::string_view question);

// A line ended by carriage return, at most size - 1 characters. TRUE for a
// non-empty reply, FALSE for an empty one, ABORT when aborted.
int read_reply(std::string_view prompt, std::string& reply, int size);

// read_reply for a reply of at most limit characters that is refused, never
// cut: a longer reply (typed, or taken from a command line) shows too_long
// and gives FALSE with the reply kept (at most limit + 1 characters of it).
// Otherwise read_reply's status.
int read_bounded_reply(std::string_view prompt, std::string& reply, std::size_t limit,
                       const char* too_long);
// The status and reply of read_bounded_reply stand for a refused reply
// (read_reply gives FALSE only for an empty one).
inline bool reply_refused(int status, const std::string& reply) { return status == FALSE && !reply.empty(); }

// The interactive line reader behind read_reply: reads keys until the
// terminator key, with quoting (quote_key), erasing (backspace, delete,
// CTRL-U), CTRL-K (empty reply, TRUE) and the abort key ("[Aborted]",
// ABORT). The reply starts empty and holds at most size - 1 characters.
// With line_feed_is_line_end (the search prompts, ended by $sterm) CTRL-J
// puts a line end (a carriage return) into the reply, as the Return key
// does there; quoted it is a line feed.
int read_line(std::string& reply, int size, int terminator, bool line_feed_is_line_end = false);

// A name with completion (blank, tab or $sterm complete; "?" lists the
// candidates). An empty default means none; with one, a bare carriage return
// gives it. The quote key makes the next printable character, a blank or a
// "?" say, part of the name. A name longer than min(maximum, NAME_REPLY_MAX)
// characters is refused, never cut: "File name too long" (or "Buffer name
// too long", "Command name too long") and nullopt. nullopt when aborted.
std::optional<std::string> read_name(std::string_view prompt, std::string_view default_name,
                                     int kind, int maximum);
// A command name read with completion; nullptr when aborted or unknown.
CommandHandler read_command_name(std::string_view prompt);
// A buffer name read with completion, then that buffer (created with no
// flags when create is set). nullptr when aborted, empty or not found.
Buffer* read_buffer_name(std::string_view prompt, std::string_view default_name, bool create);

// The prompt form of the search commands: prompt, "[default]" when the
// default is not empty, then "<terminator>: ". Returns the column after it
// (0 while $discmd is off).
int prompt_with_terminator(std::string_view prompt, std::string_view default_text, int terminator);
// Shows text on the message line from column to limit ("$" when it is cut
// there) in show_char's notation; returns the column after it.
int show_text(std::string_view text, int column, int limit);
// One character: a carriage return as "<NL>", another control character or
// delete as "^" and a letter, anything else as itself. Returns its width.
int show_char(int c);
