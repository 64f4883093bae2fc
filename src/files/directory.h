// Directory listing, file-name expansion and file-name completion.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Lists the directory named by the part of spec up to and including its last
// "/" (the current directory when there is none; the rest of spec plays no
// part). Returns the first entry as that directory part followed by the entry
// name, "/" appended for a directory; character devices, named pipes and
// entries that cannot be examined are skipped. nullptr when the directory
// cannot be opened or is empty. The text is valid until the next call.
const char* dir_first(std::string_view spec);
// The next entry of the listing dir_first started, or nullptr at its end.
const char* dir_next();
// Closes the directory of the listing, if one is open.
void dir_close();

// "~" or "~user" expanded when "/" is typed after it: the user's home
// directory from the password database, else $HOME (for "~user", $HOME's
// last component replaced by user), always ending in "/". nullopt when HOME
// is not set (the caller then treats the "/" as after "$").
std::optional<std::string> expand_home(std::string_view reply);
// "$NAME" expanded when "/" is typed after it: the value of the environment
// variable NAME (empty when unset) ending in "/".
std::string expand_variable(std::string_view reply);

// The names the listing yields for reply taken as a path prefix that start
// with reply, in directory order (what the completion list shows).
std::vector<std::string> file_name_candidates(std::string_view reply);

// File-name completion of a reply.
struct FileCompletion {
  bool any = false;    // some candidate starts with the reply (else: beep)
  std::string added;   // characters to append: the part all candidates share
  bool whole = false;  // exactly one candidate, not a directory: the name is complete
};
// Walks the candidates once: the first that starts with reply is the
// proposal, each further one shortens it to the common part; a further one
// that differs right at the reply's end stops the walk with nothing added.
// The reply with the added part stays within limit characters.
FileCompletion complete_file_name(std::string_view reply, std::size_t limit);
