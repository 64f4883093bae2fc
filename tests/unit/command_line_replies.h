// Replies for prompts given the way a running command line gives them: the
// replies become quoted tokens of a real command line, which is made the
// running line (running_command_line set) for the object's lifetime, so the
// prompts take them through the command-line interpreter in order. When
// they run out, every further reply is empty.
//
//   CommandLineReplies replies({"nop", "M-q"});
//   EXPECT_EQ(bind_to_key(FALSE, 1), TRUE);
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/prompt.h"
#include "macro/command_line.h"

class CommandLineReplies {
 public:
  explicit CommandLineReplies(const std::vector<std::string>& replies)
      : saved_rest_(command_line_rest), saved_running_(running_command_line) {
    for (const std::string& reply : replies) line_ += " " + quoted(reply);
    command_line_rest = line_;
    running_command_line = 1;
  }
  ~CommandLineReplies() {
    command_line_rest = saved_rest_;
    running_command_line = saved_running_;
  }
  CommandLineReplies(const CommandLineReplies&) = delete;
  CommandLineReplies& operator=(const CommandLineReplies&) = delete;

  // The part of the line no prompt has taken yet.
  static std::string_view rest() { return command_line_rest; }

  // reply as a token whose value is the reply: as it stands when it is a
  // plain word (the whole token area is then the reply's); otherwise a
  // string literal: a double quote, the text with "~" before every "~" and
  // double quote, a closing double quote.
  static std::string quoted(std::string_view reply) {
    bool plain = !reply.empty() && std::string_view("@#%$&!*\"").find(reply[0]) == std::string_view::npos &&
                 reply.find_first_of(" \t~\"") == std::string_view::npos;
    if (plain) return std::string(reply);
    std::string token = "\"";
    for (char c : reply) {
      if (c == '~' || c == '"') token += '~';
      token += c;
    }
    return token + "\"";
  }

 private:
  std::string line_;
  std::string_view saved_rest_;
  int saved_running_;
};
