// Commands named by the user on the message line.
#include "macro/command_line.h"

#include "core/editor.h"
#include "core/prompt.h"
#include "display/message.h"

int execute_named_command(int f, int n) {
  CommandHandler command = read_command_name(": ");
  if (!command) {
    message("[No such function]");
    return FALSE;
  }
  return command(f, n);
}
