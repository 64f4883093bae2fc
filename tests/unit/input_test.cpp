// The key-sequence decoder, the raw key reader with push-back and keyboard
// macro, the single-key and command-key reads, key/character conversion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/editor.h"
#include "core/input.h"
#include "core/keys.h"
#include "display/message.h"
#include "display/terminal.h"
#include "script_keys.h"
#include "text/buffer.h"

namespace {

constexpr int ESC = 27;

// ---- the key-sequence map ---------------------------------------------------

// Terminal bytes for decode_input_from: READ_TIMEOUT in the script stands
// for half a second without input.
struct ByteScript {
  static std::vector<int>& bytes() {
    static std::vector<int> v;
    return v;
  }
  static std::size_t& at() {
    static std::size_t i = 0;
    return i;
  }
  static std::vector<int>& queue() {
    static std::vector<int> v;
    return v;
  }
  static int next() {
    if (at() < bytes().size()) return bytes()[at()++];
    ADD_FAILURE() << "the byte script ran out";
    return READ_TIMEOUT;
  }
  static int blocking() {
    int c = next();
    EXPECT_NE(c, READ_TIMEOUT) << "a blocking read never times out";
    return c;
  }
  // Where the sequence being decoded starts in the queue: replacing it
  // leaves the keys queued before it.
  static std::size_t& start() {
    static std::size_t i = 0;
    return i;
  }
  static void drop_sequence() { queue().resize(start()); }
  static constexpr InputBytes io = {
      blocking, next, [](int v) { queue().push_back(v); },
      [](int v) {
        drop_sequence();
        queue().push_back(v);
      },
      drop_sequence};
};

class KeySequenceTest : public ::testing::Test {
 protected:
  void SetUp() override { clear_key_sequences(); }
  void TearDown() override { clear_key_sequences(); }

  ScriptedKeys silent_terminal;

