// Fuzz target: any bytes read into a buffer and written back.
//
// The input's bytes become a file, which is read into a buffer (read_in),
// inserted into an empty buffer (insert_file_text), saved over itself
// (write_out, "w") and appended to another file (write_out, "a"). Every
// line must arrive exactly as a plain model of the reader splits the bytes
// (the file's line end is CR LF when every LF has a CR before it, CR when
// there is no LF but a CR, LF otherwise; a CR that ends no line is a byte
// of its line), and the saved file must be the input byte for byte,
// whatever line ends it mixes. In a CRYPT buffer the text read is
// deciphered (every byte outside 32..126 as it was, every line as long as
// in the file) and saving enciphers it again into the same bytes. Reads
// and writes go through the file layer's system-call table in pieces of
// the size the input asks for, so line ends fall on every boundary of the
// layer's buffers; a long first line takes every line length through the
// growth of the line buffer.
//
// Input layout:
//   byte 0   bytes per read() (0: as many as asked for; at least 1/512 of
//            the file)
//   byte 1   bytes per write() (0: as many as given; the same floor)
//   byte 2   bits 0-6: the first line starts with that many times 1031
//            bytes "x"; bit 7: safe saving off ($ssave), so the file is
//            written in place
//   byte 3   bit 0: the buffer is in CRYPT mode with a key
//   then     the file's bytes
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "display/message.h"
#include "editor_state.h"
#include "files/crypt.h"
#include "files/file_commands.h"
#include "files/fileio.h"
#include "fuzz_support.h"
#include "key_script.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/window.h"

namespace {

constexpr std::size_t STRETCH_STEP = 1031;
// Pieces are made larger on big files, so that no file takes more than
// about this many system calls to read or write.
constexpr std::size_t MOST_PIECES = 512;

std::size_t read_piece = 0;
std::size_t write_piece = 0;

ssize_t read_in_pieces(int fd, void* data, std::size_t size) {
  if (read_piece && size > read_piece) size = read_piece;
  return ::read(fd, data, size);
}

ssize_t write_in_pieces(int fd, const void* data, std::size_t size) {
  if (write_piece && size > write_piece) size = write_piece;
  return ::write(fd, data, size);
}

int no_sync(int) { return 0; }  // nothing here needs to survive a crash

int no_keys() { report_finding("reading or writing a file asked for a key"); }

// How the reader must split the bytes: the lines, and whether the last one
// has no line end.
struct ModelFile {
  std::vector<std::string_view> lines;
  bool last_unended = false;
};

// The line end of the whole file: CR LF when every LF has a CR before it,
// CR when there is no LF but a CR, else LF.
std::string_view model_line_end(std::string_view bytes) {
  bool lf = false;
  bool lone_lf = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n') continue;
    lf = true;
    if (i == 0 || bytes[i - 1] != '\r') lone_lf = true;
  }
  if (lf && !lone_lf) return "\r\n";
  if (!lf && bytes.find('\r') != std::string_view::npos) return "\r";
  return "\n";
}

ModelFile split_lines(std::string_view bytes) {
  ModelFile m;
  const std::string_view end = model_line_end(bytes);
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t found = bytes.find(end, at);
    if (found == std::string_view::npos) {
      m.lines.push_back(bytes.substr(at));
      m.last_unended = true;
      break;
    }
    m.lines.push_back(bytes.substr(at, found - at));
    at = found + end.size();
  }
  return m;
}

std::string shown(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes.substr(0, 60)) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      static const char digits[] = "0123456789abcdef";
      out += "\\x";
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  if (bytes.size() > 60) out += "...";
  return out;
}

// Deciphered text keeps every byte outside the cipher's range 32..126.
bool same_outside_cipher_range(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    bool printable = a[i] >= 32 && a[i] <= 126;
    if (printable != (b[i] >= 32 && b[i] <= 126) || (!printable && a[i] != b[i])) return false;
  }
  return true;
}

