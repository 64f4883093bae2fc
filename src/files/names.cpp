// Buffer names derived from file names.
#include "files/names.h"

#include "text/buffer.h"

std::string make_buffer_name(std::string_view file_name) {
  std::size_t slash = file_name.rfind('/');
  std::string_view last = slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
  last = last.substr(0, last.find(';'));
  return std::string(last.substr(0, 127));
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Keeps a name that grew past BUFFER_NAME_MAX within it by dropping the
// character in front of its digit tail, so the tail keeps counting instead
// of being cut off (find_buffer cuts names, which would make the name found
// differ from the name tried).
void keep_within_limit(std::string& name) {
  while (name.size() > BUFFER_NAME_MAX) {
    std::size_t tail = name.size();
    while (tail > 0 && is_digit(name[tail - 1])) --tail;
    name.erase(tail > 0 ? tail - 1 : 0, 1);
  }
}

}  // namespace

void make_unique_name(std::string& name) {
  keep_within_limit(name);
  while (find_buffer(name, false, 0)) {
    if (name.empty() || name.back() < '0' || name.back() > '8')
      name += '0';
    else
      ++name.back();
    keep_within_limit(name);
  }
}
