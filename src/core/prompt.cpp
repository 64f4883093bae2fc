// Questions and replies on the message line: the yes/no question, the line
// reader, the name reader with completion, and the prompt form of the search
// commands.
#include "commands/window_commands.h"
#include "core/prompt.h"

#include <algorithm>
#include <climits>

#include "commands/paste.h"
#include "core/edit_loop.h"
#include "core/input.h"
#include "core/keys.h"
#include "display/display.h"
#include "display/message.h"
#include "display/terminal.h"
#include "files/directory.h"
#include "macro/command_line.h"
#include "macro/variables.h"
#include "text/buffer.h"
#include "text/characters.h"
#include "text/line.h"
#include "text/window.h"

int running_command_line = 0;

namespace {

constexpr int BACKSPACE = 8;
constexpr int TAB = 9;
constexpr int LINE_FEED = 10;
constexpr int CTRL_K = 11;
constexpr int RETURN = 13;
constexpr int CTRL_U = 21;
constexpr int DELETE = 127;

// Completion adds characters up to this length at most.
constexpr std::size_t COMPLETION_MAX = 128;

bool is_control(int c) { return c < 32 || c == DELETE; }

// Columns a reply character takes on the message line.
int echo_width(int c) {
  if (c == RETURN) return 4;  // <NL>
  return is_control(c) ? 2 : 1;
}

// Typed text goes to the message line when $disinp is on (the echo moves
// the column counter); the counter follows the same width when it is off.
void echo_typed(std::string_view text, int columns) {
  if (disinp)
    echo_input_text(text);
  else
    term_col = std::max(0, term_col + columns);
}

void echo_reply_char(int c) {
  if (c == RETURN)
    echo_typed("<NL>", 4);
  else if (is_control(c))
    echo_typed(std::string{'^', static_cast<char>(c ^ 0x40)}, 2);
  else
    echo_typed(std::string(1, static_cast<char>(c)), message_width(std::string(1, static_cast<char>(c))));
}

// Columns of a text on the message line, character by character.
int text_width(std::string_view text) {
  int width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto length = static_cast<std::size_t>(char_length(text, static_cast<int32_t>(i)));
    width += message_width(text.substr(i, length));
    i += length;
  }
  return width;
}

// The last character of a reply is one the byte rules show: any byte in
// byte mode, an ASCII byte in UTF-8 mode (a mark never is one).
bool ends_in_byte(std::string_view reply) {
  return !utf8 || static_cast<unsigned char>(reply.back()) < 0x80;
}

// What echo_character showed for the last character of a reply (UTF-8
// mode): its bytes, on a blank when it is marks that follow no character,
// or its escape form.
std::string shown_form(std::string_view character) {
  const CharShape shape = char_shape(character);
  if (shape.kind == CHAR_ESCAPE) return escape_text(character);
  std::string shown(shape.kind == CHAR_MARKS ? 1 : 0, ' ');
  shown.append(character);
  return shown;
}

// Takes a whole UTF-8 character off the end of the reply and off the
// screen: its columns are blanked and the cursor goes back over them.
void erase_reply_character(std::string& reply) {
  const auto start = static_cast<std::size_t>(char_start_before(reply, static_cast<int32_t>(reply.size())));
  const std::string character = reply.substr(start);
  reply.resize(start);
  const int width = message_width(character);
  if (!disinp) {
    term_col = std::max(0, term_col - width);
    return;
  }
  // Only what was shown is taken off the screen: a character past the last
  // column never reached it.
  if (term_col < term.cols) {
    for (int i = 0; i < width; ++i) term.put_char('\b');
    for (int i = 0; i < width; ++i) term.put_char(' ');
    for (int i = 0; i < width; ++i) term.put_char('\b');
  }
  term_col = std::max(0, term_col - width);
  const std::string shown = shown_form(character);
  if (last_message.ends_with(shown)) last_message.resize(last_message.size() - shown.size());
}

// Takes the last character off the reply and off the screen.
void erase_reply_char(std::string& reply) {
  if (reply.empty()) return;
  if (!ends_in_byte(reply)) {
    erase_reply_character(reply);
    return;
  }
  int c = static_cast<unsigned char>(reply.back());
  reply.pop_back();
  std::string rubout = "\b \b";
  if (echo_width(c) >= 2) rubout += "\b \b";
  if (c == RETURN) rubout += "\b\b  \b\b";
  echo_typed(rubout, -echo_width(c));
}

