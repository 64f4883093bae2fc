// Fuzz target of the pattern compiler and matcher: any pattern, any text,
// any search forward or in reverse (the input format is pattern_input.h's).
// The editor's compile and scan must not crash or hang and must agree with
// the reference matcher on the result, the point, the match, $match and
// every group; a disagreement is reported and aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pattern_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = pattern_input::set_up_editor();
  if (!ready) return 0;
  std::optional<pattern_input::Input> in = pattern_input::decode(data, size);
  if (!in) return 0;
  std::string failure = pattern_input::run(*in);
  if (!failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