void expect_lines(const Buffer* b, const ModelFile& m, bool deciphered, const std::string& how) {
  std::size_t i = 0;
  for (const Line* l = b->header->next(); l != b->header; l = l->next(), ++i) {
    if (i >= m.lines.size())
      report_finding(how + " made more lines than the file has (" + std::to_string(m.lines.size()) +
                     ")");
    if (deciphered ? !same_outside_cipher_range(l->view(), m.lines[i]) : l->view() != m.lines[i])
      report_finding(how + ": line " + std::to_string(i + 1) + " is \"" + shown(l->view()) +
                     "\", the file has \"" + shown(m.lines[i]) + "\"");
  }
  if (i != m.lines.size())
    report_finding(how + " made " + std::to_string(i) + " lines, the file has " +
                   std::to_string(m.lines.size()));
}

void expect_file(const std::string& name, const std::string& want, const std::string& how) {
  std::string got = read_whole_file(name);
  if (got == want) return;
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  report_finding(how + " wrote " + std::to_string(got.size()) + " bytes where " +
                 std::to_string(want.size()) + " were due, first difference at byte " +
                 std::to_string(at) + ": \"" + shown(std::string_view(got).substr(at)) +
                 "\" instead of \"" + shown(std::string_view(want).substr(at)) + "\"");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fence_files(*argc, *argv);
  home_in_scratch();
  init_case_tables();
  remember_start_state();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::string bytes(static_cast<std::size_t>(data[2] & 0x7F) * STRETCH_STEP, 'x');
  bytes.append(reinterpret_cast<const char*>(data) + 4, size - 4);
  const bool crypt = data[3] & 1;
  std::size_t smallest_piece = bytes.size() / MOST_PIECES;
  read_piece = data[0] ? std::max<std::size_t>(data[0], smallest_piece) : 0;
  write_piece = data[1] ? std::max<std::size_t>(data[1], smallest_piece) : 0;
  const ModelFile model = split_lines(bytes);

  clear_scratch();
  restore_start_state();
  ssave = (data[2] & 0x80) ? FALSE : TRUE;
  const std::string name = scratch_dir() + "/a r\u00e9al dir/the file read and saved.txt";
  const std::string appended = scratch_dir() + "/a r\u00e9al dir/appended to.txt";
  const std::string before_append = "already there\n";
  write_scratch_file(name, bytes);
  write_scratch_file(appended, before_append);

  EditorState state;
  if (!state.set_up(24, 80)) report_finding("the start-up state could not be built");
  KeyScript keys({}, no_keys);
  if (crypt) {
    current_buffer->modes |= MD_CRYPT;
    current_buffer->crypt_key = encipher_key("fuzz key");
  }
  file_calls.read = read_in_pieces;
  file_calls.write = write_in_pieces;
  file_calls.fsync = no_sync;

  if (read_in(name, false) != TRUE) report_finding("read_in failed: " + last_message);
  if (current_buffer->buffer_flags & (BF_TRUNCATED | BF_CHANGED))
    report_finding("read_in left the buffer truncated or changed: " + last_message);
  expect_lines(current_buffer, model, crypt, "read_in");

  const std::string& want = bytes;
  if (write_out(name, "w") != TRUE) report_finding("saving failed: " + last_message);
  expect_file(name, want, ssave ? "saving through a new file" : "saving in place");
  if (write_out(appended, "a") != TRUE) report_finding("appending failed: " + last_message);
  expect_file(appended, before_append + want, "appending");

  // The same bytes inserted into an empty buffer make the same lines.
  Buffer* other = find_buffer("inserted", true, 0);
  if (!other || switch_to_buffer(other) != TRUE) report_finding("no buffer to insert into");
  write_scratch_file(name, bytes);
  if (insert_file_text(name) != TRUE) report_finding("insert_file_text failed: " + last_message);
  expect_lines(other, model, false, "insert_file_text");

  file_calls = real_file_calls;
  state.tear_down();
  return 0;
}
