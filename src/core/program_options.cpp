// --help, --version and unknown long options, answered before the terminal
// is opened.
#include "core/program_options.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "core/version.h"

namespace {

// Answers the long options that end the program before editing starts, and holds the option table
// behind the usage text. early_exit_status walks the arguments and either writes a text and
// returns an exit status or returns GO_ON_EDITING. The table only describes the options: a new row
// changes the usage text, not what the program accepts.
constexpr std::array options = {
    OptionText{"-c", "the files named after it can be changed (the default)"},
    OptionText{"-e", "run the command file error.cmd instead of the start-up file"},
    OptionText{"-gN", "start on line N of the first file"},
    OptionText{"+N", "the same as -gN"},
    OptionText{"-iNAME VALUE", "set the variable NAME to VALUE"},
    OptionText{"-kKEY", "the files named after it are enciphered with KEY"},
    OptionText{"-pN", "start on character N of that line"},
    OptionText{"-r", "restricted: only the files named here can be saved"},
    OptionText{"-sTEXT", "start at the first TEXT in the first file"},
    OptionText{"-u", "the text is UTF-8 (-u0: bytes), whatever the locale says"},
    OptionText{"-v", "the files named after it are read-only (VIEW mode)"},
    OptionText{"@FILE", "run FILE instead of the start-up file .tavikrc"},
    OptionText{"--", "every argument after it is a file name"},
    OptionText{"--help", "show this text and exit"},
    OptionText{"--version", "show the version and exit"},
};

constexpr std::size_t FORM_COLUMN = 16;

// Output is buffered, so a full disk may show only at the flush; without it a failed write could
// still report status 0.
bool write_out(std::FILE* stream, const std::string& text) {
  return std::fputs(text.c_str(), stream) >= 0 && std::fflush(stream) == 0;
}

}  // namespace

std::span<const OptionText> command_line_options() { return options; }

std::string usage_text() {
  std::string text = "Usage: tavik [option ...] [file ...]\n";
  text += std::string(PRODUCT_NAME) +
          ", a full-screen text editor for character terminals.\n\n"
          "Options (the single-letter ones apply to the files named after them):\n";
  for (const OptionText& o : options) {
    std::string line = "  " + std::string(o.form);
    // At least one blank always follows the form: "  -e" is filled from 4 to 16 characters, while
    // a form reaching the column gets a single blank.
    line.resize(std::max(line.size() + 1, FORM_COLUMN), ' ');
    text += line + std::string(o.description) + "\n";
  }
  text +=
      "\nInside the editor, M-? (escape, then ?) shows the help file and\n"
      "^X^C (CTRL-X, then CTRL-C) leaves the editor; it asks first when a\n"
      "buffer has changes that are not saved. ^G cancels any command.\n";
  return text;
}

std::string version_text() {
  return "tavik (" + std::string(PRODUCT_NAME) + ") " + std::string(PRODUCT_VERSION) + "\n" +
         std::string(build_identity()) + "\n";
}

int early_exit_status(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Whatever follows is a file name, so "tavik -- --help" edits a file called --help.
    if (arg == "--") break;
    if (arg.size() > 1 && arg[0] == '-' && (arg[1] == 'i' || arg[1] == 'I')) {
      // The value may itself begin with "--" and must not be taken for an option. If -i is the
      // last argument, the index passes argc and the loop just ends.
      ++i;  // the value of -i
      continue;
    }
    if (arg.substr(0, 2) != "--") continue;
    if (arg == "--help") return write_out(stdout, usage_text()) ? 0 : 1;
    if (arg == "--version") return write_out(stdout, version_text()) ? 0 : 1;
    // The result of the write is not needed, as the status already reports a failure.
    write_out(stderr, "tavik: unknown option " + std::string(arg) +
                          "\nTry 'tavik --help' for the options.\n");
    return EXIT_STATUS_USAGE;
  }
  return GO_ON_EDITING;
}
