// Fuzz target: journals of any content, whole, cut short or damaged,
// replayed into a buffer.
//
// The input describes a journal record by record (random bytes would almost
// never pass the records' checks, so the target writes the records and
// their checks itself): a whole text to begin from, then changes of every
// kind at any line, offset and count, fitting the text or not. The image
// may then be cut, or have one byte damaged, where the input says. Reading
// it and replaying it into a buffer through the editing primitives must not
// fail in any way the sanitizers see, and:
// - the steps read from the image cut at any byte are the first steps of
//   the whole image, in order and unchanged (a record cut short or damaged
//   ends the journal, it never changes what came before);
// - the journal the replayed buffer keeps of its own changes replays, into
//   a buffer of its own, to the same text: what the primitives tell the
//   journal is all there is to know about a change.
//
// Input layout:
//   byte 0   the lines of the text to begin from (0 to 15), then
//   byte 1   bits 0-1: 0 whole, 1 cut, 2 one byte damaged; the position is
//            bytes 2-3 (little-endian) modulo the image's size
//   bytes 2-3  the position
//   then     the lines of the text (a length byte modulo 24, then the
//            bytes), then changes until the input ends: a kind byte (modulo
//            8: insertion, new line, split, deletion, join, overwrite,
//            lines, whole text), a line byte, an offset byte, a count byte
//            and, for the kinds that carry bytes or lines, as for the text
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "display/message.h"
#include "editor_state.h"
#include "files/journal.h"
#include "files/journal_format.h"
#include "files/recovery.h"
#include "fuzz_support.h"
#include "key_script.h"
#include "text/buffer.h"
#include "text/line.h"
#include "text/settings.h"
#include "text/window.h"

namespace jf = journal_format;

