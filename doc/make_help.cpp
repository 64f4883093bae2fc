// Writes the help file from its template, with every key taken from the
// binding table the editor starts with, so that the help cannot name a key
// the editor does not have:
//   {{command}}             the command's first key, or "M-X command"
//   @ command  description  a row: the command's keys, its name and the
//                           description, wrapped; lines indented by 20 or
//                           more blanks after it continue the description
//   @@DEFAULT-KEYS@@        every default binding, by kind of key
// A command the editor does not have is an error, and so the build fails.
//
//   tavik_make_help TEMPLATE OUTPUT
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/keys.h"
#include "text/buffer.h"

namespace {

constexpr std::size_t KEYS_WIDTH = 13;
constexpr std::size_t COMMAND_WIDTH = 26;
constexpr std::size_t LINE_WIDTH = 79;
constexpr std::size_t CONTINUATION_INDENT = 20;

struct Failure {
  std::string text;
};

// A key's name as the help file writes it: a blank as SPC.
std::string shown_key(int code) {
  std::string name = key_name(code);
  if (!name.empty() && name.back() == ' ') name.replace(name.size() - 1, 1, "SPC");
  return name;
}

std::vector<std::string> keys_of(std::string_view command) {
  CommandHandler handler = find_command(command);
  if (!handler) throw Failure{"no command named " + std::string(command)};
  std::vector<std::string> keys;
  for (int i = 0; i < binding_count(); ++i)
    if (key_bindings[i].kind == BIND_COMMAND && key_bindings[i].command == handler)
      keys.push_back(shown_key(key_bindings[i].code));
  return keys;
}

std::string pad(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

std::string replace_inline(const std::string& line) {
  std::string out;
  std::size_t at = 0;
  for (;;) {
    std::size_t open = line.find("{{", at);
    if (open == std::string::npos) break;
    std::size_t close = line.find("}}", open);
    if (close == std::string::npos) throw Failure{"unclosed {{ in: " + line};
    std::string command = line.substr(open + 2, close - open - 2);
    std::vector<std::string> keys = keys_of(command);
    out += line.substr(at, open - at);
    out += keys.empty() ? "M-X " + command : keys.front();
    at = close + 2;
  }
  return out + line.substr(at);
}

// One row: keys, command, and the description wrapped at LINE_WIDTH.
std::string row(const std::string& command, const std::string& description) {
  std::string keys;
  for (const std::string& k : keys_of(command)) keys += (keys.empty() ? "" : " ") + k;
  if (keys.size() >= KEYS_WIDTH) throw Failure{"the keys of " + command + " are too many for a row"};
  std::string head = pad(keys, KEYS_WIDTH - 1) + " " + pad(command, COMMAND_WIDTH - 1) + " ";
  std::string indent(head.size(), ' ');
  std::string out;
  std::string line = head;
  std::istringstream words(description);
  bool first_word = true;
  for (std::string word; words >> word; first_word = false) {
    if (!first_word && line.size() + 1 + word.size() > LINE_WIDTH) {
      out += line + "\n";
      line = indent;
      first_word = true;
    }
    line += (first_word ? "" : " ") + word;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return out + line + "\n";
}

std::string default_keys() {
  struct Kind {
    const char* heading;
    bool (*has)(int code);
  };
  static const Kind kinds[] = {
      {"Control keys", [](int c) { return (c & ~(CTRL | 0xFF)) == 0; }},
      {"CTRL-X and a key", [](int c) { return (c & CTLX) != 0; }},
      {"Escape (meta) and a key", [](int c) { return (c & (META | CTLX)) == META; }},
      {"Alt keys", [](int c) { return (c & (ALTD | CTLX | META)) == ALTD; }},
      {"Function and cursor keys", [](int c) { return (c & (SPEC | CTLX | META | ALTD)) == SPEC; }},
      {"Mouse keys (while $mouse is on)", [](int c) { return (c & (MOUS | CTLX | META | ALTD | SPEC)) == MOUS; }},
  };
  std::string out;
  int listed = 0;
  for (const Kind& kind : kinds) {
    std::string rows;
    for (int i = 0; i < binding_count(); ++i) {
      const KeyBinding& b = key_bindings[i];
      if (b.kind != BIND_COMMAND || !kind.has(b.code)) continue;
      rows += "  " + pad(shown_key(b.code), KEYS_WIDTH - 1) + binding_name(b) + "\n";
      ++listed;
    }
    if (!rows.empty()) out += (out.empty() ? "" : "\n") + std::string(kind.heading) + "\n" + rows;
  }
  if (listed != binding_count()) throw Failure{"a default binding fits no kind of key"};
  return out;
}

bool is_continuation(const std::string& line) {
  return line.size() > CONTINUATION_INDENT && line.find_first_not_of(' ') >= CONTINUATION_INDENT;
}

std::string expand(std::istream& in) {
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line == "@@DEFAULT-KEYS@@") {
      out += default_keys();
    } else if (line.rfind("@ ", 0) == 0) {
      std::istringstream fields(line.substr(2));
      std::string command, description, word;
      fields >> command;
      std::getline(fields, description);
      while (i + 1 < lines.size() && is_continuation(lines[i + 1])) description += " " + lines[++i];
      out += row(command, description);
    } else {
      out += replace_inline(line) + "\n";
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: tavik_make_help TEMPLATE OUTPUT\n";
    return 2;
  }
  init_case_tables();
  init_default_bindings();
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "tavik_make_help: cannot read " << argv[1] << "\n";
    return 1;
  }
  try {
    std::string text = expand(in);
    std::ofstream out(argv[2], std::ios::binary);
    out << text;
    if (!out.flush()) {
      std::cerr << "tavik_make_help: cannot write " << argv[2] << "\n";
      return 1;
    }
  } catch (const Failure& f) {
    std::cerr << argv[1] << ": " << f.text << "\n";
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}
