// The functions of the macro language. Arithmetic is 32-bit two's
// complement that wraps without undefined behaviour; string functions clamp
// every position and length to the value they read.
#include "macro/functions.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "commands/abbrev.h"
#include "commands/edit.h"
#include "core/editor.h"
#include "core/input.h"
#include "core/keys.h"
#include "core/support_files.h"
#include "display/message.h"
#include "files/fileio.h"
#include "macro/command_line.h"
#include "macro/evaluate.h"
#include "macro/procedures.h"
#include "macro/values.h"
#include "search/pattern.h"
#include "text/buffer.h"
#include "text/window.h"

namespace {

// &group gives at most this many characters of a group's text.
constexpr std::size_t GROUP_VALUE_MAX = 256;

using Args = const std::string*;

// Arguments arrive as text, so a numeric function converts them at the point of use; number and
// truth are the two ways of reading one.
int32_t number(const std::string& s) { return string_to_int(s); }
bool truth(const std::string& s) { return string_to_logical(s); }

// Wrapping arithmetic through unsigned 32-bit values.
int32_t wrap(uint32_t v) { return static_cast<int32_t>(v); }
// Used with wrap so that sums are done on unsigned values, where overflow is defined: 2147483647 +
// 1 becomes 2147483648 unsigned, and wrap turns that into -2147483648.
uint32_t bits(int32_t v) { return static_cast<uint32_t>(v); }

// Stores a result as text and returns TRUE, so a function can end with "return give(...)". The
// static type of the value picks the overload; a std::size_t matches none exactly and is
// ambiguous, hence the casts to int32_t at the calls.
int give(std::string& result, int32_t value) {
  result = int_to_string(value);
  return TRUE;
}
int give(std::string& result, bool value) {
  result = logical_to_string(value);
  return TRUE;
}
// Text must be passed as a std::string: a plain char pointer would convert to bool first and give
// a logical value instead of the text.
int give(std::string& result, std::string value) {
  result = std::move(value);
  return TRUE;
}

// Returns TRUE because "ERROR" counts as a value: the line that asked for the division goes on
// with it.
int division_by_zero(std::string& result) {
  message("%%Division by Zero is illegal");
  result = ERROR_VALUE;
  return TRUE;
}

// The byte-wise order of two strings, bytes read as unsigned.
int compare_bytes(const std::string& a, const std::string& b) {
  // When one string is the beginning of the other, the shorter is less: "ab" comes before "abc".
  return std::string_view(a).compare(std::string_view(b));
}

// A count taken from a value, limited to 0 .. size.
std::size_t clamp_count(int32_t n, std::size_t size) {
  // Negative counts have to be caught before the cast, which would turn -1 into a huge number and
  // so into the whole size instead of 0.
  if (n <= 0) return 0;
  return std::min(static_cast<std::size_t>(n), size);
}

// The 1-based start position of &mid as an index: beyond the end, or
// negative, the last character; 0 is taken as the first.
std::size_t mid_start(int32_t p, std::size_t size) {
  // An empty string has no last character, and size - 1 would wrap around; index 0 is still a
  // valid start for substr.
  if (size == 0) return 0;
  if (p < 0 || static_cast<std::size_t>(p) > size) return size - 1;
  return p == 0 ? 0 : static_cast<std::size_t>(p) - 1;
}

// Mark m of the current window when it is set; otherwise "No mark %d in
// this window" and nullptr.
Line* set_mark_line(int32_t m) {
  // The range is checked before the array is read, so a caller that gets a line back may use m as
  // an index itself.
  if (m >= 0 && m < NMARKS && current_window->mark_line[static_cast<std::size_t>(m)])
    return current_window->mark_line[static_cast<std::size_t>(m)];
  message("No mark %d in this window", m);
  return nullptr;
}

// Finds the procedure under its name in brackets, the form store_procedure gives its buffers,
// without creating one when it is unknown.
int function_call(Args a, std::string& result) {
  Buffer* b = find_buffer("[" + a[0] + "]", false, 0);
  if (!b) return give(result, std::string(ERROR_VALUE));
  int status = run_buffer(b);
  // Any status but TRUE ends as FALSE here, ABORT from the run included.
  if (status != TRUE) return FALSE;
  // The result travels through the global return_value, which a !return in the procedure sets.
  result = return_value;
  return TRUE;
}

// The length is limited to what remains after the start. For "hello", 2, 3 the start index is 1
// and 4 characters remain, giving "ell"; position 9 gives "o".
int function_mid(Args a, std::string& result) {
  const std::string& s = a[0];
  std::size_t start = mid_start(number(a[1]), s.size());
  return give(result, s.substr(start, clamp_count(number(a[2]), s.size() - start)));
}

int function_xlate(Args a, std::string& result) {
  std::string s = a[0];
  const std::string& from = a[1];
  const std::string& to = a[2];
  for (char& c : s) {
    // The first match in "from" decides when a character stands there twice, and a replaced
    // character is not looked up again. "abc" with "ab" and "x" gives "xbc": b is found at 1,
    // which "x" does not reach.
    std::size_t at = from.find(c);
    // A character found at a position that "to" does not reach is kept.
    if (at != std::string::npos && at < to.size()) c = to[at];
  }
  return give(result, std::move(s));
}

int function_rnd(Args a, std::string& result) {
  // 64 bits are needed for the sign change below: the negative of -2147483648 does not fit in 32.
  int64_t n = number(a[0]);
  if (n == 0) return give(result, std::string(ERROR_VALUE));
  int64_t range = n < 0 ? -n : n;
  return give(result, static_cast<int32_t>(next_random() % range + 1));
}

// Only blanks and tabs at the end go; leading ones stay, and a string of nothing else becomes
// empty.
int function_trim(Args a, std::string& result) {
  std::string s = a[0];
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return give(result, std::move(s));
}

// &slower and &supper: the first character of a gets the first character
// of b as its other case in one of the case tables.
int set_case_pair(Args a, std::string& result, std::array<unsigned char, 256>& table) {
  // An empty argument leaves the table as it is. The casts keep bytes above 127 from becoming
  // negative indexes. Only this one entry changes, not the opposite direction.
  if (!a[0].empty() && !a[1].empty())
    table[static_cast<unsigned char>(a[0][0])] = static_cast<unsigned char>(a[1][0]);
  result.clear();
  return TRUE;
}

// A new entry must go in its sorted place, differ from its neighbours in the first three
// characters, and raise the array size. A size too large would leave an empty name at the end,
// which the check below rejects. The lambdas capture nothing, so they convert to the plain compute
// pointer.
constexpr std::array<MacroFunction, 50> functions = {{
    {"abbrev", 1, [](Args a, std::string& r) {
       const std::string* expansion = find_abbreviation(a[0]);
       return give(r, expansion ? *expansion : std::string());
     }},
    {"abs", 1, [](Args a, std::string& r) {
       int32_t n = number(a[0]);
       // The smallest number has no positive counterpart and stays -2147483648.
       return give(r, n < 0 ? wrap(0u - bits(n)) : n);
     }},
    {"add", 2, [](Args a, std::string& r) { return give(r, wrap(bits(number(a[0])) + bits(number(a[1])))); }},
    {"and", 2, [](Args a, std::string& r) { return give(r, truth(a[0]) && truth(a[1])); }},
    {"ascii", 1, [](Args a, std::string& r) {
       // The byte is read as signed whatever plain char is on the platform: byte 233 gives -23. An
       // empty string gives 0.
       return give(r, static_cast<int32_t>(a[0].empty() ? 0 : static_cast<signed char>(a[0][0])));
     }},
    {"band", 2, [](Args a, std::string& r) { return give(r, number(a[0]) & number(a[1])); }},
    {"bind", 1, [](Args a, std::string& r) { return give(r, command_name_of_key(a[0])); }},
    {"bnot", 1, [](Args a, std::string& r) { return give(r, ~number(a[0])); }},
    {"bor", 2, [](Args a, std::string& r) { return give(r, number(a[0]) | number(a[1])); }},
    {"bxor", 2, [](Args a, std::string& r) { return give(r, number(a[0]) ^ number(a[1])); }},
    {"call", 1, function_call},
    {"cat", 2, [](Args a, std::string& r) { return give(r, a[0] + a[1]); }},
    {"chr", 1, [](Args a, std::string& r) {
       // Only the low eight bits count, so -23 gives byte 233 again, undoing &ascii. 0 and 256
       // both give the empty string.
       char c = static_cast<char>(number(a[0]) & 0xFF);
       return give(r, c ? std::string(1, c) : std::string());
     }},
    {"divide", 2, [](Args a, std::string& r) {
       int32_t x = number(a[0]), y = number(a[1]);
       if (y == 0) return division_by_zero(r);
       if (y == -1) return give(r, wrap(0u - bits(x)));  // INT_MIN / -1 wraps to INT_MIN
       // Division truncates toward zero: -7 / 2 is -3.
       return give(r, x / y);
     }},
    {"env", 1, [](Args a, std::string& r) {
       // An unset variable is a null pointer, from which no std::string may be built; it gives the
       // empty string.
       const char* v = std::getenv(a[0].c_str());
       return give(r, std::string(v ? v : ""));
     }},
    {"equal", 2, [](Args a, std::string& r) { return give(r, number(a[0]) == number(a[1])); }},
    {"exist", 1, [](Args a, std::string& r) { return give(r, file_exists(a[0])); }},
    {"find", 1, [](Args a, std::string& r) { return give(r, find_support_file(a[0], true)); }},
    {"greater", 2, [](Args a, std::string& r) { return give(r, number(a[0]) > number(a[1])); }},
    {"group", 1, [](Args a, std::string& r) {
       int32_t n = number(a[0]);
       if (n < 0 || n > GROUPS_MAX) return give(r, std::string(ERROR_VALUE));
       return give(r, std::string(group_text(n).substr(0, GROUP_VALUE_MAX)));
     }},
    {"gtc", 0, [](Args, std::string& r) { return give(r, key_name(read_command_key())); }},
    {"gtk", 0, [](Args, std::string& r) {
       // The key is read once and kept, since a second read would wait for another one.
       const int key = read_key();
       // In UTF-8 mode a UTF-8 character typed is one character.
       if (std::string character = typed_character(key); character.size() > 1) return give(r, std::move(character));
       return give(r, std::string(1, static_cast<char>(key_to_char(key) & 0xFF)));
     }},
    {"indirect", 1, [](Args a, std::string& r) {
       // The argument was already evaluated by call_function; its value is now taken as a token
       // and evaluated again. When %a holds "%b", &indirect %a gives the value of %b. A token
       // without a value gives the empty string, but ABORT is passed on.
       std::string value;
       int status = evaluate_token(a[0], value);
       if (status == ABORT) return ABORT;
       return give(r, status == TRUE ? std::move(value) : std::string());
     }},
    {"isnum", 1, [](Args a, std::string& r) { return give(r, is_number(a[0])); }},
    {"left", 2, [](Args a, std::string& r) {
       return give(r, a[0].substr(0, clamp_count(number(a[1]), a[0].size())));
     }},
    {"length", 1, [](Args a, std::string& r) { return give(r, static_cast<int32_t>(a[0].size())); }},
    {"less", 2, [](Args a, std::string& r) { return give(r, number(a[0]) < number(a[1])); }},
    {"lower", 1, [](Args a, std::string& r) {
       // The arguments are const, so the change of case is made on a copy.
       std::string s = a[0];
       return give(r, std::move(make_lower(s)));
     }},
    {"mid", 3, function_mid},
    {"mkcol", 1, [](Args a, std::string& r) {
       int32_t m = number(a[0]);
       Line* line = set_mark_line(m);
       // The -1 is an ordinary value returned with TRUE, so an unset mark does not fail the line.
       if (!line) return give(r, int32_t{-1});
       return give(r, static_cast<int32_t>(
                          column_of(line, current_window->mark_offset[static_cast<std::size_t>(m)])));
     }},
    {"mkline", 1, [](Args a, std::string& r) {
       Line* line = set_mark_line(number(a[0]));
       if (!line) return give(r, int32_t{0});
       // The mark comes from current_window but the count is made in current_buffer, so the two
       // must belong together.
       return give(r, static_cast<int32_t>(line_number(current_buffer, line)));
     }},
    {"modulo", 2, [](Args a, std::string& r) {
       int32_t x = number(a[0]), y = number(a[1]);
       if (y == 0) return division_by_zero(r);
       if (y == -1) return give(r, int32_t{0});  // INT_MIN % -1 is 0, without the trap
       // The remainder takes the sign of the first number: -7 modulo 2 is -1.
       return give(r, x % y);
     }},
    {"negate", 1, [](Args a, std::string& r) { return give(r, wrap(0u - bits(number(a[0])))); }},
    {"not", 1, [](Args a, std::string& r) { return give(r, !truth(a[0])); }},
    {"or", 2, [](Args a, std::string& r) { return give(r, truth(a[0]) || truth(a[1])); }},
    {"reverse", 1, [](Args a, std::string& r) {
       std::string s = a[0];
       return give(r, std::move(reverse_string(s)));
     }},
    {"right", 2, [](Args a, std::string& r) {
       int32_t n = number(a[1]);
       // A negative count gives the whole string here, while &left gives nothing for it. The count
       // never exceeds the size, so the subtraction below cannot wrap: "hello", 2 starts at 3 and
       // gives "lo".
       std::size_t count = n < 0 ? a[0].size() : clamp_count(n, a[0].size());
       return give(r, a[0].substr(a[0].size() - count));
     }},
    {"rnd", 1, function_rnd},
    {"sequal", 2, [](Args a, std::string& r) { return give(r, a[0] == a[1]); }},
    {"sgreater", 2, [](Args a, std::string& r) { return give(r, compare_bytes(a[0], a[1]) > 0); }},
    {"sindex", 2, [](Args a, std::string& r) {
       return give(r, static_cast<int32_t>(string_index(a[0], a[1])));
     }},
    {"sless", 2, [](Args a, std::string& r) { return give(r, compare_bytes(a[0], a[1]) < 0); }},
    {"slower", 2, [](Args a, std::string& r) { return set_case_pair(a, r, upper_of); }},
    {"subtract", 2, [](Args a, std::string& r) { return give(r, wrap(bits(number(a[0])) - bits(number(a[1])))); }},
    {"supper", 2, [](Args a, std::string& r) { return set_case_pair(a, r, lower_of); }},
    {"times", 2, [](Args a, std::string& r) { return give(r, wrap(bits(number(a[0])) * bits(number(a[1])))); }},
    {"trim", 1, function_trim},
    {"true", 1, [](Args a, std::string& r) { return give(r, number(a[0]) == 42); }},
    {"upper", 1, [](Args a, std::string& r) {
       std::string s = a[0];
       return give(r, std::move(make_upper(s)));
     }},
    {"xlate", 3, function_xlate},
}};

// Comparing neighbours is enough, as the order carries through the table. Strictly less also rules
// out equal prefixes: "mkcol" and "mkline" pass as "mkc" and "mkl", but "abs" and "absent" could
// not both be entries.
constexpr bool sorted_and_distinct() {
  for (std::size_t i = 1; i < functions.size(); ++i) {
    std::string_view a = functions[i - 1].name.substr(0, FUNCTION_NAME_COMPARE);
    std::string_view b = functions[i].name.substr(0, FUNCTION_NAME_COMPARE);
    if (!(a < b)) return false;
  }
  return true;
}
// Checked when compiling because the lookup in call_function relies on this order and on the same
// number of characters.
static_assert(sorted_and_distinct(),
              "functions are sorted and told apart by their first three characters");

}  // namespace

