// Fuzz target of the tags-file parser: any bytes as one line of a tags
// file. The parser must not crash, hang or take more than linear time on
// a long line, and what it gives must hold together: a header is a line
// beginning "!_"; an entry has a name without a TAB, a file that neither
// starts nor ends with a blank, and an address that, written out again as
// ctags writes it ("\" and the delimiter escaped, "$" for a whole line),
// reads back as the same address.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "search/tags.h"

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

// The address of e as ctags writes it.
std::string written_address(const TagEntry& e) {
  if (e.address == TAG_LINE_NUMBER) return std::to_string(e.line_number) + ";\"";
  std::string s = "/^";
  for (std::size_t i = 0; i < e.text.size(); ++i) {
    char c = e.text[i];
    // A "$" at the end that is text, not the end of the line, is escaped.
    if (c == '\\' || c == '/' || (c == '$' && i + 1 == e.text.size() && !e.whole_line)) s += '\\';
    s += c;
  }
  if (e.whole_line) s += '$';
  return s + "/;\"\tf";
}

std::string check(std::string_view line) {
  TagEntry e = parse_tag_line(line);
  std::string_view plain = line;
  if (!plain.empty() && plain.back() == '\r') plain.remove_suffix(1);
  if ((e.kind == TAG_HEADER) != plain.starts_with("!_")) return "header kind disagrees with the line's start";
  if (e.kind != TAG_ENTRY) return {};
  if (e.name.empty() || e.name.find('\t') != std::string::npos) return "entry name empty or holding a TAB";
  if (e.file.empty() || blank(e.file.front()) || blank(e.file.back())) return "entry file empty or blank at an end";
  if (e.address == TAG_LINE_NUMBER && e.line_number < 1) return "line number below 1";
  TagEntry again = parse_tag_line("name\tfile\t" + written_address(e));
  if (again.kind != TAG_ENTRY || again.name != "name" || again.file != "file") return "written entry not read back";
  if (again.address != e.address) return "address kind changed when written and read back";
  if (e.address == TAG_LINE_NUMBER && again.line_number != e.line_number) return "line number changed";
  if (e.address == TAG_PATTERN && (again.text != e.text || again.whole_line != e.whole_line))
    return "pattern changed when written and read back";
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fence_files(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string failure = check(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!failure.empty()) report_finding(failure);
  return 0;
}
