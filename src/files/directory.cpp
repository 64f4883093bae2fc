// Directory listing for show-files and file-name completion, and the
// expansion of "~" and "$NAME" in file-name replies.
#include "files/directory.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>

#include <cstdlib>

namespace {

// One listing at a time is shared through these statics: dir_first replaces them, dir_next
// advances them, and both completion functions run on them. Reaching the end does not close the
// directory, so a caller calls dir_close after its loop or before leaving it early.
DIR* listing_dir = nullptr;
std::string listing_path;    // directory part of the last spec, with its final "/"
std::string listing_result;  // listing_path followed by the current entry

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string with_final_slash(std::string text) {
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

}  // namespace

void dir_close() {
  if (listing_dir) closedir(listing_dir);
  listing_dir = nullptr;
}

const char* dir_first(std::string_view spec) {
  std::size_t slash = spec.rfind('/');
  // The path keeps the spelling of spec, so results can be compared with the reply as typed:
  // "src/ma" lists under "src/", while "ma" leaves the path empty and entries come back without
  // "./".
  listing_path = slash == std::string_view::npos ? std::string() : std::string(spec.substr(0, slash + 1));
  dir_close();
  listing_dir = opendir(listing_path.empty() ? "./" : listing_path.c_str());
  if (!listing_dir) return nullptr;
  return dir_next();
}

const char* dir_next() {
  if (!listing_dir) return nullptr;
  while (const dirent* entry = readdir(listing_dir)) {
    listing_result = listing_path;
    listing_result += entry->d_name;
    struct stat st{};
    // stat follows symbolic links, so a link to a directory gets the "/" below and a dangling link
    // is skipped.
    if (stat(listing_result.c_str(), &st) != 0) continue;
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) continue;
    if (S_ISDIR(st.st_mode)) listing_result += '/';
    return listing_result.c_str();
  }
  return nullptr;
}

std::optional<std::string> expand_home(std::string_view reply) {
  const char* home = std::getenv("HOME");
  if (!home) return std::nullopt;
  std::string user(reply.substr(reply.empty() ? 0 : 1));
  if (!user.empty()) {
    // A bare "~" skips this lookup and uses $HOME; so does an account whose home directory is
    // missing or empty.
    if (const passwd* pw = getpwnam(user.c_str()); pw && pw->pw_dir && *pw->pw_dir)
      return with_final_slash(pw->pw_dir);
  }
  std::string result = home;
  if (!user.empty()) {
    // A user the password database does not know is taken to live beside
    // the current user.
    std::size_t slash = result.rfind('/');
    // With HOME "/home/ann", "~bob" keeps "/home/" and becomes "/home/bob/".
    result.erase(slash == std::string::npos ? 0 : slash + 1);
    result += user;
  }
  return with_final_slash(result);
}

std::string expand_variable(std::string_view reply) {
  std::string name(reply.substr(reply.empty() ? 0 : 1));
  const char* value = std::getenv(name.c_str());
  return with_final_slash(value ? value : "");
}

std::vector<std::string> file_name_candidates(std::string_view reply) {
  std::vector<std::string> names;
  for (const char* name = dir_first(reply); name; name = dir_next())
    if (starts_with(name, reply)) names.emplace_back(name);
  dir_close();
  return names;
}

FileCompletion complete_file_name(std::string_view reply, std::size_t limit) {
  FileCompletion result;
  std::string proposal;
  int matches = 0;
  for (const char* candidate = dir_first(reply); candidate; candidate = dir_next()) {
    std::string_view name(candidate);
    if (!starts_with(name, reply)) continue;
    if (++matches == 1) {
      proposal = name;
      continue;
    }
    // Both names start with the reply, so comparison can begin at k. For "ma", "main.cpp" then
    // "make.h" differ at index 2 and stop the walk; "main.cpp" then "main.h" leave "main.".
    std::size_t k = reply.size();
    // Ambiguous right at the end of the reply: nothing to add.
    if (k >= name.size() || k >= proposal.size() || name[k] != proposal[k]) {
      dir_close();
      result.any = true;
      return result;
    }
    std::size_t common = k;
    while (common < proposal.size() && common < name.size() && proposal[common] == name[common])
      ++common;
    proposal.resize(common);
  }
  dir_close();
  if (matches == 0) return result;
  result.any = true;
  // The test keeps the unsigned subtraction from wrapping when the reply already fills the limit.
  std::size_t room = limit > reply.size() ? limit - reply.size() : 0;
  result.added = proposal.substr(reply.size(), room);
  // An addition cut short by limit does not count as whole, even with a single match.
  result.whole = matches == 1 && result.added.size() == proposal.size() - reply.size() &&
                 !proposal.empty() && proposal.back() != '/';
  return result;
}
