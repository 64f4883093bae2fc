// The edit journal's records: the checksum, writing and reading them, and
// gathering a journal image into its header, its copy of the file and its
// steps.
#include "files/journal_format.h"

#include <cstring>

namespace journal_format {

namespace {

constexpr uint64_t P1 = 0x9E3779B185EBCA87ULL;
constexpr uint64_t P2 = 0xC2B2AE3D27D4EB4FULL;
constexpr uint64_t P3 = 0x165667B19E3779F9ULL;

// bits must lie between 1 and 63: with 0 the right shift would be by 64, which the language leaves
// undefined. The callers here pass 31 and 11.
constexpr uint64_t rotate_left(uint64_t v, int bits) { return (v << bits) | (v >> (64 - bits)); }

// Reads exactly eight bytes, so the caller must have that many at p; p needs no alignment, as the
// bytes are taken one at a time.
uint64_t load_word(const unsigned char* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];  // little-endian, whatever the machine
  return v;
}

// Only the low four bytes of the 64-bit checksum are stored with a record. Writer and reader share
// this number, so changing it makes journals already on disk unreadable.
constexpr std::size_t CHECK_BYTES = 4;

}  // namespace

void Checksum::round(uint64_t word) { state_ = rotate_left(state_ + word * P2, 31) * P1; }

// The sum does not depend on how the bytes are cut into calls: bytes that do not fill a word wait
// in tail_ for the next call. Adding 5 bytes and then 6 tops the tail up with 3, mixes one word
// and keeps the last 3, just as one call with 11 would. copy_checksum relies on this.
void Checksum::add(std::string_view bytes) {
  auto p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  total_ += n;
  if (tail_size_ > 0) {
    while (n > 0 && tail_size_ < 8) {
      tail_[tail_size_++] = *p++;
      --n;
    }
    // The tail is still short of a word and the input is used up. Going on would overwrite the
    // bytes held in it.
    if (tail_size_ < 8) return;
    round(load_word(tail_));
    tail_size_ = 0;
  }
  for (; n >= 8; p += 8, n -= 8) round(load_word(p));
  std::memcpy(tail_, p, n);
  tail_size_ = static_cast<unsigned>(n);
}

// Works on a copy of the state, so more bytes may be added afterwards. The total length goes in as
// well as the unmixed tail bytes.
uint64_t Checksum::value() const {
  uint64_t h = state_ ^ (total_ * P3);
  for (unsigned i = 0; i < tail_size_; ++i) h = rotate_left(h ^ (tail_[i] * P3), 11) * P1;
  h ^= h >> 33;
  h *= P2;
  h ^= h >> 29;
  h *= P3;
  h ^= h >> 32;
  return h;
}

uint64_t checksum(std::string_view bytes) {
  Checksum c;
  c.add(bytes);
  return c.value();
}

// ---- writing ------------------------------------------------------------------------

void put_number(std::string& payload, uint64_t value) {
  // Seven bits to a byte, lowest first, the top bit set on every byte but the last: 300 becomes AC
  // 02, and 0 is the single byte 00.
  while (value >= 0x80) {
    payload += static_cast<char>((value & 0x7F) | 0x80);
    value >>= 7;
  }
  payload += static_cast<char>(value);
}

void put_text(std::string& payload, std::string_view bytes) {
  put_number(payload, bytes.size());
  payload.append(bytes);
}

void put_record(std::string& out, RecordKind kind, std::string_view payload) {
  std::size_t start = out.size();
  out += static_cast<char>(kind);
  put_number(out, payload.size());
  out.append(payload);
  // out may already hold earlier records, so the sum starts at this one. It covers the kind and
  // the length as well as the payload, and is taken before its own bytes are appended.
  uint64_t check = checksum(std::string_view(out).substr(start));
  for (std::size_t i = 0; i < CHECK_BYTES; ++i) out += static_cast<char>((check >> (8 * i)) & 0xFF);
}

// The order of the fields is the format: read_header must take them in the same order, as nothing
// in the payload names them.
std::string header_payload(const Header& h) {
  std::string p;
  put_number(p, h.version);
  put_number(p, h.pid);
  put_text(p, h.host);
  put_number(p, static_cast<uint64_t>(h.started));
  put_text(p, h.buffer_name);
  put_text(p, h.file_name);
  put_number(p, h.flags);
  put_number(p, h.device);
  put_number(p, h.inode);
  put_number(p, h.size);
  put_number(p, static_cast<uint64_t>(h.mtime_seconds));
  put_number(p, static_cast<uint64_t>(h.mtime_nanoseconds));
  put_number(p, h.checksum);
  return p;
}

// ---- reading ------------------------------------------------------------------------

