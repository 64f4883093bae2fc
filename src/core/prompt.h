// Questions and replies on the message line.
#pragma once

#include <string>
#include <string_view>

struct Buffer;

// "question [y/n]? ": TRUE, FALSE or ABORT.
int ask_yes_no(std::string_view question);
// A line ended by carriage return, at most size - 1 characters.
int read_reply(std::string_view prompt, std::string& reply, int size);
