// Tag lookup: the tags-file parser, the index of a tags file, and the
// commands tag-word, re-tag-word and back-from-tag-word.
#include "search/tags.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <new>
#include <optional>

#include "commands/motion.h"
#include "commands/words.h"
#include "core/editor.h"
#include "core/prompt.h"
#include "display/message.h"
#include "files/file_commands.h"
#include "text/buffer.h"
#include "text/characters.h"
#include "text/line.h"
#include "text/line_numbers.h"
#include "text/position.h"
#include "text/status.h"
#include "text/window.h"

// ---- the entries of a tags file ------------------------------------------------

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// What may follow an address: nothing, blanks, or ;" and then nothing or
// a TAB before the extension fields.
bool address_ends(std::string_view rest) {
  if (rest.starts_with(";\"")) {
    rest.remove_prefix(2);
    return rest.empty() || rest.front() == '\t';
  }
  for (char c : rest)
    if (!is_blank(c)) return false;
  return true;
}

// A pattern /^text$/ or ?^text$? at the start of s: its text into e, and
// what follows the closing delimiter. nullopt when s holds none.
std::optional<std::string_view> parse_pattern(std::string_view s, TagEntry& e) {
  if (s.size() < 2 || (s[0] != '/' && s[0] != '?') || s[1] != '^') return std::nullopt;
  const char delimiter = s[0];
  std::string text;
  bool last_escaped = false;
  for (std::size_t i = 2; i < s.size(); ++i) {
    char c = s[i];
    if (c == delimiter) {
      // A "$" just before the delimiter anchors the end of the line, unless
      // a backslash made it a character of the text.
      bool whole = !text.empty() && text.back() == '$' && !last_escaped;
      if (whole) text.pop_back();
      e.address = TAG_PATTERN;
      e.text = std::move(text);
      e.whole_line = whole;
      return s.substr(i + 1);
    }
    last_escaped = c == '\\' && i + 1 < s.size();
    if (last_escaped) c = s[++i];
    text += c;
  }
  return std::nullopt;
}

// A line number at the start of s (1 or more, at most INT_MAX), or a line
// number, ";" and a pattern, which then counts: the line may have moved.
std::optional<std::string_view> parse_line_number(std::string_view s, TagEntry& e) {
  std::size_t i = 0;
  long long value = 0;
  for (; i < s.size() && is_digit(s[i]); ++i) {
    value = value * 10 + (s[i] - '0');
    if (value > INT_MAX) return std::nullopt;
  }
  if (i == 0 || value == 0) return std::nullopt;
  e.address = TAG_LINE_NUMBER;
  e.line_number = static_cast<int>(value);
  std::string_view rest = s.substr(i);
  if (rest.size() > 1 && rest[0] == ';' && (rest[1] == '/' || rest[1] == '?')) return parse_pattern(rest.substr(1), e);
  return rest;
}

bool parse_address(std::string_view s, TagEntry& e) {
  std::optional<std::string_view> rest = parse_pattern(s, e);
  if (!rest) rest = parse_line_number(s, e);
  return rest && address_ends(*rest);
}

}  // namespace

std::string_view tag_line_name(std::string_view line) { return line.substr(0, line.find('\t')); }

TagEntry parse_tag_line(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  TagEntry e;
  e.name = tag_line_name(line);
  if (line.starts_with("!_")) {
    e.kind = TAG_HEADER;
    return e;
  }
  const std::size_t tab = line.find('\t');
  if (tab == std::string_view::npos || tab == 0) return e;
  const std::string_view rest = line.substr(tab + 1);
  // The file name ends at the first run of blanks or tabs that an address
  // follows, so that a name holding blanks stays whole. (Trying a run costs
  // at most the way to the next delimiter, which the next run would hold:
  // a huge line is read in linear time.)
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (!is_blank(rest[i])) continue;
    if (i == 0) return e;
    std::size_t after = i;
    while (after < rest.size() && is_blank(rest[after])) ++after;
    TagEntry address;
    if (parse_address(rest.substr(after), address)) {
      address.kind = TAG_ENTRY;
      address.name = std::move(e.name);
      address.file = rest.substr(0, i);
      return address;
    }
    i = after - 1;
  }
  return e;
}