namespace {

// A varint at the start of bytes: its value and length; false when it is
// cut short or longer than a 64-bit number can be.
bool parse_number(std::string_view bytes, uint64_t& value, std::size_t& used) {
  value = 0;
  for (std::size_t i = 0; i < bytes.size() && i < 10; ++i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    // Nine bytes carry 63 bits, so the tenth may add only the top one. A larger value would
    // overflow, or announce an eleventh byte.
    if (i == 9 && b > 1) return false;
    value |= static_cast<uint64_t>(b & 0x7F) << (7 * i);
    if (!(b & 0x80)) {
      used = i + 1;
      return true;
    }
  }
  return false;
}

}  // namespace

RecordReader::RecordReader(std::string_view image) : image_(image) {
  magic_ok_ = image.substr(0, MAGIC.size()) == MAGIC;
  // Without the magic the position is put at the end, so that next finds no record.
  at_ = magic_ok_ ? MAGIC.size() : image.size();
}

// On false neither the record nor the position changes, so the position stays at the end of the
// last good record. The payload handed out is a view into the image.
bool RecordReader::next(Record& record) {
  std::string_view rest = image_.substr(at_);
  if (rest.size() < 2) return false;
  uint64_t length = 0;
  std::size_t used = 0;
  if (!parse_number(rest.substr(1), length, used)) return false;
  std::size_t head = 1 + used;
  // Compared by subtraction, since a damaged length could be so large that adding to it wraps
  // around. The first test keeps the second from going below zero.
  if (length > rest.size() - head || rest.size() - head - length < CHECK_BYTES) return false;
  std::string_view checked = rest.substr(0, head + length);
  uint64_t check = 0;
  for (std::size_t i = 0; i < CHECK_BYTES; ++i)
    check |= static_cast<uint64_t>(static_cast<unsigned char>(rest[head + length + i])) << (8 * i);
  if (check != (checksum(checked) & 0xFFFFFFFFULL)) return false;
  record.kind = static_cast<RecordKind>(rest[0]);
  record.payload = rest.substr(head, length);
  at_ += head + length + CHECK_BYTES;
  return true;
}

bool FieldReader::number(uint64_t& value) {
  std::size_t used = 0;
  if (!parse_number(rest_, value, used)) return false;
  rest_.remove_prefix(used);
  return true;
}

bool FieldReader::number(int64_t& value) {
  uint64_t v = 0;
  if (!number(v)) return false;
  value = static_cast<int64_t>(v);
  return true;
}

bool FieldReader::text(std::string_view& bytes) {
  uint64_t length = 0;
  // The length is compared with what is left after its own bytes were taken.
  if (!number(length) || length > rest_.size()) return false;
  bytes = rest_.substr(0, length);
  rest_.remove_prefix(length);
  return true;
}

bool read_header(std::string_view payload, Header& h) {
  FieldReader f(payload);
  std::string_view host, buffer_name, file_name;
  bool ok = f.number(h.version) && f.number(h.pid) && f.text(host) && f.number(h.started) &&
            f.text(buffer_name) && f.text(file_name) && f.number(h.flags) && f.number(h.device) &&
            f.number(h.inode) && f.number(h.size) && f.number(h.mtime_seconds) &&
            f.number(h.mtime_nanoseconds) && f.number(h.checksum);
  if (!ok || h.version != VERSION) return false;
  h.host = host;
  h.buffer_name = buffer_name;
  h.file_name = file_name;
  return true;
}

namespace {

// Reads a change record's fields into step; false when they do not fit its
// kind.
bool read_change(const Record& r, Step& step) {
  FieldReader f(r.payload);
  step.kind = r.kind;
  bool ok = false;
  switch (r.kind) {
    case INSERT:
    case REPLACE:
      ok = f.number(step.line) && f.number(step.offset) && f.text(step.bytes);
      break;
    case ADD_LINE:
      ok = f.number(step.line) && f.text(step.bytes);
      break;
    case SPLIT:
      ok = f.number(step.line) && f.number(step.offset);
      break;
    case ERASE:
      ok = f.number(step.line) && f.number(step.offset) && f.number(step.count);
      // The erased bytes may be left out, but when present they must be exactly count long: a
      // count of 3 goes with "abc", not with "ab".
      if (ok && !f.at_end()) ok = f.text(step.bytes) && step.bytes.size() == static_cast<uint64_t>(step.count);
      break;
    case JOIN:
      ok = f.number(step.line);
      break;
    default:
      return false;
  }
  // Surplus bytes make the record malformed too. A number too big for the signed field comes out
  // negative and is refused here.
  return ok && f.at_end() && step.line >= 1 && step.offset >= 0 && step.count >= 0;
}

// Adds the lines of an X record to a group still short of `wanted` lines;
// false when the record is malformed or holds more lines than are wanted.
bool read_lines(const Record& r, std::vector<std::string_view>& lines, uint64_t wanted) {
  FieldReader f(r.payload);
  uint64_t count = 0;
  // The subtraction cannot wrap: read_journal closes a group as soon as it is full, so lines never
  // holds more than wanted.
  if (!f.number(count) || count > wanted - lines.size()) return false;
  for (uint64_t i = 0; i < count; ++i) {
    std::string_view line;
    if (!f.text(line)) return false;
    lines.push_back(line);
  }
  return f.at_end();
}

}  // namespace

