// Deterministic test-data generator for the benchmark.
//
//   gen lines FILE COUNT   COUNT lines of 68 bytes each (newline included):
//                          "L" and the 7-digit line number, a space, then 58
//                          bytes of lower-case words; the line number makes
//                          every line's start unique, so "L1000000 " marks the
//                          last line of a million-line file on the screen
//   gen line FILE BYTES    one line of BYTES bytes plus its newline: "HEAD "
//                          first, lower-case words, "=TAIL=" last
//   gen para FILE WORDS    one paragraph of WORDS lower-case words (2 to 10
//                          letters, single spaces) in lines of 30 to 99
//                          characters, so that refilling at another width
//                          moves nearly every line break
//   gen paraline FILE WORDS  the same words on one line
//   gen word FILE BYTES    one line that is one word of BYTES letters "a"
//   gen words FILE COUNT   the lines of "gen lines", with the word "tw1g" on
//                          every 100th line (twice on every 1000th) and the
//                          word "zq9end" on the last line only; the digits
//                          keep both from ever being made by chance (a
//                          million lines: 11,000 times tw1g on 10,000 lines)
//   gen uline FILE BYTES   like line, with words of UTF-8 letters: Greek and
//                          Cyrillic (two bytes, one column each) and CJK
//                          ideographs (three bytes, two columns)
//
// The words come from a fixed linear congruential generator, so the same
// arguments always give the same bytes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

uint64_t state = 0x2545F4914F6CDD1DULL;

unsigned next_random() {
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  return unsigned(state >> 33);
}

// Fills out with lower-case words separated by single spaces.
void words(char* out, size_t length) {
  size_t word_left = 0;
  for (size_t i = 0; i < length; ++i) {
    if (word_left == 0 && i > 0 && i + 1 < length && out[i - 1] != ' ') {
      out[i] = ' ';
      word_left = 2 + next_random() % 9;
      continue;
    }
    if (word_left == 0) word_left = 2 + next_random() % 9;
    out[i] = char('a' + next_random() % 26);
    --word_left;
  }
}

// Puts " word " over the line's words from offset at.
void plant(char* line, size_t at, const char* word) {
  line[at] = ' ';
  size_t n = std::strlen(word);
  std::memcpy(line + at + 1, word, n);
  line[at + 1 + n] = ' ';
}

bool write_lines(FILE* f, long count, bool marked) {
  constexpr size_t LINE = 68;
  char line[LINE];
  for (long n = 1; n <= count; ++n) {
    std::snprintf(line, sizeof line, "L%07ld ", n);
    words(line + 9, LINE - 10);
    line[LINE - 1] = '\n';
    if (marked && n % 100 == 0) plant(line, 20, "tw1g");
    if (marked && n % 1000 == 0) plant(line, 40, "tw1g");
    if (marked && n == count) plant(line, 52, "zq9end");
    if (std::fwrite(line, 1, LINE, f) != LINE) return false;
  }
  return true;
}

bool write_long_line(FILE* f, long bytes) {
  const std::string head = "HEAD ", tail = "=TAIL=";
  if (bytes < long(head.size() + tail.size())) return false;
  std::string text(size_t(bytes), ' ');
  std::memcpy(text.data(), head.data(), head.size());
  words(text.data() + head.size(), text.size() - head.size() - tail.size());
  std::memcpy(text.data() + text.size() - tail.size(), tail.data(), tail.size());
  text += '\n';
  return std::fwrite(text.data(), 1, text.size(), f) == text.size();
}

// One line that is a single word of bytes letters.
bool write_word(FILE* f, long bytes) {
  if (bytes <= 0) return false;
  std::string text(size_t(bytes), 'a');
  text += '\n';
  return std::fwrite(text.data(), 1, text.size(), f) == text.size();
}

// One paragraph of count words; one_line puts them all on one line.
bool write_paragraph(FILE* f, long count, bool one_line) {
  std::string text;
  size_t line_start = 0;
  size_t target = 30 + next_random() % 70;
  for (long n = 0; n < count; ++n) {
    if (n > 0) {
      if (!one_line && text.size() - line_start >= target) {
        text += '\n';
        line_start = text.size();
        target = 30 + next_random() % 70;
      } else {
        text += ' ';
      }
    }
    unsigned letters = 2 + next_random() % 9;
    for (unsigned i = 0; i < letters; ++i) text += char('a' + next_random() % 26);
  }
  text += '\n';
  return std::fwrite(text.data(), 1, text.size(), f) == text.size();
}

// UTF-8 words separated by single spaces, exactly length bytes (ASCII
// letters fill what no whole letter fits into).
void utf8_words(char* out, size_t length) {
  static const char* const letters[] = {"\xce\xb1", "\xce\xb2", "\xce\xb3", "\xce\xb4", "\xcf\x89", "\xd0\xb4",
                                        "\xd0\xb6", "\xd1\x8f", "\xe6\x97\xa5", "\xe6\x9c\xac", "\xe8\xaa\x9e"};
  size_t i = 0;
  while (i < length) {
    size_t word = 2 + next_random() % 9;
    for (size_t k = 0; k < word && i < length; ++k) {
      const char* letter = letters[next_random() % (sizeof letters / sizeof letters[0])];
      size_t size = std::strlen(letter);
      if (i + size > length) {
        out[i++] = 'z';
        continue;
      }
      std::memcpy(out + i, letter, size);
      i += size;
    }
    if (i < length) out[i++] = ' ';
  }
}

bool write_long_utf8_line(FILE* f, long bytes) {
  const std::string head = "HEAD ", tail = "=TAIL=";
  if (bytes < long(head.size() + tail.size())) return false;
  std::string text(size_t(bytes), ' ');
  std::memcpy(text.data(), head.data(), head.size());
  utf8_words(text.data() + head.size(), text.size() - head.size() - tail.size());
  std::memcpy(text.data() + text.size() - tail.size(), tail.data(), tail.size());
  text += '\n';
  return std::fwrite(text.data(), 1, text.size(), f) == text.size();
}

}  // namespace

int main(int argc, char** argv) {
  const char* kinds[] = {"lines", "line", "para", "paraline", "word", "words", "uline"};
  int kind = -1;
  for (int i = 0; argc == 4 && i < 7; ++i)
    if (std::strcmp(argv[1], kinds[i]) == 0) kind = i;
  if (kind < 0) {
    std::fprintf(stderr, "usage: gen lines FILE COUNT | gen line FILE BYTES | gen para FILE WORDS | "
                         "gen paraline FILE WORDS | gen word FILE BYTES | gen words FILE COUNT | "
                         "gen uline FILE BYTES\n");
    return 2;
  }
  long amount = std::atol(argv[3]);
  FILE* f = std::fopen(argv[2], "wb");
  if (!f) {
    std::perror(argv[2]);
    return 1;
  }
  bool ok = kind == 0 || kind == 5 ? write_lines(f, amount, kind == 5)
            : kind == 1             ? write_long_line(f, amount)
            : kind == 4             ? write_word(f, amount)
            : kind == 6             ? write_long_utf8_line(f, amount)
                                    : write_paragraph(f, amount, kind == 3);
  if (std::fclose(f) != 0) ok = false;
  if (!ok) std::fprintf(stderr, "gen: cannot write %s\n", argv[2]);
  return ok ? 0 : 1;
}