  // Runs the decoder until the script is used up; returns the queued keys.
  static std::vector<int> decode(std::vector<int> bytes) {
    ByteScript::bytes() = std::move(bytes);
    ByteScript::at() = 0;
    ByteScript::queue().clear();
    while (ByteScript::at() < ByteScript::bytes().size()) {
      ByteScript::start() = ByteScript::queue().size();
      decode_input_from(ByteScript::io);
    }
    return ByteScript::queue();
  }
  using Keys = std::vector<int>;
};

TEST_F(KeySequenceTest, StoredSequencesBecomeOneKey) {
  ASSERT_EQ(add_key_sequence("\x1b[A", SPEC | 'P'), TRUE);
  ASSERT_EQ(add_key_sequence("\x1b[B", SPEC | 'N'), TRUE);
  ASSERT_EQ(add_key_sequence("\x1bOP", SPEC | '1'), TRUE);
  EXPECT_EQ(key_sequence_nodes_used(), 6);  // the shared "\x1b[" is stored once
  EXPECT_EQ(decode({ESC, '[', 'A'}), Keys{SPEC | 'P'});
  EXPECT_EQ(decode({ESC, '[', 'B'}), Keys{SPEC | 'N'});
  EXPECT_EQ(decode({ESC, 'O', 'P'}), Keys{SPEC | '1'});
}

TEST_F(KeySequenceTest, UnfinishedSequencesArriveByteByByte) {
  ASSERT_EQ(add_key_sequence("\x1b[A", SPEC | 'P'), TRUE);
  // Escape alone is delivered after the time-out; what follows is plain.
  EXPECT_EQ(decode({ESC, READ_TIMEOUT, '[', 'A'}), (Keys{ESC, '[', 'A'}));
  // A prefix of a sequence, then the time-out.
  EXPECT_EQ(decode({ESC, '[', READ_TIMEOUT}), (Keys{ESC, '['}));
  // A byte that continues no stored sequence.
  EXPECT_EQ(decode({ESC, 'x'}), (Keys{ESC, 'x'}));
  EXPECT_EQ(decode({ESC, '[', 'Q'}), (Keys{ESC, '[', 'Q'}));
}

TEST_F(KeySequenceTest, NulByteIsCtrlSpaceEvenInsideASequence) {
  EXPECT_EQ(decode({0}), (Keys{0, 1, 32}));
  ASSERT_EQ(add_key_sequence("\x1b[A", SPEC | 'P'), TRUE);
  // A bare 0 in the queue would start an escape form and swallow the keys
  // after it.
  EXPECT_EQ(decode({ESC, 0}), (Keys{ESC, 0, 1, 32}));
}

TEST_F(KeySequenceTest, RefusedSequencesLeaveTheMapUnchanged) {
  ASSERT_EQ(add_key_sequence("\x1b[A", SPEC | 'P'), TRUE);
  int used = key_sequence_nodes_used();
  EXPECT_EQ(add_key_sequence("", SPEC | 'X'), FALSE);
  EXPECT_EQ(add_key_sequence("\x1b", SPEC | 'X'), FALSE);     // one byte is a key by itself
  EXPECT_EQ(add_key_sequence("\x1b[", SPEC | 'X'), FALSE);    // a prefix of a stored one
  EXPECT_EQ(add_key_sequence("\x1b[A", SPEC | 'X'), FALSE);   // equal: the first one wins
  EXPECT_EQ(add_key_sequence("\x1b[AB", SPEC | 'X'), FALSE);  // runs past a stored one
  EXPECT_EQ(key_sequence_nodes_used(), used);
  EXPECT_EQ(decode({ESC, '[', 'A'}), Keys{SPEC | 'P'});
}

TEST_F(KeySequenceTest, PoolOf300NodesIsNeverOverrun) {
  // 149 two-byte sequences with the first bytes 1 to 149 use 298 nodes.
  for (int i = 0; i < 149; ++i) {
    std::string seq = {static_cast<char>(1 + i), 'a'};
    ASSERT_EQ(add_key_sequence(seq, SPEC | 'A'), TRUE) << i;
  }
  ASSERT_EQ(add_key_sequence("\x01z", SPEC | 'Z'), TRUE);  // one more node: 299
  EXPECT_EQ(key_sequence_nodes_used(), 299);

  // Two new nodes do not fit into the last one; nothing of it is stored.
  EXPECT_EQ(add_key_sequence("\xf0q", SPEC | 'Q'), FALSE);
  EXPECT_EQ(last_message, "No more room for key entries.");
  EXPECT_EQ(key_sequence_nodes_used(), 299);
  EXPECT_EQ(decode({0xf0}), Keys{0xf0});  // not marked as a start byte

  ASSERT_EQ(add_key_sequence("\x02z", SPEC | 'Y'), TRUE);  // the 300th node
  EXPECT_EQ(key_sequence_nodes_used(), KEY_SEQUENCE_NODES);
  EXPECT_EQ(add_key_sequence("\x03z", SPEC | 'W'), FALSE);
  EXPECT_EQ(key_sequence_nodes_used(), KEY_SEQUENCE_NODES);

  EXPECT_EQ(decode({1, 'z'}), Keys{SPEC | 'Z'});
  EXPECT_EQ(decode({2, 'z'}), Keys{SPEC | 'Y'});
  EXPECT_EQ(decode({1 + 148, 'a'}), Keys{SPEC | 'A'});
}

// ---- bracketed paste and mouse reports --------------------------------------

class PasteAndMouseTest : public KeySequenceTest {
 protected:
  void SetUp() override {
    KeySequenceTest::SetUp();
    ASSERT_EQ(add_key_sequence("\x1b[A", SPEC | 'P'), TRUE);
    ASSERT_EQ(add_key_sequence("\x1b[200~", PASTE_SEQUENCE), TRUE);
    ASSERT_EQ(add_key_sequence("\x1b[<", MOUSE_SEQUENCE), TRUE);
    set_paste_end("\x1b[201~");
  }
  static std::vector<int> bytes(std::string_view text) {
    std::vector<int> v;
    for (char c : text) v.push_back(static_cast<unsigned char>(c));
    return v;
  }
};

// The text of the paste key read next from the terminal.
std::string text_of_next_paste() {
  ScriptedKeys keys({PASTE_KEY});
  EXPECT_EQ(read_key(), PASTE_KEY);
  return pasted_text;
}

TEST_F(PasteAndMouseTest, PasteIsOneKeyWithItsText) {
  // Escape sequences, NUL bytes and line ends inside are text.
  std::string inner("a\x1b[Ab\0\r\x1b[201c", 14);
  EXPECT_EQ(decode(bytes("\x1b[200~" + inner + "\x1b[201~")), Keys{PASTE_KEY});
  EXPECT_EQ(text_of_next_paste(), inner);
  EXPECT_EQ(decode(bytes("\x1b[200~\x1b[201~")), Keys{PASTE_KEY});
  EXPECT_EQ(text_of_next_paste(), "");
}

// Pastes queued ahead (while a long command looked for the abort key) keep
// their own texts, in order.
TEST_F(PasteAndMouseTest, QueuedPastesKeepTheirTexts) {
  EXPECT_EQ(decode(bytes("\x1b[200~one\x1b[201~x\x1b[200~two\x1b[201~")), (Keys{PASTE_KEY, 'x', PASTE_KEY}));
  EXPECT_EQ(text_of_next_paste(), "one");
  EXPECT_EQ(text_of_next_paste(), "two");
}

TEST_F(PasteAndMouseTest, PasteWithoutItsEndStopsAfterSilence) {
  std::vector<int> input = bytes("\x1b[200~abc");
  for (int i = 0; i < PASTE_SILENT_WAITS; ++i) input.push_back(READ_TIMEOUT);
  input.push_back('d');
  EXPECT_EQ(decode(input), (Keys{PASTE_KEY, 'd'}));
  EXPECT_EQ(text_of_next_paste(), "abc");
  // Shorter pauses belong to the paste.
  EXPECT_EQ(decode({ESC, '[', '2', '0', '0', '~', 'x', READ_TIMEOUT, 'y', ESC, '[', '2', '0', '1', '~'}),
            Keys{PASTE_KEY});
  EXPECT_EQ(text_of_next_paste(), "xy");
}

TEST_F(PasteAndMouseTest, PressesReleasesAndWheelBecomeMouseKeys) {
  term.col_origin = term.row_origin = 0;
  // Button field, column and row counted from 1: the escape form with the
  // column and row from 0.
  EXPECT_EQ(decode(bytes("\x1b[<0;11;4M")), (Keys{0, MOUS >> 8, 10, 3, MOUSE_LEFT}));
  EXPECT_EQ(decode(bytes("\x1b[<0;11;4m")), (Keys{0, MOUS >> 8, 10, 3, 'l'}));
  EXPECT_EQ(decode(bytes("\x1b[<1;1;1M")), (Keys{0, MOUS >> 8, 0, 0, MOUSE_MIDDLE}));
  EXPECT_EQ(decode(bytes("\x1b[<2;1;1m")), (Keys{0, MOUS >> 8, 0, 0, 'r'}));
  EXPECT_EQ(decode(bytes("\x1b[<64;5;6M")), (Keys{0, MOUS >> 8, 4, 5, MOUSE_WHEEL_UP}));
  EXPECT_EQ(decode(bytes("\x1b[<65;5;6M")), (Keys{0, MOUS >> 8, 4, 5, MOUSE_WHEEL_DOWN}));
  EXPECT_EQ(decode(bytes("\x1b[<67;5;6M")), (Keys{0, MOUS >> 8, 4, 5, MOUSE_WHEEL_RIGHT}));
  // Shift, meta and control held.
  EXPECT_EQ(decode(bytes("\x1b[<28;2;3M")), (Keys{0, (MOUS | SHFT | ALTD | CTRL) >> 8, 1, 2, MOUSE_LEFT}));
  EXPECT_EQ(key_name(MOUS | MOUSE_LEFT), "MSL");
  EXPECT_EQ(parse_key_name("MSl"), MOUS | 'l');
}

TEST_F(PasteAndMouseTest, MotionAndBrokenReportsGiveNothing) {
  EXPECT_EQ(decode(bytes("\x1b[<32;11;4M")), Keys{});  // motion with a button held
  EXPECT_EQ(decode(bytes("\x1b[<3;11;4M")), Keys{});   // a release without its button
  EXPECT_EQ(decode(bytes("\x1b[<0;11M")), Keys{});     // a field missing
  EXPECT_EQ(decode(bytes("\x1b[<0;1;1Mx")), (Keys{0, MOUS >> 8, 0, 0, MOUSE_LEFT, 'x'}));
}

// ---- reading keys -----------------------------------------------------------

class KeyReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    init_case_tables();
    init_default_bindings();
    macro_mode = MACRO_STOP;
    macro_pos = macro_end = macro_repeat = 0;
  }
  void TearDown() override {
    macro_mode = MACRO_STOP;
    macro_pos = macro_end = macro_repeat = 0;
    init_default_bindings();
  }
};