void add_reply_char(std::string& reply, std::size_t room, int c) {
  if (reply.size() >= room) return;
  reply += static_cast<char>(c);
  echo_reply_char(c);
}

// A UTF-8 character typed into a reply: it goes in whole while the reply
// has room for a byte more (a reply that overflows its room is then seen
// as too long, never cut inside a character). Zero-width marks typed after
// a character join it on the screen too.
void add_reply_character(std::string& reply, std::size_t room, std::string_view character) {
  if (reply.size() >= room) return;
  reply += character;
  const bool joined = char_start_before(reply, static_cast<int32_t>(reply.size())) <
                      static_cast<int32_t>(reply.size() - character.size());
  if (disinp)
    echo_character(character, joined);
  else
    term_col += joined ? 0 : message_width(character);
}

// Writes text on the message line after what stands there.
void put_message_text(std::string_view text) {
  for (char c : text) {
    echo_char(static_cast<unsigned char>(c));
    ++term_col;
  }
}

void run_abort() {
  abort_command(FALSE, 1);
  term.flush();
}

void add_name_char(std::string& reply, std::size_t room, int c) {
  if (reply.size() >= room) return;
  if (std::string character = typed_character(c); character.size() > 1) {
    add_reply_character(reply, room, character);
    return;
  }
  reply += static_cast<char>(c);
  echo_typed(std::string(1, static_cast<char>(c)), 1);
}

const char* too_long_message(int kind) {
  switch (kind) {
    case NAME_FILE: return "File name too long";
    case NAME_BUFFER: return "Buffer name too long";
    case NAME_VARIABLE: return "Variable name too long";
    default: return "Command name too long";
  }
}

// A name longer than its limit is refused with a message, never cut.
std::optional<std::string> refused_if_too_long(std::string reply, int kind, std::size_t limit) {
  if (reply.size() <= limit) return reply;
  message("%s", too_long_message(kind));
  return std::nullopt;
}

// ---- name completion ------------------------------------------------------------

