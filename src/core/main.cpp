// The program entry: start the display, set up the editor, run the edit
// loop until an exit request survives $exithook, then give the terminal back.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "core/edit_loop.h"
#include "core/keys.h"
#include "core/program_options.h"
#include "display/display.h"
#include "display/resize.h"
#include "files/lock.h"
#include "text/buffer.h"
#include "text/characters.h"
#include "text/line.h"

namespace {

// When operator new finds no memory, the reserve is given up first, so that
// the allocation succeeds; after that the edit loop reports it.
void on_memory_exhausted() {
  if (!release_memory_reserve()) throw std::bad_alloc();
}

// Runs the edit loop until an exit is requested and $exithook leaves
// GF_EXIT set.
void run_until_exit() {
  for (;;) {
    edit_loop();
    exit_requested = 0;
    run_binding(exit_hook, FALSE, 1);
    if (gflags & GF_EXIT) return;
    exit_requested = 0;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // --help and --version answer without touching the terminal.
  if (int status = early_exit_status(argc, argv); status != GO_ON_EDITING) return status;
  std::set_new_handler(on_memory_exhausted);
  hold_memory_reserve();
  install_window_size_signal();
  // The locale decides whether the text is UTF-8 (-u can say otherwise).
  choose_text_mode();
  init_case_tables();
  init_default_bindings();
  // A start-up that fails stops at once: no start-up file, no edit loop and
  // no exit hook that could keep the editor running.
  if (start_display() == TRUE && !exit_requested && init_editor("main") == TRUE) {
    parse_command_line(argc, argv);
    run_until_exit();
  }
  exit_requested = 1;
  // The locks go only now that the exit has survived $exithook.
  bool unlocked = unlock_all() == TRUE;
  stop_display();
  if (!unlocked) std::fprintf(stderr, "%s\n", lock_release_failure().c_str());
  return exit_value;
}
