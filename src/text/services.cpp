// The table of what the text model needs from above, with its stand-ins.
#include "text/services.h"

#include "text/status.h"

namespace {

void show_nothing(std::string_view) {}
void no_beep() {}
int answer_no(std::string_view) { return FALSE; }
void read_nothing(Buffer*) {}
void no_hook(BufferHook) {}
void nothing_to_forget(Buffer*) {}
// Only the low byte is kept: 0x015B comes out as "[" (0x5B). The undo list passes single bytes, so
// it loses nothing.
std::string plain_char(int c) { return std::string(1, static_cast<char>(c)); }
ScreenArea standard_area() { return ScreenArea{}; }

}  // namespace

// Each entry is set because report and create_screen call through the table without a null check.
TextServices text_services = {
    .show = show_nothing,
    .show_forced = show_nothing,
    .beep = no_beep,
    .ask_yes_no = answer_no,
    .read_buffer_file = read_nothing,
    .run_buffer_hook = no_hook,
    .buffer_going = nothing_to_forget,
    .char_name = plain_char,
    .screen_area = standard_area,
};

// The FALSE lets a caller return this call's result as its own status, as undo_one does.
int refuse_in_view_mode() {
  text_services.beep();
  report("[Key illegal in VIEW mode]");
  return FALSE;
}
