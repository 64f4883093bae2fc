// The text cipher of CRYPT buffers.
//
// A stream cipher over printable ASCII: bytes 32..126 become other bytes of
// that range, every other byte (control characters, bytes 127..255) passes
// unchanged, so an enciphered file is still a text file with the same lines
// of the same lengths. The same operation enciphers and deciphers, from the
// same starting state. It keeps text from casual reading; it is no
// protection against a determined attacker.
//
// Each buffer keeps its key in Buffer::crypt_key, itself enciphered from a
// reset state (empty: no key yet). The plain key is never kept, echoed,
// recorded in a keyboard macro or shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct Buffer;

// Set by reset_crypt_key when the current buffer is in CRYPT mode: the file
// I/O layer then passes every line it reads or writes through crypt_text.
// It keeps its value until the next reset_crypt_key, so every reader and
// writer of text files resets it first (read_in, insert_file_text and
// write_out do).
extern bool crypt_active;

// Puts the cipher in its starting state (state and counter both seed).
void crypt_reset(uint32_t seed = 0);
// Enciphers (or deciphers) length bytes in place, going on from the current
// state; the state runs on from one call to the next.
void crypt_text(char* bytes, std::size_t length);

// The stored form of a key as typed: the key enciphered from a reset state.
// Used by set-encryption-key and the -k option.
std::string encipher_key(std::string_view key);

// Prepares the cipher for reading or writing the current buffer's file:
// crypt_active off, and for a CRYPT buffer the key asked for when it has
// none (set-encryption-key), then crypt_active on with the state that
// follows the key. TRUE, or the status of the key prompt (the caller then
// stops before opening the file).
int reset_crypt_key();
// The same for b's file, whether or not b is current (the key, when asked
// for, is b's).
int reset_crypt_key(Buffer* b);

// Overwrites the characters of text with NULs before it is freed, so that a
// plain key does not linger in memory that is given back.
void wipe_secret(std::string& text);

// set-encryption-key: "Encryption String: " read without echo (and without
// entering a keyboard macro), stored enciphered as the current buffer's key.
// Does not add CRYPT mode. TRUE, or the status of the prompt.
int set_encryption_key(int f, int n);
// The prompt of set-encryption-key, storing the key as b's.
int ask_encryption_key(Buffer* b);