TEST_F(KeyReadTest, SingleKeysAndTheEscapeForm) {
  ScriptedKeys keys({1, 127, 'a', 0, 1, 32, 0, SPEC >> 8, 'P', 0, MOUS >> 8, 12, 5, 'a', SPEC | 'N'});
  EXPECT_EQ(read_key(), CTRL | 'A');
  EXPECT_EQ(read_key(), CTRL | '?');
  EXPECT_EQ(read_key(), 'a');
  EXPECT_EQ(read_key(), CTRL | ' ');
  EXPECT_EQ(key_name(CTRL | ' '), "^@");
  EXPECT_EQ(read_key(), SPEC | 'P');
  EXPECT_EQ(read_key(), MOUS | 'a');
  EXPECT_EQ(xpos, 12);
  EXPECT_EQ(ypos, 5);
  EXPECT_EQ(read_key(), SPEC | 'N');  // a decoded sequence comes as its code
  EXPECT_EQ(keys.unread(), 0u);
}

TEST_F(KeyReadTest, CommandKeysFoldThePrefixes) {
  ScriptedKeys keys({ESC, 'f', 24, 6, 24, 'x', ESC, SPEC | 'p', ESC, ALTD | 'b', 'f'});
  EXPECT_EQ(read_command_key(), 0x0246);  // M-F
  EXPECT_EQ(read_command_key(), 0x0546);  // ^X^F
  EXPECT_EQ(read_command_key(), CTLX | 'X');
  // Function and Alt keys keep their case after a prefix.
  EXPECT_EQ(read_command_key(), META | SPEC | 'p');
  EXPECT_EQ(read_command_key(), META | ALTD | 'b');
  EXPECT_EQ(read_command_key(), 'f');
}