// The span refers to the constant table itself, so it stays valid for the whole run of the
// program.
std::span<const MacroFunction> function_table() { return functions; }

// The name is taken by value because it is lower-cased in place: "ADDITION" becomes "addition" and
// is found as "add".
int call_function(std::string name, std::string& value) {
  make_lower(name);
  int index = lookup_sorted(
      name, functions, [](const MacroFunction& f) { return f.name; }, FUNCTION_NAME_COMPARE);
  // Without an entry there is no argument count, so no tokens are fetched and those meant as
  // arguments stay on the command line.
  if (index < 0) {
    message("%%No such function as '%s'", name.c_str());
    value = ERROR_VALUE;
    return TRUE;
  }
  const MacroFunction& f = functions[static_cast<std::size_t>(index)];
  // The array is local to this call, so functions nested in the arguments cannot overwrite values
  // already fetched. Its size is the limit for the argument counts in the table.
  std::array<std::string, 3> args;
  for (int i = 0; i < f.arguments; ++i) {
    // Each call takes the next token, so the arguments are evaluated from left to right, and their
    // side effects happen in that order.
    int status = macro_argument(args[static_cast<std::size_t>(i)]);
    if (status == ABORT) return ABORT;
    // The first argument that fails ends the call: the value is "ERROR" with TRUE, the function
    // does not run, and the arguments after it are left unread.
    if (status != TRUE) {
      value = ERROR_VALUE;
      return TRUE;
    }
  }
  return f.compute(args.data(), value);
}