std::string tags_directory(std::string_view buffer_file_name) {
  const std::size_t slash = buffer_file_name.rfind('/');
  if (slash == std::string_view::npos) return "./";
  return std::string(buffer_file_name.substr(0, slash + 1));
}

std::string tag_file_path(std::string_view directory, std::string_view file) {
  if (file.starts_with("/") || directory == "./") return std::string(file);
  std::string path(directory);
  path += file;
  return path;
}

int tag_index_slot(int c) {
  if (c == '_') return 0;
  if (c >= 'A' && c <= 'Z') return 1 + (c - 'A');
  if (c >= 'a' && c <= 'z') return 27 + (c - 'a');
  return -1;
}

// ---- tags files and their index --------------------------------------------------

namespace {

// One tags file, by the directory it serves.
struct TagsFile {
  std::string directory;  // ends in "/"
  bool indexed = false;
  bool sorted = true;  // entries in byte order of their names
  // The file as it was indexed: indexed again when it differs.
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified {};
  // Offset of the first line beginning with the slot's character; -1 for none.
  std::array<int64_t, TAG_INDEX_SLOTS> index{};

  std::string path() const { return directory + "tags"; }
};

std::list<TagsFile> tags_list;

// The last lookup, which re-tag-word goes on with.
struct Lookup {
  TagsFile* tags = nullptr;
  std::string tag;
  int entries_seen = 0;  // entries of the name passed so far
  bool found = false;    // the last tag-word succeeded
};
Lookup last;

// Where the last tag-word that succeeded was given: back-from-tag-word
// goes there. A lookup that fails moves nothing and leaves it as it was.
struct WayBack {
  bool set = false;
  std::string buffer;
  std::string file;
  bool stayed_in_file = false;  // the lookup stayed in its file: mark 0 holds the start
  // Otherwise where the point was, by line number (a position would not
  // survive the buffer's text changing meanwhile).
  int line = 0;
  int32_t offset = 0;
};
WayBack way_back;

TagsFile& tags_for(const std::string& directory) {
  for (TagsFile& t : tags_list)
    if (t.directory == directory) return t;
  tags_list.emplace_front();
  tags_list.front().directory = directory;
  return tags_list.front();
}

// An open tags file, read line by line whatever the length of a line.
class TagsReader {
 public:
  TagsReader() = default;
  TagsReader(const TagsReader&) = delete;
  TagsReader& operator=(const TagsReader&) = delete;
  ~TagsReader() {
    std::free(buffer_);
    if (file_) std::fclose(file_);
  }

  // Opens the file, which must be a regular file. false with errno set
  // (EISDIR for anything but a regular file).
  bool open(const std::string& path, struct stat& st) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int error = 0;
    if (fstat(fd, &st) != 0)
      error = errno;
    else if (!S_ISREG(st.st_mode))
      error = EISDIR;
    if (error) {
      ::close(fd);
      errno = error;
      return false;
    }
    file_ = fdopen(fd, "r");
    if (!file_) {
      error = errno;
      ::close(fd);
      errno = error;
      return false;
    }
    return true;
  }

  bool seek(int64_t offset) {
    offset_ = offset;
    return fseeko(file_, static_cast<off_t>(offset), SEEK_SET) == 0;
  }

  // The next line without its line feed; false at the end of the file,
  // after a read error or when memory ran short (failed() tells).
  bool next(std::string_view& line) {
    ssize_t got = getline(&buffer_, &capacity_, file_);
    if (got < 0) {
      failed_ = !std::feof(file_);
      return false;
    }
    line_offset_ = offset_;
    offset_ += got;
    std::size_t length = static_cast<std::size_t>(got);
    if (length > 0 && buffer_[length - 1] == '\n') --length;
    line = std::string_view(buffer_, length);
    return true;
  }
  // Where the line next() gave began.
  int64_t line_offset() const { return line_offset_; }
  bool failed() const { return failed_; }

