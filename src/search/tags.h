// Tag lookup: identifiers found through the `tags` file of the current
// buffer's directory, the file that defines one visited with the point on
// its definition, and the way back.
//
// A `tags` file has one entry per line, sorted by tag name in byte order:
//   name TAB file SEPARATOR address [;" TAB extension fields...]
// The name runs to the first TAB and may hold blanks. The file is relative
// to the directory of the `tags` file unless it is absolute; it is
// separated from the address by blanks or tabs (ctags writes one TAB, and
// then a file name may hold blanks). The address is a line number or a
// pattern /^text$/ (or ?^text$?): the text of the defining line, from its
// start, to its end when the "$" is there (ctags leaves it out when it cut
// a long line short); a backslash takes the next character as it is. The
// pattern is compared with the lines of the file literally, letter case
// counting, never as a regular expression. Lines beginning "!_" are
// headers: "!_TAG_FILE_SORTED TAB 0" (or 2, sorted ignoring case) says the
// entries are not in byte order, and the whole file is then read for each
// lookup.
//
// The file is read line by line, any length; it is indexed once by the
// first character of each line ("_", A-Z, a-z: a name beginning with any
// other character is never found) and indexed again when it changes on
// disk.
#pragma once

#include <string>
#include <string_view>

// ---- the entries of a tags file ------------------------------------------------

enum TagLineKind : int { TAG_ENTRY = 0, TAG_HEADER = 1, TAG_MALFORMED = 2 };
enum TagAddressKind : int { TAG_PATTERN = 0, TAG_LINE_NUMBER = 1 };

struct TagEntry {
  TagLineKind kind = TAG_MALFORMED;
  std::string name;
  std::string file;  // as the tags file writes it
  TagAddressKind address = TAG_PATTERN;
  // TAG_PATTERN: the text the defining line begins with (escapes undone);
  // whole_line: the line is exactly this text.
  std::string text;
  bool whole_line = false;
  // TAG_LINE_NUMBER: the defining line, 1 or more.
  int line_number = 0;
};

// One line of a tags file, without its line end (a carriage return left
// at its end is ignored).
TagEntry parse_tag_line(std::string_view line);
// The name field of a line: up to its first TAB (the whole line when it
// has none). Lookups compare names with this alone.
std::string_view tag_line_name(std::string_view line);

// The directory whose tags file serves a buffer's file, ending in "/":
// the part of the file name before its last "/", or "./" when it has none
// (also for a buffer without a file).
std::string tags_directory(std::string_view buffer_file_name);
// The name by which to visit an entry's file: an absolute name as it
// stands, any other prefixed by the tags file's directory (left as it
// stands when that is "./").
std::string tag_file_path(std::string_view directory, std::string_view file);
// Index slot of a line's first character: 0 for "_", 1..26 for A..Z,
// 27..52 for a..z; -1 for any other.
int tag_index_slot(int c);
inline constexpr int TAG_INDEX_SLOTS = 53;

// ---- the commands ----------------------------------------------------------------

// tag-word: looks the word at the point up (asking "Word to tag: " when the
// point is not on a word), visits the file of its first entry and puts the
// point on the name in the defining line. In the same file mark 0 is set
// where the point was ("[Mark 0 set]"). Messages: "[Sorry, can't find any
// 'tags']", "[No tag entry for 'NAME' found]", "[Failed to tag 'NAME']"
// (the defining line is not in the file; the point goes back where it
// was), "[Failed to tag 'NAME': no file FILE]", "[Bad tags entry for
// 'NAME']" (every entry for it is malformed). FALSE after each.
int tag_word(int f, int n);
// re-tag-word: the next entry for the same name, after a tag-word that
// succeeded (FALSE without a message otherwise); "[No additional tag entry
// for 'NAME' found]" when there is none.
int re_tag_word(int f, int n);
// back-from-tag-word: back to the buffer where the last tag-word was given
// and, when that lookup stayed in its file, the point and mark 0
// exchanged. One level only; TRUE, also when there is nothing to go back
// to. All three refuse in restricted mode.
int back_from_tag_word(int f, int n);

// Forgets every tags file and the last lookup (for tests and a fresh
// start).
void reset_tags();
