// The terminal library's parameter routine behind a plain function.
#include "display/terminfo_param.h"

#include <term.h>

std::string with_parameter(const char* cap, int value) {
  if (!cap) return {};
  const char* text = tiparm(cap, value);
  return text ? std::string(text) : std::string();
}