// Calls visit with every candidate name of the kind, in list order. File
// names come from the directory that the reply names.
template <typename Visit>
void for_each_candidate(int kind, std::string_view reply, Visit visit) {
  if (kind == NAME_COMMAND) {
    for (const CommandEntry& e : command_table()) visit(e.name);
  } else if (kind == NAME_BUFFER) {
    for (const Buffer* b = buffer_list; b; b = b->chain) visit(std::string_view(b->buffer_name));
  } else if (kind == NAME_FILE) {
    for (const std::string& name : file_name_candidates(reply)) visit(std::string_view(name));
  } else if (kind == NAME_VARIABLE) {
    for (const std::string& name : variable_names()) visit(std::string_view(name));
  }
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// In UTF-8 mode, what completion adds to a reply ends with a whole
// character: the candidates may share only the first bytes of one. true
// when added was shortened.
bool whole_characters(std::string_view reply, std::string& added) {
  if (!utf8 || added.empty()) return false;
  std::string text(reply);
  text.append(added);
  // The last lead byte within three bytes of the end, and whether its
  // sequence is complete.
  for (std::size_t back = 1; back <= 4 && back <= text.size(); ++back) {
    const int c = static_cast<unsigned char>(text[text.size() - back]);
    if (is_continuation_byte(c)) continue;
    const int length = utf8_lead_length(c);
    if (length == 0 || static_cast<std::size_t>(length) <= back) return false;
    // An incomplete sequence: the bytes of it that completion added go.
    const std::size_t keep = added.size() > back ? added.size() - back : 0;
    if (keep == added.size()) return false;
    added.resize(keep);
    return true;
  }
  return false;
}

// Completed text goes to the terminal directly; the column follows its
// width.
void echo_completed(std::string_view text) {
  for (char c : text) term.put_char(static_cast<unsigned char>(c));
  term_col += utf8 ? text_width(text) : static_cast<int>(text.size());
}

// File names: the directory listing decides; a directory is never whole,
// so that completion can go on inside it.
bool complete_file(std::string& reply, std::size_t limit) {
  FileCompletion completion = complete_file_name(reply, limit);
  if (!completion.any) {
    term_beep();
    return false;
  }
  std::string added = completion.added;
  const bool cut = whole_characters(reply, added);
  reply += added;
  echo_typed(added, text_width(added));
  return completion.whole && !cut;
}

// Extends the reply by the characters all candidates starting with it share.
// TRUE when the reply became a whole name, i.e. one candidate ends there and
// no other continues it.
bool complete_name(std::string& reply, int kind, std::size_t limit) {
  if (kind == NAME_FILE) return complete_file(reply, limit);
  if (reply.empty()) return false;
  // The characters added are gathered, then shown, so that only whole
  // UTF-8 characters go to the terminal.
  const std::size_t typed = reply.size();
  auto finish = [&](bool whole) {
    std::string extra = reply.substr(typed);
    reply.resize(typed);
    const bool cut = whole_characters(reply, extra);
    reply += extra;
    echo_completed(extra);
    return whole && !cut;
  };
  while (reply.size() < std::min(COMPLETION_MAX, limit + 1)) {
    std::size_t k = reply.size();
    bool any = false;
    bool differ = false;
    int next = 0;  // 0 stands for the end of the name
    for_each_candidate(kind, reply, [&](std::string_view name) {
      if (!starts_with(name, reply)) return;
      int c = k < name.size() ? static_cast<unsigned char>(name[k]) : 0;
      if (!any) {
        next = c;
        any = true;
      } else if (c != next) {
        differ = true;
      }
    });
    if (!any) {
      if (reply.size() == typed) term_beep();
      return finish(false);
    }
    if (differ) return finish(false);
    if (next == 0) return finish(true);
    if (reply.size() >= limit) return finish(false);  // the whole name would not fit
    reply += static_cast<char>(next);
  }
  return finish(false);
}

// "~", "~user" and "$NAME" typed as a whole reply become the directory
// they name when "/" follows. FALSE when the reply is no such form.
bool expand_file_reply(std::string& reply) {
  if (reply.empty()) return false;
  if (reply[0] == '~') {
    // Without HOME the "/" is an ordinary character.
    std::optional<std::string> home = expand_home(reply);
    if (home) reply = *home;
    return home.has_value();
  }
  if (reply[0] == '$' && reply.size() >= 2) {
    reply = expand_variable(reply);
    return true;
  }
  return false;
}

// Fills "[Completion list]" with the candidates that start with the reply
// and shows it. FALSE (after abort-command) when the buffer cannot be made.
bool show_completion_list(std::string_view reply, int kind) {
  Buffer* list = find_buffer("[Completion list]", true, BF_INVISIBLE);
  if (!list || clear_buffer(list) != TRUE) {
    run_abort();
    return false;
  }
  bool ok = true;
  for_each_candidate(kind, reply, [&](std::string_view name) {
    if (ok && starts_with(name, reply)) ok = append_line(list, name) == TRUE;
  });
  show_list_buffer(list);
  return true;
}

void show_name_prompt(std::string_view prompt, std::string_view default_name, int kind,
                      std::string_view reply) {
  std::string text(prompt);
  if (kind != NAME_COMMAND) {
    if (!default_name.empty()) text.append("[").append(default_name).append("]");
    text += ": ";
  }
  text += reply;
  message("%s", text.c_str());
}

// The list of candidates, then the whole display redrawn and the prompt
// shown again with the reply so far.
bool list_and_prompt_again(std::string_view prompt, std::string_view default_name, int kind,
                           std::string_view reply) {
  if (!show_completion_list(reply, kind)) return false;
  update_display(true);
  show_name_prompt(prompt, default_name, kind, reply);
  return true;
}

}  // namespace

// ---- the questions ----------------------------------------------------------------

int ask_yes_no(std::string_view question) {
  std::string text(question);
  text += " [y/n]? ";
  message("%s", text.c_str());
  int key = read_command_key();
  drop_character_rest(key);
  if (key == abort_key) return ABORT;
  int plain = key & ~SHFT;
  return plain == 'y' || plain == 'Y' ? TRUE : FALSE;
}

int read_reply(std::string_view prompt, std::string& reply, int size) {
  return next_argument(prompt, reply, size, CTRL | 'M');
}