namespace {

// Reads the input's bytes in order; past its end every byte is 0.
class Input {
 public:
  Input(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool more() const { return at_ < size_; }
  unsigned byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::string bytes(std::size_t n) {
    n = std::min(n, size_ - std::min(at_, size_));
    std::string out(reinterpret_cast<const char*>(data_) + at_, n);
    at_ += n;
    return out;
  }
  std::string text() { return bytes(byte() % 24); }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Writes the records of a journal of a buffer without a file.
class Image {
 public:
  Image() : image_(jf::MAGIC) {
    jf::Header h;
    h.buffer_name = "fuzzed";
    put(jf::HEADER, jf::header_payload(h));
  }
  void group(jf::RecordKind kind, uint64_t line, const std::vector<std::string>& lines) {
    std::string p;
    if (kind == jf::LINES) jf::put_number(p, line);
    jf::put_number(p, lines.size());
    put(kind, p);
    if (lines.empty()) return;
    p.clear();
    jf::put_number(p, lines.size());
    for (const std::string& l : lines) jf::put_text(p, l);
    put(jf::TEXT_LINES, p);
  }
  void put(jf::RecordKind kind, const std::string& payload) { jf::put_record(image_, kind, payload); }
  std::string& bytes() { return image_; }

 private:
  std::string image_;
};

std::vector<std::string> some_lines(Input& in, unsigned count) {
  std::vector<std::string> lines;
  for (unsigned i = 0; i < count; ++i) lines.push_back(in.text());
  return lines;
}

void add_change(Input& in, Image& image) {
  unsigned kind = in.byte() % 8;
  uint64_t line = 1 + in.byte() % 20;
  uint64_t offset = in.byte() % 40;
  uint64_t count = in.byte() % 40;
  std::string p;
  jf::put_number(p, line);
  switch (kind) {
    case 0:
    case 5:
      jf::put_number(p, offset);
      jf::put_text(p, in.text());
      image.put(kind == 0 ? jf::INSERT : jf::REPLACE, p);
      break;
    case 1:
      jf::put_text(p, in.text());
      image.put(jf::ADD_LINE, p);
      break;
    case 2:
      jf::put_number(p, offset);
      image.put(jf::SPLIT, p);
      break;
    case 3:
      jf::put_number(p, offset);
      jf::put_number(p, count);
      image.put(jf::ERASE, p);
      break;
    case 4:
      image.put(jf::JOIN, p);
      break;
    case 6:
      image.group(jf::LINES, line, some_lines(in, static_cast<unsigned>(count % 4)));
      break;
    default:
      image.group(jf::TEXT, 0, some_lines(in, static_cast<unsigned>(count % 4)));
      break;
  }
}

bool same_step(const jf::Step& a, const jf::Step& b) {
  return a.kind == b.kind && a.line == b.line && a.offset == b.offset && a.count == b.count &&
         a.bytes == b.bytes && a.lines == b.lines;
}

std::vector<std::string> text_of(const Buffer* b) {
  std::vector<std::string> out;
  for (const Line* l = b->header->next(); l != b->header; l = l->next()) out.emplace_back(l->view());
  return out;
}

// Replays image into a new buffer of that name (current and shown); its
// text, or nothing when the journal has no text to begin from.
bool replay_into(const std::string& name, std::string_view image, std::vector<std::string>& text) {
  jf::Contents c = jf::read_journal(image);
  std::string storage;
  std::vector<std::string_view> lines;
  std::size_t from = 0;
  if (!c.readable || !own_text(c, storage, lines, from)) return false;
  Buffer* b = find_buffer(name, true, 0);
  if (!b || switch_to_buffer(b) != TRUE) report_finding("no buffer to replay into");
  set_whole_text(b, lines);
  replay_steps(c.steps, from);
  text = text_of(b);
  return true;
}

int no_keys() { report_finding("replaying a journal asked for a key"); }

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
  Input in(data, size);
  unsigned text_lines = in.byte() % 16;
  unsigned how = in.byte() & 3;
  std::size_t position = in.byte();
  position |= static_cast<std::size_t>(in.byte()) << 8;

  Image image;
  image.group(jf::TEXT, 0, some_lines(in, text_lines));
  std::size_t beginning = image.bytes().size();
  while (in.more()) add_change(in, image);
  std::string& bytes = image.bytes();
  const jf::Contents whole = jf::read_journal(bytes);
  if (!whole.readable || whole.damaged) report_finding("a journal as written does not read back whole");
  if (how == 1 || how == 2) {
    std::size_t at = beginning + position % (bytes.size() - beginning + 1);
    if (how == 1)
      bytes.resize(at);
    else if (at < bytes.size())
      bytes[at] = static_cast<char>(bytes[at] ^ 0xA5);
  }

  // Every cut of the image reads as the first steps of the whole.
  for (std::size_t cut = beginning; cut <= bytes.size(); cut += 1 + bytes.size() / 64) {
    jf::Contents part = jf::read_journal(std::string_view(bytes).substr(0, cut));
    if (part.steps.size() > whole.steps.size()) report_finding("a cut journal has more steps than the whole");
    for (std::size_t i = 0; i < part.steps.size(); ++i)
      if (!same_step(part.steps[i], whole.steps[i]))
        report_finding("step " + std::to_string(i) + " of a journal cut at " + std::to_string(cut) +
                       " differs from the whole journal's");
  }

  clear_scratch();
  restore_start_state();
  EditorState state;
  if (!state.set_up(24, 80)) report_finding("the start-up state could not be built");
  KeyScript keys({}, no_keys);
  journalflag = TRUE;
  start_journaling();
  std::vector<std::string> replayed, again;
  if (replay_into("replayed", bytes, replayed)) {
    Buffer* first = current_buffer;
    sync_journals();
    std::string own = read_whole_file(journal_path(first));
    if (own.empty()) report_finding("the replayed buffer keeps no journal: " + last_message);
    if (!replay_into("again", own, again)) report_finding("the replayed buffer's journal cannot be replayed");
    if (again != replayed)
      report_finding("the replayed buffer's own journal gives another text (" + std::to_string(again.size()) +
                     " lines, not " + std::to_string(replayed.size()) + ")");
  }
  stop_journaling();
  state.tear_down();
  return 0;
}
