// Files named by real-world paths: long, absolute and nested, with blanks
// and UTF-8 in them, through the command line and every file command; names
// too long for the editor refused whole, never cut and acted on; one buffer
// for a file named twice; many nested files on the command line; the editor
// started by git for a commit message.

#include "steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace screen {
namespace {

namespace fs = std::filesystem;

// Longest file name the editor takes.
constexpr std::size_t FILE_NAME_MAX = 255;

const std::string CONTENT = "first line\nsecond line\n";

// ---- file names through every way in ------------------------------------------------

struct NameCase {
  const char* name;
  std::size_t length;
  bool absolute;
};

// Lengths around the short-string size (15 and 16) and the limit (255, and
// 256 refused). No absolute name is shorter than the test's directory.
const std::vector<NameCase>& name_cases() {
  static const std::vector<NameCase> cases = {
      {"Relative1", 1, false},      {"Relative15", 15, false},    {"Relative16", 16, false},
      {"Relative100", 100, false},  {"Relative255", 255, false},  {"Relative256", 256, false},
      {"Absolute100", 100, true},   {"Absolute255", 255, true},   {"Absolute256", 256, true},
  };
  return cases;
}

// What one way of naming a file does with it. `existing`: the file is on
// disk with CONTENT before the editor starts. `start` gives the arguments;
// `act` runs the command on the name (as typed); `accepted` and `refused`
// check the outcome for a name within and beyond the limit.
struct FileCommand {
  const char* name;
  bool existing;
  std::function<std::vector<std::string>(const FilePath&)> start;
  std::function<::testing::AssertionResult(Session&, const std::string&)> act;
  std::function<::testing::AssertionResult(Session&, const FilePath&)> accepted;
  std::function<::testing::AssertionResult(Session&, const FilePath&)> refused;
};

::testing::AssertionResult failure(const Session& s, const std::string& what) {
  return ::testing::AssertionFailure() << what << "\n" << s.dump();
}

// Checks in order; the first that fails names itself.
::testing::AssertionResult all_of(std::initializer_list<std::pair<bool, const char*>> checks, const Session& s) {
  for (const auto& [ok, what] : checks)
    if (!ok) return failure(s, what);
  return ::testing::AssertionSuccess();
}

// Runs a file command by name and answers its prompt with name.
std::function<::testing::AssertionResult(Session&, const std::string&)> prompted(std::string command,
                                                                                std::string prompt) {
  return [command, prompt](Session& s, const std::string& name) -> ::testing::AssertionResult {
    ::testing::AssertionResult named = run_named(s, command);
    if (!named) return named;
    if (!s.wait_for([&] { return s.message().rfind(prompt, 0) == 0; })) return failure(s, "no prompt " + prompt);
    s.type(typed_name(name));
    s.keys("^M");
    return ::testing::AssertionSuccess();
  };
}

std::vector<std::string> no_arguments(const FilePath&) { return {}; }

// The name cut to the limit: the file a cut name would have reached.
std::string cut_file(const Session& s, const FilePath& path) {
  return path.name_in(s).substr(0, FILE_NAME_MAX);
}

bool exists_in(const Session& s, const std::string& name) {
  return fs::exists(name[0] == '/' ? fs::path(name) : fs::path(s.dir()) / name);
}

// A refusal at a prompt: the message, nothing read or made, the buffer
// still "main" without a file.
::testing::AssertionResult refused_at_prompt(Session& s, const FilePath& path) {
  return all_of({{s.wait_message("File name too long"), "no refusal"},
                 {s.wait_row(MODE_ROW, " main "), "another buffer than main"},
                 {!exists_in(s, cut_file(s, path)), "the cut name was acted on"}},
                s);
}

// Typing then saving writes the file at the full name.
::testing::AssertionResult edits_and_saves(Session& s, const FilePath& path, const std::string& before) {
  s.type("X");
  if (!s.wait_row_is(0, "X" + before.substr(0, before.find('\n')))) return failure(s, "typing did not show");
  return saved_as(s, path, "X" + before);
}

const std::vector<FileCommand>& file_commands() {
  static const std::vector<FileCommand> commands = {
      {"CommandLine", true,
       // A second, short file follows: a refused name must not hide behind it.
       [](const FilePath& p) { return std::vector<std::string>{p.argument(), "{dir}/other dir/kept file.txt"}; },
       [](Session&, const std::string&) { return ::testing::AssertionSuccess(); },
       [](Session& s, const FilePath& p) {
         if (!s.wait_row_is(0, "first line") || !s.wait_message("[Read 2 lines]")) return failure(s, "not read");
         return edits_and_saves(s, p, CONTENT);
       },
       [](Session& s, const FilePath& p) {
         // The refusal is shown once the display is up, over the other
         // file's read count.
         return all_of({{s.wait_row_is(0, "kept"), "the other file is not shown"},
                        {s.wait_for([&] { return s.message().rfind("%File name too long: ", 0) == 0; }),
                         "no refusal on the message line"},
                        {s.read_file(p.relative) == CONTENT, "the file changed"},
                        {!exists_in(s, cut_file(s, p)), "the cut name was acted on"}},
                       s);
       }},
      {"FindFile", true, no_arguments, prompted("find-file", "Find file"),
       [](Session& s, const FilePath& p) {
         if (!s.wait_message("[Read 2 lines]") || !s.wait_row_is(0, "first line")) return failure(s, "not read");
         return edits_and_saves(s, p, CONTENT);
       },
       refused_at_prompt},
      {"ViewFile", true, no_arguments, prompted("view-file", "View file"),
       [](Session& s, const FilePath&) {
         if (!s.wait_row_is(0, "first line") || !s.wait_row(MODE_ROW, "(VIEW)")) return failure(s, "not viewed");
         s.type("X");
         return all_of({{s.wait_message("[Key illegal in VIEW mode]"), "not read-only"}}, s);
       },
       refused_at_prompt},
      {"InsertFile", true, no_arguments, prompted("insert-file", "Insert file"),
       [](Session& s, const FilePath&) {
         // Into the empty buffer: the text shows at once, no scrolling back.
         return all_of({{s.wait_message("[Inserted 2 lines]"), "not inserted"},
                        {s.wait_row_is(0, "first line"), "first line not shown"},
                        {s.wait_row_is(1, "second line"), "second line not shown"}},
                       s);
       },
       [](Session& s, const FilePath& p) {
         ::testing::AssertionResult r = refused_at_prompt(s, p);
         if (!r) return r;
         return all_of({{s.row_trimmed(0).empty(), "something was inserted"}}, s);
       }},
      {"WriteFile", false, no_arguments,
       [](Session& s, const std::string& name) {
         s.type("written");
         if (!s.wait_row_is(0, "written")) return failure(s, "typing did not show");
         return prompted("write-file", "Write file")(s, name);
       },
       [](Session& s, const FilePath& p) {
         if (!s.wait_message("[Wrote 1 line]")) return failure(s, "not written");
         if (s.read_file(p.relative) != "written\n") return failure(s, "wrong text written");
         // Later saves go to the same, whole name.
         s.type("!");
         if (!s.wait_row_is(0, "written!") || !s.wait_message("")) return failure(s, "typing did not show");
         return saved_as(s, p, "written!\n");
       },
       [](Session& s, const FilePath& p) {
         if (!s.wait_message("File name too long")) return failure(s, "no refusal");
         s.keys("^X^S");
         return all_of({{s.wait_message("No file name"), "the buffer took a file name"},
                        {!exists_in(s, p.relative), "the file was written"},
                        {!exists_in(s, cut_file(s, p)), "the cut name was written"}},
                       s);
       }},
      {"AppendFile", true, no_arguments,
       [](Session& s, const std::string& name) {
         s.type("appended");
         if (!s.wait_row_is(0, "appended")) return failure(s, "typing did not show");
         return prompted("append-file", "Append file")(s, name);
       },
       [](Session& s, const FilePath& p) {
         return all_of({{s.wait_message("[Wrote 1 line]"), "not appended"},
                        {s.read_file(p.relative) == CONTENT + "appended\n", "wrong file text"}},
                       s);
       },
       [](Session& s, const FilePath& p) {
         return all_of({{s.wait_message("File name too long"), "no refusal"},
                        {s.read_file(p.relative) == CONTENT, "the file changed"},
                        {!exists_in(s, cut_file(s, p)), "the cut name was written"}},
                       s);
       }},
      {"ChangeFileName", false, no_arguments,
       [](Session& s, const std::string& name) {
         s.type("renamed");
         if (!s.wait_row_is(0, "renamed")) return failure(s, "typing did not show");
         return prompted("change-file-name", "Name:")(s, name);
       },
       [](Session& s, const FilePath& p) { return saved_as(s, p, "renamed\n"); },
       [](Session& s, const FilePath& p) {
         if (!s.wait_message("File name too long")) return failure(s, "no refusal");
         s.keys("^X^S");
         return all_of({{s.wait_message("No file name"), "the buffer took a file name"},
                        {!exists_in(s, cut_file(s, p)), "the cut name was written"}},
                       s);
       }},
      // $cfname set from the command line names the file of the buffer.
      {"FileNameVariable", false,
       [](const FilePath& p) { return std::vector<std::string>{"-i$cfname", p.argument()}; },
       [](Session&, const std::string&) { return ::testing::AssertionSuccess(); },
       [](Session& s, const FilePath& p) {
         if (!wait_for_editor(s)) return failure(s, "no editor");
         s.type("named");
         if (!s.wait_row_is(0, "named")) return failure(s, "typing did not show");
         ::testing::AssertionResult saved = saved_as(s, p, "named\n");
         if (!saved) return saved;
         s.type("!");
         if (!s.wait_row_is(0, "named!")) return failure(s, "typing did not show");
         return saved_as(s, p, "named!\n");
       },
       [](Session& s, const FilePath& p) {
         if (!s.wait_message("File name too long")) return failure(s, "no refusal");
         s.type("named");
         if (!s.wait_row_is(0, "named")) return failure(s, "typing did not show");
         s.keys("^X^S");
         return all_of({{s.wait_message("No file name"), "the buffer took a file name"},
                        {!exists_in(s, cut_file(s, p)), "the cut name was written"}},
                       s);
       }},
  };
  return commands;
}

using CommandAndName = std::tuple<size_t, size_t>;

class FileNames : public ::testing::TestWithParam<CommandAndName> {};

TEST_P(FileNames, AreTakenWholeOrRefused) {
  const FileCommand& command = file_commands()[std::get<0>(GetParam())];
  const NameCase& c = name_cases()[std::get<1>(GetParam())];
  const FilePath path = realistic_path(c.length, c.absolute);
  ASSERT_EQ(path.length(), c.length);
  Options o = on_term(TERMS.front());
  // Directories of the name exist, so that only its length can stop it.
  fs::path relative(path.relative);
  if (command.existing)
    o.files.emplace_back(path.relative, CONTENT);
  else if (relative.has_parent_path())
    o.files.emplace_back((relative.parent_path() / "placeholder").string(), "");
  o.files.emplace_back("other dir/kept file.txt", "kept\n");
  o.args = command.start(path);
  Session s(o);
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  ASSERT_TRUE(command.act(s, path.name_in(s)));
  if (c.length <= FILE_NAME_MAX)
    EXPECT_TRUE(command.accepted(s, path));
  else
    EXPECT_TRUE(command.refused(s, path));
}

INSTANTIATE_TEST_SUITE_P(Commands, FileNames,
                         ::testing::Combine(::testing::Range<size_t>(0, file_commands().size()),
                                            ::testing::Range<size_t>(0, name_cases().size())),
                         [](const ::testing::TestParamInfo<CommandAndName>& info) {
                           return std::string(file_commands()[std::get<0>(info.param)].name) + "_" +
                                  name_cases()[std::get<1>(info.param)].name;
                         });

// ---- buffer and screen names ---------------------------------------------------------

// Names of up to 128 bytes, blanks and UTF-8 in them, are taken whole; longer
// ones are refused and the old name stays.
struct RenameCase {
  const char* name;
  std::size_t length;
};

const std::vector<RenameCase>& rename_cases() {
  static const std::vector<RenameCase> cases = {
      {"Length1", 1},     {"Length15", 15},   {"Length16", 16},   {"Length100", 100},
      {"Length128", 128}, {"Length129", 129}, {"Length255", 255}, {"Length256", 256},
  };
  return cases;
}

constexpr std::size_t NAME_MAX_LENGTH = 128;

// A name of n bytes with blanks and a two-byte letter where there is room.
std::string name_of_length(std::size_t n) {
  std::string name = n >= 10 ? "Büro notes " : "";
  while (name.size() < n) name += static_cast<char>('a' + name.size() % 26);
  return name.substr(0, n);
}

using RenameParam = std::tuple<bool, size_t>;  // {screen, case}

class Renames : public ::testing::TestWithParam<RenameParam> {};

TEST_P(Renames, TakeTheWholeNameOrRefuse) {
  const bool screen = std::get<0>(GetParam());
  const RenameCase& c = rename_cases()[std::get<1>(GetParam())];
  const std::string name = name_of_length(c.length);
  // Wide enough for the whole name on the mode and message lines.
  Options o = on_term(TERMS.front());
  o.cols = 200;
  o.files = {{"Übungen 2024/notes about the buffer.txt", "text\n"}};
  o.args = {"{dir}/Übungen 2024/notes about the buffer.txt"};
  Session s(o);
  ASSERT_TRUE(wait_for_editor(s) && s.wait_row_is(0, "text")) << s.dump();
  ASSERT_TRUE(run_named(s, screen ? "rename-screen" : "name-buffer"));
  const char* prompt = screen ? "Change screen name to:" : "Change buffer name to:";
  ASSERT_TRUE(s.wait_message(prompt)) << s.dump();
  s.type(typed_name(name));
  s.keys("^M");
  if (c.length > NAME_MAX_LENGTH) {
    ASSERT_TRUE(s.wait_message(screen ? "Screen name too long" : "Buffer name too long")) << s.dump();
    if (!screen) {
      EXPECT_TRUE(s.wait_row(MODE_ROW, " notes about the buffer.txt ")) << s.dump();
    } else {
      // MAIN is still the screen's name.
      ASSERT_TRUE(run_named(s, "rename-screen"));
      ASSERT_TRUE(s.wait_message("Change screen name to:")) << s.dump();
      s.type("MAIN");
      s.keys("^M");
      EXPECT_TRUE(s.wait_message("[Screen name already in use]")) << s.dump();
    }
    return;
  }
  if (!screen) {
    // The mode line shows the name: its part after the last byte past ASCII
    // (which the emulator shows as it likes) ends where the name ends, so a
    // cut name would show. The file stays the buffer's.
    std::size_t tail = name.size();
    while (tail > 0 && static_cast<unsigned char>(name[tail - 1]) < 0x80) --tail;
    EXPECT_TRUE(s.wait_row(MODE_ROW, name.substr(tail) + " ==")) << s.dump();
    EXPECT_TRUE(s.wait_row(MODE_ROW, "File: " + s.dir() + "/")) << s.dump();
    return;
  }
  // The screen has the whole name: renaming it to that name again is
  // refused as a name in use (a cut name would differ and be taken).
  ASSERT_TRUE(run_named(s, "rename-screen"));
  s.type(typed_name(name));
  s.keys("^M");
  EXPECT_TRUE(s.wait_message("[Screen name already in use]")) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(BufferAndScreen, Renames,
                         ::testing::Combine(::testing::Bool(), ::testing::Range<size_t>(0, rename_cases().size())),
                         [](const ::testing::TestParamInfo<RenameParam>& info) {
                           return std::string(std::get<0>(info.param) ? "RenameScreen_" : "NameBuffer_") +
                                  rename_cases()[std::get<1>(info.param)].name;
                         });

// ---- the command line ------------------------------------------------------------

// The same file named three ways, and a file not yet written named twice:
// one buffer each. Edits in both are saved by quick-exit and none is lost.
TEST(CommandLineFiles, FileNamedTwiceIsOneBuffer) {
  Options o = on_term(TERMS.front());
  o.files = {{"Übungen 2024/same notes.txt", "shared text\n"}};
  o.args = {"Übungen 2024/same notes.txt", "./Übungen 2024/same notes.txt", "{dir}/Übungen 2024/same notes.txt",
            "Übungen 2024/new file.txt", "{dir}/Übungen 2024/../Übungen 2024/new file.txt"};
  Session s(o);
  ASSERT_TRUE(wait_for_editor(s) && s.wait_row_is(0, "shared text")) << s.dump();
  s.keys("^X^B");
  ASSERT_TRUE(s.wait_screen(" new file.txt ")) << s.dump();
  for (int r = 0; r < s.rows(); ++r) {
    EXPECT_EQ(s.row(r).find("same notes.txt0"), std::string::npos) << s.dump();
    EXPECT_EQ(s.row(r).find("new file.txt0"), std::string::npos) << s.dump();
  }
  s.keys("^X1");
  s.type("A ");
  ASSERT_TRUE(s.wait_row_is(0, "A shared text")) << s.dump();
  // The next buffer is the other file, not a second copy of this one.
  s.keys("^XX");
  ASSERT_TRUE(s.wait_row(MODE_ROW, " new file.txt ")) << s.dump();
  s.type("B");
  ASSERT_TRUE(s.wait_row_is(0, "B")) << s.dump();
  s.keys("M-Z");
  ASSERT_TRUE(s.wait_exit()) << s.dump();
  EXPECT_EQ(s.read_file("Übungen 2024/same notes.txt"), "A shared text\n");
  EXPECT_EQ(s.read_file("Übungen 2024/new file.txt"), "B\n");
}

// A name too long, alone on the command line: the refusal stays on the
// message line of the first screen, over the empty buffer main.
TEST(CommandLineFiles, NameTooLongAloneIsReportedOnceTheDisplayIsUp) {
  const FilePath path = realistic_path(FILE_NAME_MAX + 1, true);
  Session s(with_file(TERMS.front(), CONTENT, path));
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  EXPECT_TRUE(s.wait_for([&] { return s.message().rfind("%File name too long: /tmp/", 0) == 0; })) << s.dump();
  EXPECT_TRUE(s.wait_row(MODE_ROW, " main ")) << s.dump();
  s.keys("^X^C");
  ASSERT_TRUE(s.wait_exit()) << s.dump();
  EXPECT_EQ(s.read_file(path.relative), CONTENT);
}

// ---- directories ------------------------------------------------------------------

bool message_ends_with(Session& s, const std::string& end) {
  return s.wait_for([&] {
    const std::string m = s.message();
    return m.size() >= end.size() && m.compare(m.size() - end.size(), end.size(), end) == 0;
  });
}

// A directory named to a file command, however it is spelt, is refused
// with a clear message before anything changes: no buffer is made (one for
// "/" would have an empty name), the buffer shown keeps its text, its file
// and its unchanged state.
TEST(DirectoryNames, AreRefusedByEveryFileCommand) {
  Options o = on_term(TERMS.front());
  o.files = {{"Übungen 2024/notes.txt", "kept text\n"}, {"Übungen 2024/Ölfeld Projekte/inside.txt", "x\n"}};
  o.args = {"Übungen 2024/notes.txt"};
  Session s(o);
  ASSERT_TRUE(wait_for_editor(s) && s.wait_row_is(0, "kept text")) << s.dump();
  struct Named {
    std::string typed;
    std::string message;  // the end of the refusal
  };
  const std::vector<Named> names = {
      {"/", "/ is a directory"},
      {"Übungen 2024/Ölfeld Projekte", "lfeld Projekte is a directory"},
      {s.dir() + "/Übungen 2024/Ölfeld Projekte/", "lfeld Projekte/ is a directory"},
      {"Übungen 2024/..", "bungen 2024/.. is a directory"},
  };
  const std::vector<std::pair<std::string, std::string>> commands = {
      {"find-file", "Find file"}, {"view-file", "View file"}, {"read-file", "Read file"},
      {"insert-file", "Insert file"}, {"write-file", "Write file"}, {"append-file", "Append file"},
  };
  for (const auto& [command, prompt] : commands) {
    for (const Named& n : names) {
      SCOPED_TRACE(command + " " + n.typed);
      ASSERT_TRUE(prompted(command, prompt)(s, n.typed));
      ASSERT_TRUE(message_ends_with(s, n.message)) << s.dump();
      EXPECT_TRUE(s.wait_row(MODE_ROW, "== notes.txt ")) << s.dump();  // unchanged, same buffer
      EXPECT_EQ(s.row_trimmed(0), "kept text");
      EXPECT_EQ(s.row_trimmed(1), "");
    }
  }
  // The buffer list holds the file's buffer, nothing else.
  s.keys("^X^B");
  ASSERT_TRUE(s.wait_screen("Size Buffer")) << s.dump();
  EXPECT_TRUE(s.wait_row(3, " notes.txt ")) << s.dump();
  EXPECT_TRUE(s.wait_row(4, "-------")) << s.dump();
  for (int r = 0; r < s.rows() - 1; ++r) EXPECT_EQ(s.row(r).find("Projekte"), std::string::npos) << s.dump();
  s.keys("^X1^X^C");
  ASSERT_TRUE(s.wait_exit()) << s.dump();
  EXPECT_EQ(s.read_file("Übungen 2024/notes.txt"), "kept text\n");
}

// A directory on the command line is refused the same way, once the display
// is up, and makes no buffer; a file named after it is still read.
TEST(DirectoryNames, OnTheCommandLineAreReportedAndSkipped) {
  struct Case {
    std::vector<std::string> args;
    std::string message;     // the end of the refusal
    std::string mode_shows;  // the buffer shown
    std::string first_row;
  };
  const std::vector<Case> cases = {
      {{"{dir}/Übungen 2024/Ölfeld Projekte"}, "lfeld Projekte is a directory", " main ", ""},
      {{"/"}, "/ is a directory", " main ", ""},
      {{"Übungen 2024/", "Übungen 2024/notes.txt"}, "bungen 2024/ is a directory", " notes.txt ", "kept text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    Options o = on_term(TERMS.front());
    o.files = {{"Übungen 2024/notes.txt", "kept text\n"}, {"Übungen 2024/Ölfeld Projekte/inside.txt", "x\n"}};
    o.args = c.args;
    Session s(o);
    ASSERT_TRUE(wait_for_editor(s)) << s.dump();
    EXPECT_TRUE(message_ends_with(s, c.message)) << s.dump();
    EXPECT_TRUE(s.wait_row(MODE_ROW, c.mode_shows)) << s.dump();
    EXPECT_EQ(s.row_trimmed(0), c.first_row);
    // No buffer for the directory.
    s.keys("^X^B");
    ASSERT_TRUE(s.wait_screen("Size Buffer")) << s.dump();
    for (int r = 0; r < s.rows() - 1; ++r) EXPECT_EQ(s.row(r).find("Projekte"), std::string::npos) << s.dump();
    s.keys("^X1^X^C");
    ASSERT_TRUE(s.wait_exit()) << s.dump();
  }
}

// The lines of a file and its first line.
struct FileText {
  int lines = 0;
  std::string first;
};

FileText text_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  FileText t;
  t.lines = static_cast<int>(std::count(all.begin(), all.end(), '\n'));
  if (!all.empty() && all.back() != '\n') ++t.lines;
  t.first = all.substr(0, all.find('\n'));
  return t;
}

// The file a mode line names, "" when none.
std::string file_on_mode_line(const std::string& row) {
  std::size_t at = row.find("File: ");
  if (at == std::string::npos) return "";
  at += 6;
  return row.substr(at, row.find(' ', at) - at);
}

// tavik src/*/*.cpp on a copy of this project's sources: every buffer reads
// its file when it is first shown, whole, under its nested name.
TEST(CommandLineFiles, ManyNestedFilesAreEachRead) {
  const fs::path source = fs::path(TAVIK_SOURCE_DIR) / "src";
  std::map<std::string, FileText> expected;
  for (const auto& dir : fs::directory_iterator(source)) {
    if (!dir.is_directory()) continue;
    for (const auto& file : fs::directory_iterator(dir.path()))
      if (file.path().extension() == ".cpp")
        expected["src/" + dir.path().filename().string() + "/" + file.path().filename().string()] =
            text_of(file.path());
  }
  ASSERT_GE(expected.size(), 20u);
  Options o = on_term(TERMS.front());
  o.cols = 160;
  o.program = "/bin/sh";
  o.args = {"-c", "cp -R '" + source.string() + "' src && exec '" TAVIK_BINARY "' src/*/*.cpp"};
  Session s(o);
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  std::set<std::string> seen;
  std::string previous;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    std::string file;
    ASSERT_TRUE(s.wait_for([&] {
      file = file_on_mode_line(s.row(MODE_ROW));
      return !file.empty() && file != previous;
    })) << s.dump();
    ASSERT_TRUE(expected.count(file)) << file << "\n" << s.dump();
    const FileText& want = expected[file];
    std::string count = "[Read " + std::to_string(want.lines) + (want.lines > 1 ? " lines]" : " line]");
    ASSERT_TRUE(s.wait_message(count)) << file << "\n" << s.dump();
    std::string first = want.first.substr(0, static_cast<std::size_t>(s.cols() - 1));
    while (!first.empty() && first.back() == ' ') first.pop_back();
    ASSERT_TRUE(s.wait_for([&] { return s.row_trimmed(0).substr(0, first.size()) == first; })) << file << "\n"
                                                                                               << s.dump();
    seen.insert(file);
    previous = file;
    s.keys("^XX");
  }
  EXPECT_EQ(seen.size(), expected.size());
  s.keys("^X^C");
  EXPECT_TRUE(s.wait_exit()) << s.dump();
}

// git starts the editor on the commit message by its absolute path; the
// message git put there shows, and what is typed becomes the commit's.
TEST(CommandLineFiles, CommitMessageThroughGitEditor) {
  if (std::system("git --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "git is not installed";
  Options o = on_term(TERMS.front());
  o.cols = 132;  // room for the whole name on the mode line
  o.program = "/bin/sh";
  o.files = {{"my project/notes about it.txt", "text\n"}};
  o.args = {"-c",
            "unset GIT_DIR GIT_WORK_TREE GIT_INDEX_FILE VISUAL EDITOR; export GIT_CONFIG_NOSYSTEM=1; "
            "cd 'my project' && git -c init.defaultBranch=main init -q && git add . && "
            "GIT_EDITOR='" TAVIK_BINARY "' git -c user.name='Test User' -c user.email=test@example.com "
            "commit -q -e -m 'Subject from git'"};
  Session s(o);
  ASSERT_TRUE(wait_for_editor(s)) << s.dump();
  ASSERT_TRUE(s.wait_row(MODE_ROW, " COMMIT_EDITMSG ")) << s.dump();
  ASSERT_TRUE(s.wait_row(MODE_ROW, "File: " + s.dir() + "/my project/.git/COMMIT_EDITMSG ")) << s.dump();
  ASSERT_TRUE(s.wait_row_is(0, "Subject from git")) << s.dump();
  ASSERT_TRUE(s.wait_screen("# Please enter the commit message")) << s.dump();
  s.keys("^E");
  s.type(" and typed in the editor");
  ASSERT_TRUE(s.wait_row_is(0, "Subject from git and typed in the editor")) << s.dump();
  s.keys("^X^S");
  ASSERT_TRUE(s.wait_for([&] { return s.message().rfind("[Wrote ", 0) == 0; })) << s.dump();
  s.keys("^X^C");
  ASSERT_TRUE(s.wait_exit()) << s.dump();
  EXPECT_EQ(s.exit_status(), 0) << s.dump();

  std::string command = "git -C '" + s.dir() + "/my project' log -1 --format=%B";
  std::string message;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[256];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) message.append(chunk, got);
    pclose(pipe);
  }
  EXPECT_EQ(message, "Subject from git and typed in the editor\n\n");
}

}  // namespace
}  // namespace screen
