// Buffer names derived from file names.
#include "files/names.h"

#include "text/buffer.h"

std::string make_buffer_name(std::string_view file_name) {
  std::size_t slash = file_name.rfind('/');
  std::string_view last = slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
  last = last.substr(0, last.find(';'));
  return std::string(last.substr(0, 127));
}

void make_unique_name(std::string& name) {
  while (find_buffer(name, false, 0)) {
    if (name.empty() || name.back() < '0' || name.back() > '8')
      name += '0';
    else
      ++name.back();
  }
}
