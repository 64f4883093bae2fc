// The command-name table: every command a key, a hook or a command line can
// name, sorted by name so that it can be searched by halving. Two names may
// share one handler (aliases).
#include <algorithm>
#include <array>

#include "commands/buffer_commands.h"
#include "commands/edit.h"
#include "commands/kill_commands.h"
#include "commands/motion.h"
#include "commands/named_commands.h"
#include "commands/region.h"
#include "commands/screen_commands.h"
#include "commands/undo_commands.h"
#include "commands/window_commands.h"
#include "core/edit_loop.h"
#include "core/keys.h"
#include "core/support_files.h"
#include "display/display.h"
#include "files/file_commands.h"
#include "macro/command_line.h"
#include "text/buffer.h"
#include "text/kill.h"
#include "text/line.h"
#include "text/screen.h"
#include "text/undo.h"
#include "text/window.h"

namespace {

// Pairs each name with the address of its handler, which takes the argument flag f and the count n
// and returns a status. The array's length is deduced from the rows, so a new row needs no count
// changed, only its right place. Order is by character code, where "-" comes before the letters:
// "begin-macro" stands before "beginning-of-file", because "-" is less than "n". "print" and
// "write-message" share write_message. execute_key recognises meta_prefix and ctlx_prefix by
// comparing addresses, so a wrapper bound in their place would run as an ordinary command,
// starting an undo step and replacing last_command_flags.
constexpr std::array commands = {
    CommandEntry{"abort-command", abort_command},
    CommandEntry{"add-global-mode", add_global_mode},
    CommandEntry{"add-mode", add_mode},
    CommandEntry{"append-file", append_file},
    CommandEntry{"apropos", apropos},
    CommandEntry{"backward-character", backward_character},
    CommandEntry{"begin-macro", begin_macro},
    CommandEntry{"beginning-of-file", beginning_of_file},
    CommandEntry{"beginning-of-line", beginning_of_line},
    CommandEntry{"bind-to-key", bind_to_key},
    CommandEntry{"buffer-position", buffer_position},
    CommandEntry{"case-region-lower", case_region_lower},
    CommandEntry{"case-region-upper", case_region_upper},
    CommandEntry{"change-file-name", change_file_name},
    CommandEntry{"change-screen-column", change_screen_column},
    CommandEntry{"change-screen-row", change_screen_row},
    CommandEntry{"change-screen-size", change_screen_size},
    CommandEntry{"change-screen-width", change_screen_width},
    CommandEntry{"clear-and-redraw", clear_and_redraw},
    CommandEntry{"clear-message-line", clear_message_line},
    CommandEntry{"copy-region", copy_region},
    CommandEntry{"ctlx-prefix", ctlx_prefix},
    CommandEntry{"cycle-ring", cycle_ring},
    CommandEntry{"cycle-screens", cycle_screens},
    CommandEntry{"delete-blank-lines", delete_blank_lines},
    CommandEntry{"delete-buffer", delete_buffer},
    CommandEntry{"delete-global-mode", delete_global_mode},
    CommandEntry{"delete-kill-ring", delete_kill_ring},
    CommandEntry{"delete-mode", delete_mode},
    CommandEntry{"delete-next-character", delete_next_character},
    CommandEntry{"delete-other-windows", delete_other_windows},
    CommandEntry{"delete-previous-character", delete_previous_character},
    CommandEntry{"delete-screen", delete_screen},
    CommandEntry{"delete-undos", delete_undos},
    CommandEntry{"delete-window", delete_window},
    CommandEntry{"describe-bindings", describe_bindings},
    CommandEntry{"describe-key", describe_key},
    CommandEntry{"detab-region", detab_region},
    CommandEntry{"end-macro", end_macro},
    CommandEntry{"end-of-file", end_of_file},
    CommandEntry{"end-of-line", end_of_line},
    CommandEntry{"entab-region", entab_region},
    CommandEntry{"exchange-point-and-mark", exchange_point_and_mark},
    CommandEntry{"execute-macro", execute_macro},
    CommandEntry{"execute-named-command", execute_named_command},
    CommandEntry{"exit-tavik", exit_tavik},
    CommandEntry{"find-file", find_file},
    CommandEntry{"find-screen", find_screen},
    CommandEntry{"forward-character", forward_character},
    CommandEntry{"goto-line", goto_line},
    CommandEntry{"goto-mark", goto_mark},
    CommandEntry{"goto-matching-fence", goto_matching_fence},
    CommandEntry{"grow-window", grow_window},
    CommandEntry{"handle-tab", handle_tab},
    CommandEntry{"help", help},
    CommandEntry{"indent-region", indent_region},
    CommandEntry{"insert-file", insert_file},
    CommandEntry{"insert-space", insert_space},
    CommandEntry{"insert-string", insert_string},
    CommandEntry{"kill-region", kill_region},
    CommandEntry{"kill-to-end-of-line", kill_to_end_of_line},
    CommandEntry{"list-buffers", list_buffers},
    CommandEntry{"list-screens", list_screens},
    CommandEntry{"list-undos", list_undos},
    CommandEntry{"macro-to-key", macro_to_key},
    CommandEntry{"meta-prefix", meta_prefix},
    CommandEntry{"move-window-down", move_window_down},
    CommandEntry{"move-window-up", move_window_up},
    CommandEntry{"name-buffer", name_buffer},
    CommandEntry{"narrow-to-region", narrow_to_region},
    CommandEntry{"newline", newline},
    CommandEntry{"newline-and-indent", newline_and_indent},
    CommandEntry{"next-buffer", next_buffer},
    CommandEntry{"next-line", next_line},
    CommandEntry{"next-page", next_page},
    CommandEntry{"next-paragraph", next_paragraph},
    CommandEntry{"next-window", next_window},
    CommandEntry{"nop", nop_command},
    CommandEntry{"open-line", open_line},
    CommandEntry{"overwrite-string", overwrite_string},
    CommandEntry{"pop-buffer", pop_buffer},
    CommandEntry{"previous-line", previous_line},
    CommandEntry{"previous-page", previous_page},
    CommandEntry{"previous-paragraph", previous_paragraph},
    CommandEntry{"previous-window", previous_window},
    CommandEntry{"print", write_message},
    CommandEntry{"quick-exit", quick_exit},
    CommandEntry{"quote-character", quote_character},
    CommandEntry{"read-file", read_file},
    CommandEntry{"redraw-display", redraw_display},
    CommandEntry{"remove-mark", remove_mark},
    CommandEntry{"rename-screen", rename_screen},
    CommandEntry{"resize-window", resize_window},
    CommandEntry{"restore-window", restore_window},
    CommandEntry{"save-file", save_file},
    CommandEntry{"save-window", save_window},
    CommandEntry{"scroll-next-down", scroll_next_down},
    CommandEntry{"scroll-next-up", scroll_next_up},
    CommandEntry{"select-buffer", select_buffer},
    CommandEntry{"set-mark", set_mark},
    CommandEntry{"show-files", show_files},
    CommandEntry{"shrink-window", shrink_window},
    CommandEntry{"split-current-window", split_current_window},
    CommandEntry{"transpose-characters", transpose_characters},
    CommandEntry{"trim-region", trim_region},
    CommandEntry{"unbind-key", unbind_key},
    CommandEntry{"undent-region", undent_region},
    CommandEntry{"undo", undo},
    CommandEntry{"universal-argument", universal_argument},
    CommandEntry{"unmark-buffer", unmark_buffer},
    CommandEntry{"update-screen", update_screen},
    CommandEntry{"view-file", view_file},
    CommandEntry{"widen-from-region", widen_from_region},
    CommandEntry{"write-file", write_file},
    CommandEntry{"write-message", write_message},
    CommandEntry{"yank", yank},
    CommandEntry{"yank-pop", yank_pop},
};

// Checks the order while compiling, which works because the table is constexpr; a misplaced row
// stops the build. Otherwise a search by halving could drop the wrong half and miss a name that is
// in the table. The comparison is a strict "less than" on neighbouring rows, and a name that
// begins a longer one counts as less: "newline" then "newline-and-indent" passes, while the two
// swapped would fail. Two equal names side by side also pass, since neither is less than the
// other, so keeping names unique is up to whoever adds a row.
static_assert(std::is_sorted(commands.begin(), commands.end(),
                             [](const CommandEntry& a, const CommandEntry& b) { return a.name < b.name; }),
              "the command table must be sorted by name");

}  // namespace

// The table itself is local to its source file, so code elsewhere reaches it through this
// function. The span is only a pointer and a length over the constexpr array: nothing is copied or
// allocated, and the caller has nothing to free. The array has static storage, so the span and
// references to its entries stay valid for the whole run, and the entries cannot be changed
// through it. Being a compile-time constant, the table is also ready before any run-time
// initialisation, so a static initialiser in another source file may call this. Entries come in
// the checked name order, which a caller may rely on for halving or for listing names sorted.
std::span<const CommandEntry> command_table() { return commands; }