int read_bounded_reply(std::string_view prompt, std::string& reply, std::size_t limit,
                       const char* too_long) {
  // Room for one character more than the limit: a reply that fills it is too
  // long, whatever its remaining characters were.
  const std::size_t size = std::min<std::size_t>(limit, INT_MAX - 2) + 2;
  int status = read_reply(prompt, reply, static_cast<int>(size));
  if (status == TRUE && reply.size() > limit) {
    message("%s", too_long);
    return FALSE;
  }
  return status;
}

int read_line(std::string& reply, int size, int terminator, bool line_feed_is_line_end) {
  reply.clear();
  std::size_t room = size > 1 ? static_cast<std::size_t>(size - 1) : 0;
  bool quoted = false;
  for (;;) {
    term.flush();
    int key = read_key();
    if (key == PASTE_KEY) {
      // A paste gives its first line, quoted or not (in UTF-8 mode a
      // character at a time).
      const std::string_view line = first_pasted_line(pasted_text);
      for (std::size_t i = 0; i < line.size();) {
        const auto length = static_cast<std::size_t>(char_length(line, static_cast<int32_t>(i)));
        if (length > 1)
          add_reply_character(reply, room, line.substr(i, length));
        else
          add_reply_char(reply, room, static_cast<unsigned char>(line[i]));
        i += length;
      }
      quoted = false;
      continue;
    }
    if (!quoted) {
      if (key == terminator) {
        erase_message();
        return reply.empty() ? FALSE : TRUE;
      }
      if (key == abort_key) {
        run_abort();
        return ABORT;
      }
      if (key & (SPEC | MOUS)) continue;
      int c = key_to_char(key);
      if (c == BACKSPACE || c == DELETE) {
        erase_reply_char(reply);
        continue;
      }
      if (c == CTRL_K) {
        reply.clear();
        message("");
        return TRUE;
      }
      if (c == CTRL_U) {
        while (!reply.empty()) erase_reply_char(reply);
        continue;
      }
      if (key == quote_key) {
        quoted = true;
        continue;
      }
    }
    const bool quoted_key = quoted;
    quoted = false;
    if (key & (SPEC | MOUS)) {
      for (char c : key_name(key)) add_reply_char(reply, room, static_cast<unsigned char>(c));
    } else if (std::string character = typed_character(key); character.size() > 1) {
      add_reply_character(reply, room, character);
    } else if (line_feed_is_line_end && !quoted_key && key_to_char(key) == LINE_FEED) {
      add_reply_char(reply, room, RETURN);
    } else {
      add_reply_char(reply, room, key_to_char(key) & 0xFF);
    }
  }
}

std::optional<std::string> read_name(std::string_view prompt, std::string_view default_name,
                                     int kind, int maximum) {
  std::size_t limit = static_cast<std::size_t>(std::clamp(maximum, 0, NAME_REPLY_MAX));
  if (running_command_line) {
    // The next argument of the command text, evaluated, with room for one
    // character too many.
    std::string reply;
    if (next_argument(prompt, reply, static_cast<int>(limit) + 2, CTRL | 'M') != TRUE) return std::nullopt;
    return refused_if_too_long(std::move(reply), kind, limit);
  }
  // The default may be a view of a name that the completion list or a
  // redraw could change while the prompt waits.
  const std::string default_copy(default_name);
  default_name = default_copy;
  std::string reply;
  // One character more than the limit is kept, so that a name too long is
  // seen as such and refused, never acted on cut.
  std::size_t room = limit + 1;
  bool quoted = false;
  show_name_prompt(prompt, default_name, kind, reply);
  for (;;) {
    term.flush();
    int key = read_key();
    if (key == PASTE_KEY) {
      // A pasted name is taken as it stands, blanks too; it completes
      // nothing.
      const std::string_view line = first_pasted_line(pasted_text);
      for (std::size_t i = 0; i < line.size();) {
        const auto length = static_cast<std::size_t>(char_length(line, static_cast<int32_t>(i)));
        const std::string_view character = line.substr(i, length);
        i += length;
        const auto p = static_cast<unsigned char>(character[0]);
        // A UTF-8 character (in UTF-8 mode) goes in whole or not at all.
        if (p < ' ' || p == DELETE || reply.size() + length > limit) continue;
        if (length > 1) {
          add_reply_character(reply, limit, character);
          continue;
        }
        reply += static_cast<char>(p);
        echo_typed(character, message_width(character));
      }
      continue;
    }
    if (key & (SPEC | MOUS)) continue;
    int c = key_to_char(key);
    if (quoted) {
      quoted = false;
      if (c >= ' ' && c < DELETE && key <= 0xFF) add_name_char(reply, room, c);
      continue;
    }
    if (c == LINE_FEED || c == RETURN) {
      if (reply.empty() && !default_name.empty()) return std::string(default_name);
      return refused_if_too_long(std::move(reply), kind, limit);
    }
    if (key == abort_key) {
      run_abort();
      return std::nullopt;
    }
    if (key == quote_key) {
      quoted = true;
    } else if (c == BACKSPACE || c == DELETE) {
      erase_reply_char(reply);
    } else if (c == CTRL_U) {
      while (!reply.empty()) erase_reply_char(reply);
    } else if (key == ' ' || key == sterm || c == TAB) {
      if (complete_name(reply, kind, room)) return refused_if_too_long(std::move(reply), kind, limit);
      if (!list_and_prompt_again(prompt, default_name, kind, reply)) return std::nullopt;
    } else if (key == '?') {
      if (!list_and_prompt_again(prompt, default_name, kind, reply)) return std::nullopt;
    } else if (key == '/' && kind == NAME_FILE && expand_file_reply(reply)) {
      show_name_prompt(prompt, default_name, kind, reply);
    } else if (key > ' ' && key <= 0xFF) {
      // Blanks and control characters enter a name only quoted.
      add_name_char(reply, room, key);
    }
  }
}

