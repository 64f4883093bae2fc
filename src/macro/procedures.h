// Macros: buffers whose lines are command lines, comments (";"), labels
// ("*name") and directives (!if !else !endif !goto !return !endm !while
// !endwhile !break !force); procedures (buffers named "[name]", made by
// store-procedure) with parameters; the single-step debugger; command files.
#pragma once

#include <string>
#include <string_view>

struct Buffer;

// 0 while lines execute; n > 0 while they are skipped inside n levels of
// false !if or !else blocks. Every run starts and ends with it at 0.
extern int skip_level;
// Lines are being stored into the procedure store-procedure began, instead
// of executed, until a !endm line.
extern int storing_procedure;
// The debugger's tracking command ("set %track " and an expression), or empty.
extern std::string track_command;

// Asked before every line a run executes, with 0, and before a command line
// runs a command with a repeat count, with the count: FALSE stops the macro
// there with "[Macro aborted]" (ABORT). The editor's own watch stops a macro
// when the abort key is typed while it runs (abort_requested of
// core/input.h, one step a line); a test or a fuzz target may install a
// budget instead.
extern int (*macro_watch)(int count);

// Runs of buffers nest (a line runs a procedure, &call, a bound macro, a hook
// that runs a hook); one more than this fails with "%Macro calls nested too
// deeply" instead of running out of stack.
inline constexpr int MACRO_DEPTH_MAX = 100;

// Runs the buffer's lines once. The lines are taken as they stand when the
// run starts (a macro that changes its own buffer runs the lines it began
// with); loops are checked first. TRUE, or the failing status after the
// error was reported with its place ("%Macro Failed in <name> at line 3").
// A procedure's parameters take the next arguments of the calling line (or
// ask "Argument: ").
int run_buffer(Buffer* b);

// Writes a line feed, the message, " in < ", the buffer's name, "> at line "
// and the line number (from 1) on the message line as it stands, even with
// $discmd off; the edit loop then waits for a key.
void report_macro_error(std::string_view message, const Buffer* b, int line_number);

// Commands.
// store-procedure (command lines only): the next token names the procedure,
// the tokens after it its parameters; the following lines of the running
// buffer are stored into "[name]" until !endm. A procedure that is running
// cannot be redefined ("%Can not redefine an executing procedure").
int store_procedure(int f, int n);
// execute-procedure (also run): "Execute procedure: ", run n times.
int execute_procedure(int f, int n);
// execute-buffer: "Execute buffer: ", run n times.
int execute_buffer(int f, int n);