 private:
  FILE* file_ = nullptr;
  char* buffer_ = nullptr;
  std::size_t capacity_ = 0;
  int64_t offset_ = 0;
  int64_t line_offset_ = 0;
  bool failed_ = false;
};

bool same_file(const TagsFile& t, const struct stat& st) {
  return t.device == st.st_dev && t.inode == st.st_ino && t.size == st.st_size &&
         t.modified.tv_sec == st.st_mtim.tv_sec && t.modified.tv_nsec == st.st_mtim.tv_nsec;
}

// "[Sorry, can't find any 'tags']" for a missing file, else the reason.
void show_unreadable(const TagsFile& t, int error) {
  if (error == ENOENT || error == ENOTDIR) {
    message("[Sorry, can't find any 'tags']");
    return;
  }
  const std::string reason = error == EISDIR ? "not a regular file" : std::strerror(error);
  const std::string name = fit_to_message_line(t.path(), static_cast<int>(reason.size()) + 15);
  message("Cannot read %s: %s", name.c_str(), reason.c_str());
}

// Opens t's file and indexes it unless the index is of this very file.
// false after a message.
bool open_tags_file(TagsFile& t, TagsReader& reader) {
  struct stat st {};
  if (!reader.open(t.path(), st)) {
    show_unreadable(t, errno);
    return false;
  }
  if (t.indexed && same_file(t, st)) return true;
  message("[Indexing 'tags' file, please wait...]");
  t.index.fill(-1);
  t.sorted = true;
  t.indexed = false;
  constexpr std::string_view SORTED_HEADER = "!_TAG_FILE_SORTED\t";
  std::string_view line;
  int previous = -1;
  while (reader.next(line)) {
    int slot = line.empty() ? -1 : tag_index_slot(static_cast<unsigned char>(line[0]));
    if (slot != -1 && slot != previous && t.index[slot] == -1) t.index[slot] = reader.line_offset();
    previous = slot;
    if (line.starts_with(SORTED_HEADER)) t.sorted = line.substr(SORTED_HEADER.size()).starts_with("1");
  }
  if (reader.failed()) {
    show_unreadable(t, errno ? errno : EIO);
    return false;
  }
  t.indexed = true;
  t.device = st.st_dev;
  t.inode = st.st_ino;
  t.size = st.st_size;
  t.modified = st.st_mtim;
  return true;
}

enum FindResult { ENTRY_FOUND, ENTRY_MISSING, ENTRY_BAD, ENTRY_READ_ERROR };

// The first well-formed entry for tag after the first `skip` lines of that
// name. `seen` becomes the number of lines of that name passed, the one
// found included. ENTRY_BAD when only malformed lines of the name remain.
FindResult find_entry(const TagsFile& t, TagsReader& reader, std::string_view tag, int skip, TagEntry& entry,
                      int& seen) {
  seen = 0;
  const int slot = tag_index_slot(static_cast<unsigned char>(tag.front()));
  if (slot < 0) return ENTRY_MISSING;
  if (t.sorted && t.index[slot] < 0) return ENTRY_MISSING;
  if (!reader.seek(t.sorted ? t.index[slot] : 0)) return ENTRY_READ_ERROR;
  bool bad = false;
  std::string_view line;
  while (reader.next(line)) {
    std::string_view name = tag_line_name(line);
    if (name != tag) {
      if (t.sorted && name > tag) break;
      continue;
    }
    if (seen++ < skip) continue;
    TagEntry e = parse_tag_line(line);
    if (e.kind == TAG_ENTRY) {
      entry = std::move(e);
      return ENTRY_FOUND;
    }
    bad = true;
  }
  if (reader.failed()) return ENTRY_READ_ERROR;
  return bad ? ENTRY_BAD : ENTRY_MISSING;
}

// ---- visiting an entry -------------------------------------------------------------

