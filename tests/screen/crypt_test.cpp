// Enciphered files as a user sees them: a CRYPT buffer saved and read back
// with its key, read with a wrong key, the key asked for without echo, and
// the key of -k kept out of the process's argument list.

#include "steps.h"

#include <gtest/gtest.h>

#include <string>

namespace screen {
namespace {

class Crypt : public EveryTerm {
 protected:
  // The editor started in `dir` (a directory of an earlier session) on
  // "secret.txt" with the given -k key.
  Options in_dir(const std::string& dir, const std::string& key) const {
    Options o = on_term(GetParam());
    o.program = "/bin/sh";
    o.args = {"-c", "cd '" + dir + "' && exec " + TAVIK_BINARY + " -k" + key + " secret.txt"};
    return o;
  }
};

const char* const PLAIN = "Meet me at the old mill.\nBring the map.\n";

TEST_P(Crypt, SavedAndReadBackWithTheKeyWrongKeyScrambles) {
  Options o = with_file(GetParam(), PLAIN, "secret.txt");
  o.args = {"-kswordfish", "secret.txt"};
  Session writer(o);
  ASSERT_TRUE(writer.wait_message("[Read 2 lines]")) << writer.dump();
  ASSERT_TRUE(writer.wait_row(MODE_ROW, "(CRYPT)")) << writer.dump();
  // The plain file was read through the cipher: its text is scrambled now,
  // and saving it enciphers it back to the plain text. Type the text again
  // over a fresh buffer instead: kill both lines, type, save.
  writer.keys("M-<^K^K^K^K");
  ASSERT_TRUE(writer.wait_row_is(0, "")) << writer.dump();
  writer.type("Meet me at the old mill.\rBring the map.");
  ASSERT_TRUE(writer.wait_row_is(1, "Bring the map.")) << writer.dump();
  writer.keys("^X^S");
  ASSERT_TRUE(writer.wait_message("[Wrote 2 lines]")) << writer.dump();
  const std::string on_disk = writer.read_file("secret.txt");
  ASSERT_EQ(on_disk.size(), std::string(PLAIN).size()) << on_disk;
  EXPECT_EQ(on_disk.find("mill"), std::string::npos) << on_disk;
  EXPECT_EQ(on_disk[24], '\n');  // line ends stay where they were
  writer.keys("^X^C");
  ASSERT_TRUE(writer.wait_exit()) << writer.dump();

  Session reader(in_dir(writer.dir(), "swordfish"));
  ASSERT_TRUE(reader.wait_message("[Read 2 lines]")) << reader.dump();
  EXPECT_TRUE(reader.wait_row_is(0, "Meet me at the old mill.")) << reader.dump();
  EXPECT_TRUE(reader.wait_row_is(1, "Bring the map.")) << reader.dump();
  reader.keys("^X^C");
  ASSERT_TRUE(reader.wait_exit()) << reader.dump();

  Session wrong(in_dir(writer.dir(), "mackerel"));
  ASSERT_TRUE(wrong.wait_message("[Read 2 lines]")) << wrong.dump();
  // Scrambled, but as long as the line was.
  ASSERT_TRUE(wrong.wait_for([&] { return wrong.row(0).find_last_not_of(' ') == 23; })) << wrong.dump();
  EXPECT_NE(wrong.row_trimmed(0), "Meet me at the old mill.");
  wrong.keys("^X^C");
  ASSERT_TRUE(wrong.wait_exit()) << wrong.dump();
  EXPECT_EQ(writer.read_file("secret.txt"), on_disk);
}

// CRYPT added by hand: the first save asks for the key, which is never
// shown while it is typed.
TEST_P(Crypt, KeyIsAskedForOnTheFirstSaveAndNotEchoed) {
  Session s(with_file(GetParam(), "open text\n"));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  s.keys("^XM");
  ASSERT_TRUE(s.wait_message("Mode to add:")) << s.dump();
  s.type("crypt\r");
  ASSERT_TRUE(s.wait_row(MODE_ROW, "(CRYPT)")) << s.dump();
  s.type("x");
  s.keys("^X^S");
  ASSERT_TRUE(s.wait_message("Encryption String:")) << s.dump();
  s.type("hidden-key");
  s.settle();
  EXPECT_EQ(s.message(), "Encryption String:") << s.dump();
  EXPECT_FALSE(s.wait_screen("hidden-key", 0ms)) << s.dump();
  s.type("\r");
  ASSERT_TRUE(s.wait_message("[Wrote 1 line]")) << s.dump();
  const std::string on_disk = s.read_file("text");
  EXPECT_EQ(on_disk.size(), 11u);
  EXPECT_EQ(on_disk.find("open"), std::string::npos) << on_disk;
  // Read again with the key the buffer keeps: the text comes back.
  s.keys("^X^R");
  ASSERT_TRUE(s.wait_message("Read file[text]:")) << s.dump();
  s.type("\r");
  ASSERT_TRUE(s.wait_message("[Read 1 line]")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(0, "xopen text")) << s.dump();
}

// The key given with -k does not stay in the argument list that other
// users can read (ps, /proc): a command run from the editor reads the
// editor's own argument list.
TEST_P(Crypt, KeyIsBlankedInTheArgumentList) {
  Options o = with_file(GetParam(), "text\n");
  o.args = {"-ktopsecret99", "text"};
  Session s(o);
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  s.keys("^X!");
  ASSERT_TRUE(s.wait_message("!")) << s.dump();
  s.type("tr '\\0' ' ' </proc/$PPID/cmdline >args.txt\r");
  ASSERT_TRUE(s.wait_message("[End]")) << s.dump();
  s.type(" ");
  const std::string args = s.read_file("args.txt");
  EXPECT_NE(args.find("-k"), std::string::npos) << args;
  EXPECT_NE(args.find(" text"), std::string::npos) << args;
  EXPECT_EQ(args.find("topsecret"), std::string::npos) << args;
}

// A key one character longer than the prompt takes is refused whole, and
// the save that asked for it writes nothing: cut, it would have enciphered
// the file with another key than the one typed. A key at the limit serves.
TEST_P(Crypt, KeyTooLongAtThePromptIsRefusedAndNothingIsWritten) {
  Session s(with_file(GetParam(), "open text\n"));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  s.keys("^XM");
  ASSERT_TRUE(s.wait_message("Mode to add:")) << s.dump();
  s.type("crypt\r");
  ASSERT_TRUE(s.wait_row(MODE_ROW, "(CRYPT)")) << s.dump();
  s.type("x");
  s.keys("^X^S");
  ASSERT_TRUE(s.wait_message("Encryption String:")) << s.dump();
  std::string key;
  for (int i = 0; i < 127; ++i) key += static_cast<char>('a' + i % 26);
  s.type(key + "\r");
  ASSERT_TRUE(s.wait_message("Encryption key too long")) << s.dump();
  s.settle();
  EXPECT_EQ(s.read_file("text"), "open text\n");
  EXPECT_TRUE(s.wait_row(MODE_ROW, "=*== ")) << s.dump();  // still changed

  // The key is still to be given: the next save asks again.
  key.pop_back();
  s.keys("^X^S");
  ASSERT_TRUE(s.wait_message("Encryption String:")) << s.dump();
  s.type(key + "\r");
  ASSERT_TRUE(s.wait_message("[Wrote 1 line]")) << s.dump();
  const std::string on_disk = s.read_file("text");
  EXPECT_EQ(on_disk.size(), 11u);
  EXPECT_EQ(on_disk.find("open"), std::string::npos) << on_disk;
}

// A -k key too long is refused the same way, and the first screen says so
// before any key is asked for: the file is not read at start-up (its key
// would be asked for over the refusal), but when the user goes to it, and
// then with the key typed, never with the one given cut.
TEST_P(Crypt, KeyTooLongOnTheCommandLineIsReportedBeforeTheKeyIsAskedFor) {
  std::string key(200, 'k');
  Options o = with_file(GetParam(), "text\n", "Geheime Notizen/secret notes.txt");
  o.args = {"-k" + key, "Geheime Notizen/secret notes.txt", "+1"};
  Session s(o);
  ASSERT_TRUE(s.wait_message("%Encryption key too long")) << s.dump();
  EXPECT_TRUE(s.wait_row(MODE_ROW, " main ")) << s.dump();
  s.settle();
  EXPECT_EQ(s.message(), "%Encryption key too long") << s.dump();
  EXPECT_EQ(s.read_file("Geheime Notizen/secret notes.txt"), "text\n");
  // Going to the file asks for its key.
  s.keys("^XX");
  ASSERT_TRUE(s.wait_message("Encryption String:")) << s.dump();
  s.type("fish\r");
  EXPECT_TRUE(s.wait_row(MODE_ROW, "(CRYPT) == secret notes.txt ")) << s.dump();
  // Read through the cipher with the key typed: scrambled, as long as it was.
  ASSERT_TRUE(s.wait_for([&] { return s.row_trimmed(0).size() == 4; })) << s.dump();
  EXPECT_NE(s.row_trimmed(0), "text");
  s.keys("^X^C");
  ASSERT_TRUE(s.wait_exit()) << s.dump();
  EXPECT_EQ(s.read_file("Geheime Notizen/secret notes.txt"), "text\n");
}

// A key at the limit is taken: the file is read with it at once.
TEST_P(Crypt, KeyAtTheLimitOnTheCommandLineIsTaken) {
  Options o = with_file(GetParam(), "text\n", "secret.txt");
  o.args = {"-k" + std::string(127, 'k'), "secret.txt"};
  Session s(o);
  ASSERT_TRUE(s.wait_row(MODE_ROW, "(CRYPT) == secret.txt ")) << s.dump();
  EXPECT_TRUE(s.wait_message("[Read 1 line]")) << s.dump();
  ASSERT_TRUE(s.wait_for([&] { return s.row_trimmed(0).size() == 4; })) << s.dump();
}

// A filter of a CRYPT buffer works on its plain text: the command is given
// the text as the user sees it (never enciphered, never with the key), its
// output is taken as it stands, and only the buffer's own file is
// enciphered when saved.
TEST_P(Crypt, FilterSeesAndGivesBackThePlainText) {
  Session s(with_file(GetParam(), "pear\napple\nfig\n"));
  ASSERT_TRUE(shows_text_file(s)) << s.dump();
  s.keys("^XM");
  ASSERT_TRUE(s.wait_message("Mode to add:")) << s.dump();
  s.type("crypt\r");
  ASSERT_TRUE(s.wait_row(MODE_ROW, "(CRYPT)")) << s.dump();

  // No key yet: the filter does not need one.
  s.keys("^X#");
  ASSERT_TRUE(s.wait_message("#")) << s.dump();
  s.type("tee 'seen by sort.txt' | sort\r");
  ASSERT_TRUE(s.wait_row_is(0, "apple")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(1, "fig")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(2, "pear")) << s.dump();
  EXPECT_NE(s.message(), "Encryption String:") << s.dump();
  EXPECT_EQ(s.read_file("seen by sort.txt"), "pear\napple\nfig\n");

  s.keys("^X^S");
  ASSERT_TRUE(s.wait_message("Encryption String:")) << s.dump();
  s.type("swordfish\r");
  ASSERT_TRUE(s.wait_message("[Wrote 3 lines]")) << s.dump();
  const std::string on_disk = s.read_file("text");
  EXPECT_EQ(on_disk.size(), 15u) << on_disk;
  EXPECT_EQ(on_disk.find("apple"), std::string::npos) << on_disk;
  EXPECT_EQ(on_disk.find("swordfish"), std::string::npos) << on_disk;

  // With the key: the command still sees the plain text.
  s.keys("^X#");
  ASSERT_TRUE(s.wait_message("#")) << s.dump();
  s.type("tee 'seen by tr.txt' | tr a-z A-Z\r");
  ASSERT_TRUE(s.wait_row_is(0, "APPLE")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(1, "FIG")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(2, "PEAR")) << s.dump();
  EXPECT_EQ(s.read_file("seen by tr.txt"), "apple\nfig\npear\n");
  EXPECT_EQ(s.read_file("text"), on_disk);

  // Saved and read back with the buffer's key: the filtered text.
  s.keys("^X^S");
  ASSERT_TRUE(s.wait_message("[Wrote 3 lines]")) << s.dump();
  EXPECT_EQ(s.read_file("text").find("APPLE"), std::string::npos);
  s.keys("^X^R");
  ASSERT_TRUE(s.wait_message("Read file[text]:")) << s.dump();
  s.type("\r");
  ASSERT_TRUE(s.wait_message("[Read 3 lines]")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(0, "APPLE")) << s.dump();
  EXPECT_TRUE(s.wait_row_is(2, "PEAR")) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Terms, Crypt, ::testing::ValuesIn(TERMS), TermName());

}  // namespace
}  // namespace screen
