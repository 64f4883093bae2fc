// Commands named by the user on the message line.
#pragma once

// execute-named-command: asks ": " for a command name (with completion) and
// runs that command with f and n. "[No such function]" and FALSE when no
// command was chosen.
int execute_named_command(int f, int n);
