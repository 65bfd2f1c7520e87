#pragma once

#include <openssl/ossl_typ.h>

// AES-128 block cipher (FIPS-197) applied block by block, without chaining,
// initialisation vector or padding: callers arrange the lengths. The blocks are
// worked by OpenSSL (AES-128-ECB through EVP, padding off).
class AES
{
public:
    // Reads exactly 16 key bytes and expands them into the key schedules for
    // both directions.
    explicit AES(const char *key);
    virtual ~AES();

    AES(const AES &) = delete;
    AES &operator=(const AES &) = delete;

    // Encrypts in place, 16 bytes at a time from the start, until at least
    // `length` bytes are covered, and returns the number of bytes processed
    // (length rounded up to a multiple of 16). The buffer must be that long.
    // A length of 0 means the buffer holds a zero-terminated string, which is
    // encrypted together with its terminator. Negative lengths do nothing.
    int encryptBlocks(char *buffer, int length);

    // Decrypts in place, covering `length` rounded up to a multiple of 16;
    // a length of 0 or less does nothing. Returns the buffer.
    char *decryptBlocks(char *buffer, int length);

private:
    EVP_CIPHER_CTX *encryption = nullptr;
    EVP_CIPHER_CTX *decryption = nullptr;
};