// The lines, bytes and copy pieces in the result are views into image, which must outlive it.
// Reading stops at the first record that fails, and what came before it is kept.
Contents read_journal(std::string_view image) {
  Contents c;
  RecordReader reader(image);
  Record r{};
  if (!reader.magic_ok() || !reader.next(r) || r.kind != HEADER || !read_header(r.payload, c.header)) {
    // An empty image is neither readable nor damaged.
    c.damaged = !image.empty();
    return c;
  }
  c.readable = true;
  c.whole_bytes = reader.position();

  // A T or L group: the step being gathered and how many lines it wants.
  Step group{};
  uint64_t wanted = 0;
  bool in_group = false;
  auto finish_group = [&] {
    // An L group counts as a change; a T group is a step but not counted.
    if (group.kind == LINES) ++c.changes;
    c.steps.push_back(std::move(group));
    group = Step{};
    in_group = false;
    c.whole_bytes = reader.position();
  };
  bool stopped = false;
  while (!stopped && reader.next(r)) {
    if (in_group) {
      // Any other kind inside a group ends the reading, and the unfinished group is dropped whole,
      // since it is not yet among the steps.
      stopped = r.kind != TEXT_LINES || !read_lines(r, group.lines, wanted);
      // A group may span records: 5 lines can come as 3 and then 2. Until the last has come,
      // whole_bytes stays before the group's first record.
      if (!stopped && group.lines.size() == wanted) finish_group();
      continue;
    }
    switch (r.kind) {
      case FILE_BYTES:
        c.copy.push_back(r.payload);
        c.whole_bytes = reader.position();
        break;
      case COPY_END: {
        FieldReader f(r.payload);
        uint64_t size = 0, sum = 0;
        if (!f.number(size) || !f.number(sum) || !f.at_end()) {
          stopped = true;
          break;
        }
        std::size_t total = 0;
        for (std::string_view piece : c.copy) total += piece.size();
        c.copy_checksum = sum;
        // A copy that does not match does not stop the reading; it is only left marked as
        // incomplete.
        c.copy_complete = total == size && copy_checksum(c.copy) == sum;
        c.whole_bytes = reader.position();
        break;
      }
      case TEXT:
      case LINES: {
        FieldReader f(r.payload);
        group = Step{};
        group.kind = r.kind;
        bool ok = r.kind == TEXT ? f.number(wanted) : f.number(group.line) && f.number(wanted);
        if (!ok || !f.at_end() || (r.kind == LINES && group.line < 1)) {
          stopped = true;
          break;
        }
        in_group = true;
        // A group of no lines has no X record to close it, so it is closed at once; otherwise the
        // next record would be taken for a part of it.
        if (wanted == 0) finish_group();
        break;
      }
      // Kinds that have no place here, such as a second header or an X record outside a group, are
      // refused by read_change and end the reading.
      default: {
        Step step;
        if (!read_change(r, step)) {
          stopped = true;
          break;
        }
        c.steps.push_back(std::move(step));
        ++c.changes;
        c.whole_bytes = reader.position();
      }
    }
  }
  // True for a torn last record, a refused one and a group cut short alike: each leaves bytes past
  // the last whole step.
  c.damaged = c.whole_bytes < image.size();
  return c;
}

uint64_t copy_checksum(const std::vector<std::string_view>& pieces) {
  Checksum sum;
  for (std::string_view piece : pieces) sum.add(piece);
  return sum.value();
}

FileLines split_file_bytes(std::string_view bytes) {
  FileLines f;
  // The line end the whole file has: CR LF when every LF has a CR before
  // it, CR when there is no LF but a CR, else LF; any other CR is a byte of
  // its line.
  bool any_lf = false, every_lf_after_cr = true;
  for (std::size_t at = bytes.find('\n'); at != std::string_view::npos; at = bytes.find('\n', at + 1)) {
    any_lf = true;
    every_lf_after_cr = every_lf_after_cr && at > 0 && bytes[at - 1] == '\r';
  }
  f.crlf = any_lf && every_lf_after_cr;
  f.cr_only = !any_lf && bytes.find('\r') != std::string_view::npos;
  // With mixed ends, as in "a\r\nb\n", the lines are cut at LF, and the first keeps its CR: "a\r"
  // and "b".
  const std::string_view end = f.crlf ? "\r\n" : f.cr_only ? "\r" : "\n";
  std::size_t start = 0;
  for (std::size_t at = bytes.find(end); at != std::string_view::npos; at = bytes.find(end, start)) {
    f.lines.push_back(bytes.substr(start, at - start));
    start = at + end.size();
  }
  // Bytes after the last line end form a line of their own: "a\nb" gives two lines with
  // unended_last set, "a\n" gives one without it, and empty input gives none.
  if (start < bytes.size()) {
    f.lines.push_back(bytes.substr(start));
    f.unended_last = true;
  }
  return f;
}

}  // namespace journal_format
