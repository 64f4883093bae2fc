// The options every program is expected to understand: --help, --version,
// and "--" before file names that look like options. They are handled
// before the terminal is opened, so they work whatever standard input is.
#pragma once

#include <span>
#include <string_view>

// One option of the command line as the usage text and the manual page
// show it.
struct OptionText {
  std::string_view form;         // "-gN", "@FILE", "--help"
  std::string_view description;  // one line
};
// Every option of the command line, in the order the usage text lists them.
std::span<const OptionText> command_line_options();

// Exit status of a command line that cannot be used.
inline constexpr int EXIT_STATUS_USAGE = 2;
// early_exit_status when the editor is to start.
inline constexpr int GO_ON_EDITING = -1;

// Looks at the arguments up to a lone "--": --help prints the usage and
// --version the version to standard output (status 0, or 1 when that
// output cannot be written); any other argument starting with "--" is
// reported on standard error (EXIT_STATUS_USAGE). The first such argument
// decides. The argument after "-iNAME" is a value and is not looked at.
// GO_ON_EDITING when there is none.
int early_exit_status(int argc, char** argv);

// The usage text and the version text, each ending in a newline.
std::string usage_text();
std::string version_text();
