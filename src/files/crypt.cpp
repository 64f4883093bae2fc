// The text cipher of CRYPT buffers: one running state for the whole
// program, reset and seeded with the buffer's key before every file read,
// insert and write.
#include "files/crypt.h"

#include <cstring>

#include "core/editor.h"
#include "core/input.h"
#include "core/prompt.h"
#include "display/message.h"
#include "text/buffer.h"

bool crypt_active = false;

namespace {

// The fixed values of the cipher. Files enciphered with them can only be
// read with the same values, so they never change. All arithmetic is on
// 32-bit unsigned numbers, where wrapping is defined.
constexpr uint32_t FOLD_SHIFT = 29;          // bits above this fold back into the low bits
constexpr uint32_t FOLD_MASK = 0x1FFFFFFFu;  // the bits below FOLD_SHIFT
constexpr uint32_t STATE_FACTOR = 7;         // weight of the old state in the new one
constexpr uint32_t COUNTER_LIMIT = 0xFFFFu;  // the byte counter wraps to 0 after this

constexpr int FIRST_PRINTABLE = 32;
constexpr int LAST_PRINTABLE = 126;
constexpr int PRINTABLE_COUNT = LAST_PRINTABLE - FIRST_PRINTABLE + 1;  // 95

uint32_t cipher_state = 0;
uint32_t cipher_counter = 0;

// Longest key set-encryption-key reads (the -k option takes CRYPT_KEY_MAX).
constexpr int KEY_REPLY_MAX = 126;

// One byte. With the same state, enciphering the result gives the byte back,
// and the next state depends only on byte XOR result, which is the same in
// both directions.
unsigned char crypt_byte(unsigned char byte) {
  if (byte < FIRST_PRINTABLE || byte > LAST_PRINTABLE) return byte;
  cipher_state = (cipher_state & FOLD_MASK) ^ (cipher_state >> FOLD_SHIFT);
  int shifted = static_cast<int>(cipher_state % PRINTABLE_COUNT) - (byte - FIRST_PRINTABLE);
  if (shifted < 0) shifted += PRINTABLE_COUNT;
  auto out = static_cast<unsigned char>(FIRST_PRINTABLE + shifted);
  if (++cipher_counter > COUNTER_LIMIT) cipher_counter = 0;
  cipher_state = static_cast<uint32_t>(byte ^ out) + cipher_state * STATE_FACTOR + cipher_counter;
  return out;
}

// Keys typed at the prompt come straight from the terminal, unechoed, and
// never enter a keyboard macro or $lastkey; the settings are put back however
// the prompt ends.
class SecretReply {
 public:
  SecretReply() : saved_disinp_(disinp), saved_secret_(secret_input) {
    disinp = FALSE;
    secret_input = TRUE;
  }
  ~SecretReply() {
    disinp = saved_disinp_;
    secret_input = saved_secret_;
  }
  SecretReply(const SecretReply&) = delete;
  SecretReply& operator=(const SecretReply&) = delete;

 private:
  int saved_disinp_;
  int saved_secret_;
};

}  // namespace

void crypt_reset(uint32_t seed) {
  cipher_state = seed;
  cipher_counter = seed;
}

void crypt_text(char* bytes, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i)
    bytes[i] = static_cast<char>(crypt_byte(static_cast<unsigned char>(bytes[i])));
}

std::string encipher_key(std::string_view key) {
  std::string stored(key.substr(0, CRYPT_KEY_MAX));
  crypt_reset();
  crypt_text(stored.data(), stored.size());
  return stored;
}

void wipe_secret(std::string& text) {
  // volatile: the stores must happen although the string dies right after.
  volatile char* p = text.data();
  for (std::size_t i = 0; i < text.size(); ++i) p[i] = '\0';
  text.clear();
}

int reset_crypt_key() { return reset_crypt_key(current_buffer); }

int reset_crypt_key(Buffer* b) {
  crypt_active = false;
  if (!b || !(b->modes & MD_CRYPT)) return TRUE;
  if (b->crypt_key.empty()) {
    int status = ask_encryption_key(b);
    if (status != TRUE) return status;
  }
  crypt_active = true;
  // Deciphering the stored key from a reset state gives the key as typed;
  // enciphering that again from a reset state leaves the cipher in the state
  // that follows the key, where every file of this buffer starts.
  std::string key = b->crypt_key;
  crypt_reset();
  crypt_text(key.data(), key.size());
  crypt_reset();
  crypt_text(key.data(), key.size());
  wipe_secret(key);
  return TRUE;
}

int set_encryption_key(int, int) { return ask_encryption_key(current_buffer); }

int ask_encryption_key(Buffer* b) {
  std::string key;
  int status;
  {
    SecretReply secret;
    // A key too long is refused, never cut: the file would be enciphered
    // with another key than the one typed.
    status = read_bounded_reply("Encryption String: ", key, KEY_REPLY_MAX, "Encryption key too long");
  }
  if (status != TRUE) {
    wipe_secret(key);
    return status;
  }
  b->crypt_key = encipher_key(key);
  wipe_secret(key);
  message(" ");
  return TRUE;
}
