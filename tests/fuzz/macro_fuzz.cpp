// Fuzz target: any text run as a command file (macro_input.h) never
// crashes, never overflows, always ends and leaves the editor whole.
//
// The commands an input runs may name any file. The process is therefore
// fenced in first (fence_files): it writes only beneath the directory it
// was started in and where the fuzzer keeps its files, and reads no
// device, terminal or fifo; without the fence the target refuses to run.
// The editor runs in restricted mode with the scratch directory as HOME and
// as the only element of PATH; the input's own budget caps what files it
// reads. Each input starts from the state noted at the start. Seeds:
// corpus/macro/.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz_support.h"
#include "macro_input.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  if (!fence_files(*argc, *argv)) {
    std::fprintf(stderr, "macro fuzz: not running unfenced\n");
    std::abort();
  }
  home_in_scratch();
  macro_input::silence_terminal();
  init_case_tables();
  init_default_bindings();
  remember_start_state();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  clear_scratch();
  restore_start_state();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const char* fault = run_macro_input(text)) report_finding(fault);
  return 0;
}
