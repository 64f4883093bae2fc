// The text cipher: enciphering and deciphering round trips, what it leaves
// alone, its fixed values, and CRYPT buffers read and written through it.
#include "files/crypt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "core/input.h"
#include "core/prompt.h"
#include "display/message.h"
#include "files/file_commands.h"
#include "files/fileio.h"
#include "script_keys.h"
#include "temp_files.h"
#include "text/buffer.h"

namespace fs = std::filesystem;

namespace {

std::string every_byte() {
  std::string text;
  for (int c = 0; c < 256; ++c) text += static_cast<char>(c);
  return text;
}

std::string enciphered(std::string text, uint32_t seed = 0) {
  crypt_reset(seed);
  crypt_text(text.data(), text.size());
  return text;
}

// Enciphered after the key, the way a CRYPT buffer's file is.
std::string enciphered_after_key(const std::string& key, std::string text) {
  crypt_reset();
  std::string k = key;
  crypt_text(k.data(), k.size());
  crypt_text(text.data(), text.size());
  return text;
}

TEST(Crypt, DecipheringFromTheSameStateGivesTheTextBack) {
  const std::vector<std::string> texts = {
      "",
      "a",
      "The quick brown fox jumps over the lazy dog.",
      every_byte(),
      std::string(200000, 'x'),  // runs the byte counter past its wrap
  };
  for (const std::string& text : texts) {
    std::string secret = enciphered(text);
    EXPECT_EQ(enciphered(secret), text) << "length " << text.size();
  }
}

TEST(Crypt, PrintableStaysPrintableAndEverythingElsePassesUnchanged) {
  std::string text = every_byte() + every_byte();
  std::string secret = enciphered(text);
  ASSERT_EQ(secret.size(), text.size());
  int changed = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto in = static_cast<unsigned char>(text[i]);
    auto out = static_cast<unsigned char>(secret[i]);
    if (in < 32 || in > 126) {
      EXPECT_EQ(out, in) << "byte " << i;
    } else {
      EXPECT_TRUE(out >= 32 && out <= 126) << "byte " << i;
      changed += out != in;
    }
  }
  EXPECT_GT(changed, 150);  // the printable bytes are really changed
}

// The fixed values of the cipher decide what is on the disk: a change would
// make every file enciphered before it unreadable.
TEST(Crypt, FixedValuesGiveTheKnownText) {
  EXPECT_EQ(enciphered_after_key("tarn", "Hello, world! 0123456789"), "m@)9Xg9m_cgEgM_7#gkz; IE");
  EXPECT_EQ(encipher_key("secret key"), ",;D06gah5r");
}

TEST(Crypt, TheStateRunsOnFromCallToCall) {
  std::string whole = "first line" "second line";
  std::string a = "first line", b = "second line";
  crypt_reset();
  crypt_text(a.data(), a.size());
  crypt_text(b.data(), b.size());
  EXPECT_EQ(a + b, enciphered(whole));
  // Identical lines at different places of a stream encipher differently.
  EXPECT_NE(enciphered("samesame").substr(0, 4), enciphered("samesame").substr(4));
}

TEST(Crypt, OtherKeysGiveOtherText) {
  std::string text = "meet me at the bridge at noon";
  EXPECT_NE(enciphered_after_key("alpha", text), enciphered_after_key("alphb", text));
  EXPECT_EQ(enciphered_after_key("alpha", text), enciphered_after_key("alpha", text));
}

TEST(Crypt, WipeSecretClearsTheText) {
  std::string key = "hunter2";
  wipe_secret(key);
  EXPECT_TRUE(key.empty());
}

// ---- CRYPT buffers ------------------------------------------------------------

class CryptBufferTest : public CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    dir_ = make_temp_dir("crypt");
    ASSERT_FALSE(dir_.empty());
    saved_ssave_ = ssave;
    ssave = TRUE;
  }
  void TearDown() override {
    file_close();
    crypt_active = false;
    macro_mode = MACRO_STOP;
    ssave = saved_ssave_;
    std::error_code ec;
    fs::remove_all(dir_, ec);
    CommandFixture::TearDown();
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  void make_crypt(Buffer* b, const std::string& key) {
    b->modes |= MD_CRYPT;
    b->crypt_key = encipher_key(key);
  }

  fs::path dir_;

 private:
  int saved_ssave_ = 0;
};

TEST_F(CryptBufferTest, WrittenEncipheredAndReadBackWithTheSameKey) {
  const std::string plain = "first line\n\tindented \x7f\xc3\xa9\n\nlast line\n";
  std::string file = path("secret.txt");
  write_bytes(file, plain);
  ASSERT_EQ(read_in(file, false), TRUE);
  make_crypt(main_buffer, "swordfish");
  ASSERT_EQ(write_out(file, "w"), TRUE);

  std::string on_disk = contents(file);
  ASSERT_EQ(on_disk.size(), plain.size());
  EXPECT_NE(on_disk, plain);
  for (std::size_t i = 0; i < plain.size(); ++i) {
    auto c = static_cast<unsigned char>(plain[i]);
    if (c < 32 || c > 126) {
      EXPECT_EQ(on_disk[i], plain[i]) << "byte " << i << " must pass unchanged";
    }
  }
  // The second line keeps its tab, delete and UTF-8 bytes; the empty line
  // stays empty.
  EXPECT_EQ(on_disk.substr(0, on_disk.find('\n')), enciphered_after_key("swordfish", "first line"));

  ASSERT_EQ(read_in(file, false), TRUE);
  EXPECT_EQ(text(), (std::vector<std::string>{"first line", "\tindented \x7f\xc3\xa9", "", "last line"}));
}