TEST_F(KeyReadTest, KeyAndCharacterConversions) {
  const std::vector<std::pair<int, int>> key_and_char = {
      {CTRL | ' ', 0}, {CTRL | 'A', 1}, {CTRL | 'M', 13}, {CTRL | '?', 127}, {CTRL | '_', 31},
      {'a', 'a'},      {' ', ' '},      {0xE9, 0xE9},
  };
  for (auto [key, c] : key_and_char) {
    EXPECT_EQ(key_to_char(key), c) << std::hex << key;
    EXPECT_EQ(char_to_key(c), key) << c;
  }
  EXPECT_EQ(key_to_char(SPEC | 'P'), 'P');
  EXPECT_EQ(key_to_char(META | 'X'), META | 'X');
}

TEST_F(KeyReadTest, RecordingStoresKeysAndLastKey) {
  ScriptedKeys keys({'a', 24, 0x0850});
  macro_mode = MACRO_RECORD;
  EXPECT_EQ(read_raw_key(), 'a');
  EXPECT_EQ(read_raw_key(), 24);
  EXPECT_EQ(read_raw_key(), 0x0850);
  EXPECT_EQ(last_key, 0x0850);
  ASSERT_EQ(macro_end, 3);
  EXPECT_EQ(macro_keys[0], 'a');
  EXPECT_EQ(macro_keys[1], 24);
  EXPECT_EQ(macro_keys[2], 0x0850);
  EXPECT_EQ(macro_mode, MACRO_RECORD);
}

TEST_F(KeyReadTest, RecordingStopsAfter4095Keys) {
  ScriptedKeys keys;
  for (int i = 0; i < MACRO_KEYS + 2; ++i) keys.add('a' + i % 26);
  macro_mode = MACRO_RECORD;
  for (int i = 0; i < MACRO_KEYS - 2; ++i) read_raw_key();
  EXPECT_EQ(macro_mode, MACRO_RECORD);  // 4094 keys
  read_raw_key();
  EXPECT_EQ(macro_mode, MACRO_STOP);
  EXPECT_EQ(macro_end, MACRO_KEYS - 1);
  EXPECT_EQ(macro_keys[MACRO_KEYS - 2], 'a' + (MACRO_KEYS - 2) % 26);
  read_raw_key();
  read_raw_key();
  read_raw_key();
  EXPECT_EQ(macro_end, MACRO_KEYS - 1);
  EXPECT_EQ(keys.unread(), 0u);
}

