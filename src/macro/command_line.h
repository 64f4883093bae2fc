// The command-line interpreter: a command line names a command (or a stored
// procedure) with an optional repeat count before it, and the command's
// prompts take their replies from the rest of the line.
//
// While a line runs, running_command_line (core/prompt.h) is set and
// command_line_rest is the part of the line not yet consumed. Both are
// saved and restored around every line, so lines nest: a line may run a
// procedure whose lines run procedures, and the outer line goes on where it
// stopped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The part of the running command line not yet consumed (empty when none).
extern std::string_view command_line_rest;

// Token areas: arguments and command-line tokens keep at most 127
// characters, the variable names of set and its relatives 16.
inline constexpr std::size_t TOKEN_SIZE = 128;
inline constexpr std::size_t VARIABLE_TOKEN_SIZE = 17;

// Cuts the next token from source: blanks skipped; "~" escapes the next
// character (~b ~e ~f ~l ~n ~r ~t are backspace, escape, form feed, line
// feed, carriage return, carriage return, tab); a double quote starts a
// quoted part (kept, so the token reads as a string literal) that the next
// double quote ends (dropped); unquoted, a blank ends the token. At most
// size - 1 characters are kept, the rest of the token is skipped. source
// moves past the token and its delimiter.
std::string next_token(std::string_view& source, std::size_t size = TOKEN_SIZE);

// A reply for a prompt. While a command line runs: the next token of the
// line, evaluated (the prompt is not shown), at most size - 1 characters;
// TRUE, FALSE when it has no value, ABORT when an "@" prompt in it was
// aborted. Otherwise the prompt (while $discmd is on) and the line reader
// with the terminator key.
int next_argument(std::string_view prompt, std::string& reply, int size, int terminator);
// The next token of the command line, evaluated, as next_argument does
// while a line runs (whether one runs or not), at most 127 characters.
int macro_argument(std::string& reply);

// Runs one command line; its status (also kept in $status when a command
// or procedure ran). Does nothing while lines are being skipped.
int run_command_line(std::string_view line);

// Commands.
// execute-named-command: a command chosen by name (": " with completion)
// runs with f and n; on a command line the name is the next token and the
// command then asks the user. "[No such function]" and FALSE when unknown.
int execute_named_command(int f, int n);
// execute-command-line: reads a line (": ") and runs it.
int execute_command_line(int f, int n);