CommandHandler read_command_name(std::string_view prompt) {
  std::optional<std::string> name = read_name(prompt, "", NAME_COMMAND, 128);
  if (!name) return nullptr;
  return find_command(*name);
}

Buffer* read_buffer_name(std::string_view prompt, std::string_view default_name, bool create) {
  std::optional<std::string> name =
      read_name(prompt, default_name, NAME_BUFFER, static_cast<int>(BUFFER_NAME_MAX));
  if (!name || name->empty()) return nullptr;
  return find_buffer(*name, create, 0);
}

// ---- the search prompts -------------------------------------------------------------

int show_char(int c) {
  c &= 0xFF;
  int width;
  if (c == RETURN) {
    put_message_text("<NL>");
    width = 4;
  } else if (is_control(c)) {
    put_message_text(std::string{'^', static_cast<char>(c ^ 0x40)});
    width = 2;
  } else if (utf8 && c >= 0x80) {
    const char byte = static_cast<char>(c);  // no character by itself
    width = echo_character(std::string_view(&byte, 1));
  } else {
    put_message_text(std::string(1, static_cast<char>(c)));
    width = 1;
  }
  term.flush();
  return width;
}

int show_text(std::string_view text, int column, int limit) {
  for (std::size_t i = 0; i < text.size();) {
    move_cursor(term.last_row, column);
    // A UTF-8 character (in UTF-8 mode) is shown whole.
    const auto length = static_cast<std::size_t>(char_length(text, static_cast<int32_t>(i)));
    if (length == 1) {
      column += show_char(static_cast<unsigned char>(text[i]));
    } else {
      column += echo_character(text.substr(i, length));
      term.flush();
    }
    i += length;
    // "$" marks text cut off at the limit.
    if (column >= limit && i < text.size()) {
      put_message_text("$");
      ++column;
      break;
    }
  }
  return column;
}

int prompt_with_terminator(std::string_view prompt, std::string_view default_text, int terminator) {
  if (!discmd) return 0;
  message("%s", std::string(prompt).c_str());
  int column = term_col;
  if (!default_text.empty()) {
    put_message_text("[");
    column = show_text(default_text, column + 1, 64);
    move_cursor(term.last_row, column);
    put_message_text("]");
    ++column;
  }
  std::string name = terminator == (CTRL | 'M')   ? std::string("NL")
                     : terminator == (CTRL | '[') ? std::string("META")
                                                  : key_name(terminator);
  std::string tail = "<" + name + ">: ";
  put_message_text(tail);
  column += static_cast<int>(tail.size());
  move_cursor(term.last_row, column);
  term.flush();
  return column;
}