// A word character ends at offset at of text / starts there: a byte in
// byte mode, a whole character (a multibyte letter or digit) in UTF-8 mode.
bool word_character_before(std::string_view text, std::size_t at) {
  if (at == 0) return false;
  const auto start = static_cast<std::size_t>(char_start_before(text, static_cast<int32_t>(at)));
  return is_word_character(text.substr(start, at - start));
}
bool word_character_at(std::string_view text, std::size_t at) {
  if (at >= text.size()) return false;
  return is_word_character(text.substr(at, static_cast<std::size_t>(char_length(text, static_cast<int32_t>(at)))));
}

// The offset in line of the name as a whole word; else of its first
// occurrence; else 0.
int32_t name_offset(std::string_view line, std::string_view name) {
  std::size_t first = std::string_view::npos;
  for (std::size_t at = line.find(name); at != std::string_view::npos; at = line.find(name, at + 1)) {
    if (first == std::string_view::npos) first = at;
    const std::size_t end = at + name.size();
    const bool starts = !word_character_before(line, at);
    const bool ends = !word_character_at(line, end);
    if (starts && ends) return static_cast<int32_t>(at);
  }
  return first == std::string_view::npos ? 0 : static_cast<int32_t>(first);
}

// The first line of the current buffer that the pattern describes,
// compared byte for byte; nullptr when none is.
Line* line_of_pattern(const TagEntry& e) {
  const Buffer* b = current_buffer;
  for (Line* line = b->header->next(); line != b->header; line = line->next()) {
    std::string_view text = line->view();
    if (e.whole_line ? text == e.text : text.starts_with(e.text)) return line;
  }
  return nullptr;
}

// The line numbered by the entry, reached through goto-line; nullptr (the
// point put back) when the buffer has no such line.
Line* line_of_number(const TagEntry& e) {
  const Position start = dot_position();
  if (goto_line(TRUE, e.line_number) == TRUE && current_window->dot_line != current_buffer->header)
    return current_window->dot_line;
  move_dot_to(start);
  return nullptr;
}

// Back to the buffer visiting file ("[Old buffer]"), or, for a buffer
// without a file, to the buffer called name.
void return_to(const std::string& name, const std::string& file) {
  if (!file.empty()) {
    find_file_buffer(file, true);
    return;
  }
  Buffer* b = find_buffer(name, false, 0);
  if (b && b->file_name.empty() && b != current_buffer) switch_to_buffer(b);
}

// Visits the entry's file (the current buffer when it visits it already)
// and puts the point on the tag in the defining line. stayed tells whether
// the lookup stayed in the buffer it started from.
int visit_entry(const TagsFile& t, const TagEntry& entry, bool again, bool& stayed) {
  const std::string path = tag_file_path(t.directory, entry.file);
  Buffer* start = current_buffer;
  const Position origin = dot_position();
  const std::string start_name = start->buffer_name;
  const std::string start_file = start->file_name;
  stayed = !start_file.empty() && find_visiting_buffer(path) == start;
  if (!stayed) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
      const std::string name = fit_to_message_line(path, static_cast<int>(last.tag.size()) + 30);
      message("[Failed to tag '%s': no file %s]", last.tag.c_str(), name.c_str());
      return FALSE;
    }
    int status = find_file_buffer(path, true);
    if (status != TRUE) {
      if (current_buffer != start) return_to(start_name, start_file);
      return status;
    }
  }
  Line* line = entry.address == TAG_PATTERN ? line_of_pattern(entry) : line_of_number(entry);
  if (!line) {
    if (stayed)
      move_dot_to(origin);
    else
      return_to(start_name, start_file);
    message("[Failed to tag '%s']", last.tag.c_str());
    return FALSE;
  }
  if (stayed && !again) {
    current_window->mark_line[0] = origin.line;
    current_window->mark_offset[0] = origin.offset;
    message("[Mark 0 set]");
  }
  move_dot_to({line, name_offset(line->view(), last.tag)});
  return TRUE;
}