TEST_F(KeyReadTest, ReplayRepeatsThenTheTerminalTakesOver) {
  ScriptedKeys keys({'z'});
  macro_keys[0] = 'a';
  macro_keys[1] = 'b';
  macro_end = 2;
  macro_pos = 0;
  macro_repeat = 3;
  macro_mode = MACRO_PLAY;
  last_key = 'q';
  std::string got;
  for (int i = 0; i < 7; ++i) got += static_cast<char>(read_raw_key());
  EXPECT_EQ(got, "abababz");
  EXPECT_EQ(macro_mode, MACRO_STOP);
  EXPECT_EQ(last_key, 'z');  // replayed keys do not change $lastkey
}

TEST_F(KeyReadTest, ReplayingAnEmptyMacroDoesNothing) {
  ScriptedKeys keys({'z'});
  macro_end = 0;
  macro_pos = 0;
  macro_repeat = 3;
  macro_mode = MACRO_PLAY;
  EXPECT_EQ(read_raw_key(), 'z');
  EXPECT_EQ(macro_mode, MACRO_STOP);
  EXPECT_EQ(macro_repeat, 0);
}

TEST_F(KeyReadTest, PushedBackKeyComesFirstAndIsRecordedOnce) {
  ScriptedKeys keys({'x', 'y'});
  macro_mode = MACRO_RECORD;
  int key = read_raw_key();  // recorded now
  push_back_key(key);
  EXPECT_EQ(read_raw_key(), 'x');
  EXPECT_EQ(read_raw_key(), 'y');
  EXPECT_EQ(macro_end, 2);
  EXPECT_EQ(macro_keys[0], 'x');
  EXPECT_EQ(macro_keys[1], 'y');

  // During replay the pushed-back key goes before the next macro key.
  macro_mode = MACRO_PLAY;
  macro_pos = 0;
  macro_repeat = 1;
  EXPECT_EQ(read_raw_key(), 'x');
  push_back_key('x');
  EXPECT_EQ(read_raw_key(), 'x');
  EXPECT_EQ(read_raw_key(), 'y');
}

// A paste read from the terminal while recording is kept as its text; on
// replay it comes back as one paste key with the same text.
TEST_F(KeyReadTest, RecordedPasteReplaysItsText) {
  ScriptedKeys keys({'a', PASTE_KEY, 'b'});
  macro_mode = MACRO_RECORD;
  pasted_text = std::string("x\0\ry", 4);
  EXPECT_EQ(read_raw_key(), 'a');
  EXPECT_EQ(read_key(), PASTE_KEY);
  EXPECT_EQ(read_raw_key(), 'b');
  EXPECT_EQ(macro_end, 8);  // a, the paste key, four bytes, the paste key, b
  pasted_text.clear();

  macro_mode = MACRO_PLAY;
  macro_pos = 0;
  macro_repeat = 2;
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(read_raw_key(), 'a');
    EXPECT_EQ(read_key(), PASTE_KEY);
    EXPECT_EQ(pasted_text, std::string("x\0\ry", 4));
    pasted_text.clear();
    EXPECT_EQ(read_raw_key(), 'b');
  }
}

// A paste that does not fit into the rest of the macro ends the recording
// without it.
TEST_F(KeyReadTest, PasteTooLongForTheMacroEndsTheRecording) {
  ScriptedKeys keys({'a', PASTE_KEY});
  macro_mode = MACRO_RECORD;
  pasted_text = std::string(MACRO_KEYS, 'p');
  read_raw_key();
  EXPECT_EQ(read_raw_key(), PASTE_KEY);
  EXPECT_EQ(macro_mode, MACRO_STOP);
  EXPECT_EQ(macro_end, 1);
  pasted_text.clear();
}

}  // namespace