TEST_F(CryptBufferTest, AWrongKeyGivesScrambledText) {
  std::string file = path("secret.txt");
  write_bytes(file, "attack at dawn\n");
  ASSERT_EQ(read_in(file, false), TRUE);
  make_crypt(main_buffer, "right");
  ASSERT_EQ(write_out(file, "w"), TRUE);
  main_buffer->crypt_key = encipher_key("wrong");
  ASSERT_EQ(read_in(file, false), TRUE);
  ASSERT_EQ(text().size(), 1u);
  EXPECT_NE(text()[0], "attack at dawn");
  EXPECT_EQ(text()[0].size(), 14u);
}

TEST_F(CryptBufferTest, TwoFilesWithTheSameKeyStartFromTheSameState) {
  add_lines(main_buffer, {"same first line", "one"});
  make_crypt(main_buffer, "k");
  ASSERT_EQ(write_out(path("a"), "w"), TRUE);
  clear_text();
  add_lines(main_buffer, {"same first line", "two"});
  ASSERT_EQ(write_out(path("b"), "w"), TRUE);
  std::string a = contents(path("a")), b = contents(path("b"));
  EXPECT_EQ(a.substr(0, a.find('\n')), b.substr(0, b.find('\n')));
}

TEST_F(CryptBufferTest, InsertedFileIsDeciphered) {
  add_lines(main_buffer, {"plain"});
  make_crypt(main_buffer, "k2");
  ASSERT_EQ(write_out(path("part"), "w"), TRUE);
  current_window->dot_line = main_buffer->header->next();
  ASSERT_EQ(insert_file_text(path("part")), TRUE);
  EXPECT_EQ(text(), (std::vector<std::string>{"plain", "plain"}));
}

TEST_F(CryptBufferTest, BuffersWithoutCryptAreNotEnciphered) {
  add_lines(main_buffer, {"open text"});
  main_buffer->crypt_key = encipher_key("unused");  // a key alone does nothing
  ASSERT_EQ(write_out(path("open"), "w"), TRUE);
  EXPECT_EQ(contents(path("open")), "open text\n");
  EXPECT_FALSE(crypt_active);
}

// A CRYPT buffer without a key asks for one; the key is neither echoed nor
// recorded in the keyboard macro being recorded, and $lastkey keeps its
// value.
TEST_F(CryptBufferTest, KeyIsAskedForWithoutEchoOrRecording) {
  add_lines(main_buffer, {"text"});
  main_buffer->modes |= MD_CRYPT;
  macro_mode = MACRO_RECORD;
  macro_pos = macro_end = 0;
  last_key = 'q';
  ScriptedKeys keys;
  keys.add("s3cr3t\r");
  ASSERT_EQ(write_out(path("f"), "w"), TRUE);
  EXPECT_EQ(main_buffer->crypt_key, encipher_key("s3cr3t"));
  EXPECT_EQ(ScriptedKeys::output().find("s3cr3t"), std::string::npos);
  EXPECT_NE(ScriptedKeys::output().find("Encryption String: "), std::string::npos);
  EXPECT_EQ(macro_end, 0);
  EXPECT_EQ(macro_mode, MACRO_RECORD);
  EXPECT_EQ(last_key, 'q');
  EXPECT_EQ(disinp, TRUE);
  EXPECT_EQ(last_message.find("s3cr3t"), std::string::npos);
  EXPECT_EQ(contents(path("f")), enciphered_after_key("s3cr3t", "text") + "\n");
}

// While a keyboard macro replays, the key still comes from the terminal.
TEST_F(CryptBufferTest, ReplayedMacroDoesNotSupplyTheKey) {
  macro_keys[0] = 'x';
  macro_keys[1] = '\r';
  macro_end = 2;
  macro_pos = 0;
  macro_repeat = 1;
  macro_mode = MACRO_PLAY;
  ScriptedKeys keys;
  keys.add("typed\r");
  ASSERT_EQ(set_encryption_key(FALSE, 1), TRUE);
  EXPECT_EQ(main_buffer->crypt_key, encipher_key("typed"));
  EXPECT_EQ(macro_pos, 0);
}

TEST_F(CryptBufferTest, AbortedKeyPromptStopsTheWriteAndTheRead) {
  std::string file = path("keep");
  write_bytes(file, "kept\n");
  add_lines(main_buffer, {"new text"});
  main_buffer->modes |= MD_CRYPT;
  {
    ScriptedKeys keys({ScriptedKeys::ctrl('G')});
    EXPECT_EQ(write_out(file, "w"), ABORT);
  }
  EXPECT_EQ(contents(file), "kept\n");
  {
    ScriptedKeys keys({ScriptedKeys::ctrl('G')});
    EXPECT_EQ(read_in(file, false), ABORT);
  }
  // The buffer holds none of the file's text now: it cannot be saved over it.
  EXPECT_TRUE(main_buffer->modes & MD_VIEW);
  EXPECT_EQ(contents(file), "kept\n");
}

TEST_F(CryptBufferTest, SetEncryptionKeyStoresTheKeyEnciphered) {
  ScriptedKeys keys;
  keys.add("abc\r");
  ASSERT_EQ(set_encryption_key(FALSE, 1), TRUE);
  EXPECT_EQ(main_buffer->crypt_key, encipher_key("abc"));
  EXPECT_NE(main_buffer->crypt_key, "abc");
  EXPECT_FALSE(main_buffer->modes & MD_CRYPT);  // the mode is set apart
  EXPECT_EQ(last_message, " ");
}

}  // namespace