// Looks last.tag up in last.tags after the entries already seen and visits
// the entry found.
int tag_lookup(bool again, bool& stayed) {
  message("[Tagging '%s'...]", last.tag.c_str());
  TagsFile& t = *last.tags;
  TagsReader reader;
  if (!open_tags_file(t, reader)) return FALSE;
  TagEntry entry;
  int seen = 0;
  FindResult found = find_entry(t, reader, last.tag, last.entries_seen, entry, seen);
  last.entries_seen = seen;
  switch (found) {
    case ENTRY_FOUND: return visit_entry(t, entry, again, stayed);
    case ENTRY_BAD: message("[Bad tags entry for '%s']", last.tag.c_str()); return FALSE;
    case ENTRY_READ_ERROR: show_unreadable(t, errno ? errno : EIO); return FALSE;
    case ENTRY_MISSING: break;
  }
  message(again ? "[No additional tag entry for '%s' found]" : "[No tag entry for '%s' found]", last.tag.c_str());
  return FALSE;
}

// The word the point is on, whole (empty when the point is on no word).
std::string word_at_point() {
  if (!in_word()) return {};
  const std::string_view text = current_window->dot_line->view();
  std::size_t begin = static_cast<std::size_t>(current_window->dot_offset);
  std::size_t end = begin;
  while (word_character_before(text, begin)) begin = static_cast<std::size_t>(char_start_before(text, static_cast<int32_t>(begin)));
  while (word_character_at(text, end)) end += static_cast<std::size_t>(char_length(text, static_cast<int32_t>(end)));
  return std::string(text.substr(begin, end - begin));
}

// Longest reply to "Word to tag: ".
constexpr int TAG_REPLY_SIZE = NAME_REPLY_MAX + 1;

int out_of_memory() {
  message("[OUT OF MEMORY]");
  return FALSE;
}

int tag_word_unguarded() {
  TagsFile& t = tags_for(tags_directory(current_buffer->file_name));
  {
    // Told before the question: there is nothing to look a word up in.
    TagsReader probe;
    struct stat st {};
    if (!probe.open(t.path(), st)) {
      show_unreadable(t, errno);
      return FALSE;
    }
  }
  std::string tag = word_at_point();
  if (tag.empty()) {
    int status = read_reply("Word to tag: ", tag, TAG_REPLY_SIZE);
    if (status != TRUE) return status;
  }
  WayBack start;
  start.set = true;
  start.buffer = current_buffer->buffer_name;
  start.file = current_buffer->file_name;
  start.line = dot_line_number();
  start.offset = current_window->dot_offset;
  last = Lookup{&t, std::move(tag)};
  int status = tag_lookup(false, start.stayed_in_file);
  last.found = status == TRUE;
  if (last.found) way_back = std::move(start);
  return status;
}

}  // namespace

// ---- the commands ----------------------------------------------------------------

int tag_word(int, int) {
  if (restricted_mode) return refuse_restricted();
  try {
    return tag_word_unguarded();
  } catch (const std::bad_alloc&) {
    return out_of_memory();
  }
}

int re_tag_word(int, int) {
  if (restricted_mode) return refuse_restricted();
  if (!way_back.set || !last.found || !last.tags) return FALSE;
  try {
    bool stayed = false;
    return tag_lookup(true, stayed);
  } catch (const std::bad_alloc&) {
    return out_of_memory();
  }
}

int back_from_tag_word(int, int) {
  if (restricted_mode) return refuse_restricted();
  if (!way_back.set) return TRUE;
  way_back.set = false;
  return_to(way_back.buffer, way_back.file);
  const bool returned = current_buffer->buffer_name == way_back.buffer ||
                        (!way_back.file.empty() && current_buffer->file_name == way_back.file);
  if (!returned) return TRUE;
  if (way_back.stayed_in_file) return exchange_point_and_mark(FALSE, 0);
  // A re-tag-word may have come into this buffer since: back to the start.
  if (Line* line = line_at_number(way_back.line)) move_dot_to({line, std::min(way_back.offset, line->length())});
  return TRUE;
}

void reset_tags() {
  tags_list.clear();
  last = Lookup{};
  way_back = WayBack{};
}
