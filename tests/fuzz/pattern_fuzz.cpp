// Fuzz target of the pattern compiler and matcher: any pattern, any text,
// any search forward or in reverse (the input format is pattern_input.h's).
// The editor's compile and scan must not crash or hang and must agree with
// the reference matcher (reference_matcher.h) on the result, the point, the
// match, $match and every group; a disagreement is a finding. Then every
// match after the point is replaced, which must end, and one undo must give
// the text back.
#include <fcntl.h>

#include <cstdint>
#include <string>

#include "display/terminal.h"
#include "editor_state.h"
#include "fuzz_support.h"
#include "pattern_input.h"
#include "search/search_state.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fence_files(*argc, *argv);
  home_in_scratch();
  init_case_tables();
  // A long scan looks at the terminal for the abort key: here it reads
  // /dev/null, which never has one.
  int none = open("/dev/null", O_RDONLY);
  if (none >= 0) term_input_fd = none;
  remember_start_state();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::optional<pattern_input::Input> in = pattern_input::decode(data, size);
  if (!in) return 0;
  restore_start_state();
  EditorState state;
  if (!state.set_up(24, 80)) report_finding("the start-up state could not be built");
  std::string failure = pattern_input::run(*in);
  reset_search_state();
  state.tear_down();
  if (!failure.empty()) report_finding(failure);
  return 0;
}
