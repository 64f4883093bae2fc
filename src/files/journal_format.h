// The edit journal's file format: how records are written and read back.
//
// A journal is the eight bytes "TAVIKJ1\n" followed by records. A record is
// its kind (one byte), the length of its payload (a varint), the payload and
// a check: the low 32 bits of journal_checksum over kind, length and
// payload, little-endian. Numbers in payloads are unsigned LEB128 varints;
// a text is its length then its bytes (any byte values, NUL and CR
// included). Reading stops at the first record that is cut short or whose
// check fails: that record and everything after it are ignored.
//
// The first record is the header (H): format version, process id, host,
// start time, buffer name, file name (absolute; empty for a buffer with no
// file), flags, device, inode, size, modification time (seconds and
// nanoseconds) of the file the buffer was read from, and the checksum of
// that file's bytes when it is known at once. What the text was before the
// first change comes next, one of two ways:
//   F  bytes        a piece of the file's bytes, as read (a copy of the file)
//   C  size, sum    the copy is complete: its size and checksum
// for a buffer whose text was its file's (a file over a megabyte is copied
// when the editor is first idle, so that typing never waits for the copy),
// or a whole text:
//   T  count        the text is replaced by count lines, which follow in
//   X  count, texts   X records (several lines each)
// Then the changes, each at a position in the whole text (1-based line
// number, the end of the buffer counting as the number of lines + 1, and a
// byte offset):
//   I  line, offset, bytes   bytes go in (no line end among them)
//   A  line, bytes           a new line holding bytes goes in before line
//   S  line, offset          a line end goes in
//   D  line, offset, count, bytes   count bytes of the line go: these bytes
//                            (without them, only their count is known)
//   J  line                  the line's line end goes (an empty last line goes)
//   R  line, offset, bytes   the bytes there are overwritten
//   L  line, count           count lines (in X records) go in before line
// A T group may also come later: the text is then wholly replaced there (a
// filter's output, or the text itself when the file changed before it could
// be copied). A T or L group that is not complete ends the journal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace journal_format {

inline constexpr std::string_view MAGIC = "TAVIKJ1\n";
inline constexpr uint64_t VERSION = 1;

enum RecordKind : char {
  HEADER = 'H',
  FILE_BYTES = 'F',
  COPY_END = 'C',
  TEXT = 'T',
  TEXT_LINES = 'X',
  INSERT = 'I',
  ADD_LINE = 'A',
  SPLIT = 'S',
  ERASE = 'D',
  JOIN = 'J',
  REPLACE = 'R',
  LINES = 'L',
};

// Header flags.
inline constexpr uint64_t HAS_FILE = 1;        // the buffer was read from (or names) a file
inline constexpr uint64_t FILE_EXISTS = 2;     // that file existed
inline constexpr uint64_t CHECKSUM_KNOWN = 4;  // the header holds the file's checksum
inline constexpr uint64_t FROM_FILE = 8;       // the text was the file's (a copy follows in F, C)
inline constexpr uint64_t CRLF = 16;           // the file's line ends were CR LF
inline constexpr uint64_t CR_ONLY = 32;        // the file's line ends were lone CRs
inline constexpr uint64_t UNENDED_LAST = 64;   // the file's last line had no line end

struct Header {
  uint64_t version = VERSION;
  uint64_t pid = 0;
  std::string host;
  int64_t started = 0;  // seconds since the epoch
  std::string buffer_name;
  std::string file_name;
  uint64_t flags = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t mtime_seconds = 0;
  int64_t mtime_nanoseconds = 0;
  uint64_t checksum = 0;  // with CHECKSUM_KNOWN
};

// A 64-bit checksum of bytes that may arrive in pieces: the value does not
// depend on how they were cut.
class Checksum {
 public:
  void add(std::string_view bytes);
  uint64_t value() const;

 private:
  void round(uint64_t word);
  uint64_t state_ = 0x27d4eb2f165667c5ULL;
  uint64_t total_ = 0;
  unsigned char tail_[8] = {};
  unsigned tail_size_ = 0;
};
uint64_t checksum(std::string_view bytes);

// ---- writing ----------------------------------------------------------------------

void put_number(std::string& payload, uint64_t value);
void put_text(std::string& payload, std::string_view bytes);
// Appends one whole record (kind, length, payload, check) to out.
void put_record(std::string& out, RecordKind kind, std::string_view payload);
std::string header_payload(const Header& h);

// ---- reading ----------------------------------------------------------------------

struct Record {
  RecordKind kind;
  std::string_view payload;
};

// The records of a journal image, in order, up to the first that is not
// whole.
class RecordReader {
 public:
  explicit RecordReader(std::string_view image);
  bool magic_ok() const { return magic_ok_; }
  // The next whole record; false at the end or at a record cut short or
  // damaged.
  bool next(Record& record);
  // Bytes of the image up to the end of the last record next() returned.
  std::size_t position() const { return at_; }

 private:
  std::string_view image_;
  std::size_t at_ = 0;
  bool magic_ok_ = false;
};

// The fields of a payload, in order. Each read is false when the payload
// ends or the field is malformed.
class FieldReader {
 public:
  explicit FieldReader(std::string_view payload) : rest_(payload) {}
  bool number(uint64_t& value);
  bool number(int64_t& value);
  bool text(std::string_view& bytes);
  bool at_end() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

bool read_header(std::string_view payload, Header& h);

// One step of the journal after its header, views into the image.
struct Step {
  RecordKind kind;  // TEXT, LINES or a change kind
  int64_t line = 0;
  int64_t offset = 0;
  int64_t count = 0;
  std::string_view bytes;
  std::vector<std::string_view> lines;  // TEXT, LINES
};

// Everything a journal image holds, read up to its last whole record.
struct Contents {
  bool readable = false;  // the magic and a whole header are there
  Header header;
  // The copy of the file (F records), and whether a C record closed it
  // with the right size and checksum.
  std::vector<std::string_view> copy;
  bool copy_complete = false;
  uint64_t copy_checksum = 0;
  std::vector<Step> steps;
  std::size_t changes = 0;       // steps that change the text (not TEXT)
  std::size_t whole_bytes = 0;   // the image up to the end of its last whole step
  bool damaged = false;          // bytes follow that are not whole records
};
Contents read_journal(std::string_view image);

// The checksum a file's copy must have: that of all its pieces in order.
uint64_t copy_checksum(const std::vector<std::string_view>& pieces);

// A file's bytes cut into lines as the file reader cuts them, by the line
// end the whole file has (CR LF when every LF has a CR before it, CR when
// there is no LF but a CR, else LF; any other CR is a byte of its line); a
// last line without a line end is a line too.
struct FileLines {
  std::vector<std::string_view> lines;
  bool crlf = false;          // the lines end at CR LF
  bool cr_only = false;       // the lines end at CR
  bool unended_last = false;  // the last line had no line end
};
FileLines split_file_bytes(std::string_view bytes);

}  // namespace journal_format
