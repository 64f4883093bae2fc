// Evaluation of one token of a command line: its kind decides its value.
#pragma once

#include <string>
#include <string_view>

// Kinds of tokens, decided by the first character.
enum TokenKind : int {
  TOKEN_NULL,         // the empty token: ""
  TOKEN_ARGUMENT,     // "@": the user's answer to a prompt
  TOKEN_BUFFER_LINE,  // "#": the next line of a buffer
  TOKEN_USER,         // "%": a user variable
  TOKEN_ENVIRONMENT,  // "$": an environment variable
  TOKEN_FUNCTION,     // "&": a function
  TOKEN_DIRECTIVE,    // "!": no value
  TOKEN_LABEL,        // "*": no value
  TOKEN_NUMBER,       // "0".."9": the token itself
  TOKEN_STRING,       // '"': the token without its leading quote
  TOKEN_COMMAND,      // anything else ("-5" too): the token itself
};

TokenKind token_kind(std::string_view token);

// Evaluations nest (a function's arguments, "@" and "#" forms, procedures
// called by &call); deeper than this, an evaluation gives up with
// "%Expression nested too deeply" (ABORT) instead of running out of stack.
inline constexpr int EVALUATION_DEPTH_MAX = 400;

// The value of token in value. TRUE; FALSE when it has none (a directive
// or label, a missing "#" buffer, a failed function such as &call of a
// failing procedure); ABORT when the user aborted an "@" prompt or the
// nesting went too deep. Unknown variables and functions give "ERROR", which is a value.
int evaluate_token(std::string_view token, std::string& value);
