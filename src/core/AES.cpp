#include "AES.h"

#include <QtGlobal>
#include <climits>
#include <cstring>
#include <openssl/evp.h>

namespace {

constexpr int blockSize = 16;

int roundedUp(int length)
{
    // Lengths near INT_MAX cannot be rounded up; nothing is processed.
    if (length > INT_MAX - blockSize)
        return 0;
    return (length + blockSize - 1) / blockSize * blockSize;
}

EVP_CIPHER_CTX *makeContext(const char *key, int encrypt)
{
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    if (!context
        || EVP_CipherInit_ex(context, EVP_aes_128_ecb(), nullptr,
                             reinterpret_cast<const unsigned char *>(key), nullptr, encrypt)
            != 1
        || EVP_CIPHER_CTX_set_padding(context, 0) != 1) {
        // Only a broken OpenSSL installation gets here; going on would store or
        // read garbage as the password.
        qFatal("AES: OpenSSL does not offer AES-128-ECB");
    }
    return context;
}

// Works `length` bytes (a multiple of the block size) in place. With padding off
// and whole blocks, every block comes out of the update call itself.
void run(EVP_CIPHER_CTX *context, char *buffer, int length)
{
    if (length <= 0)
        return;
    auto *bytes = reinterpret_cast<unsigned char *>(buffer);
    int written = 0;
    if (EVP_CipherUpdate(context, bytes, &written, bytes, length) != 1 || written != length)
        qFatal("AES: OpenSSL failed on whole blocks");
}

} // namespace

AES::AES(const char *key)
    : encryption(makeContext(key, 1))
    , decryption(makeContext(key, 0))
{ }

AES::~AES()
{
    // Frees the key schedules after overwriting them.
    EVP_CIPHER_CTX_free(encryption);
    EVP_CIPHER_CTX_free(decryption);
}

int AES::encryptBlocks(char *buffer, int length)
{
    if (length == 0)
        length = static_cast<int>(std::strlen(buffer)) + 1;
    if (length < 0)
        return 0;
    const int processed = roundedUp(length);
    run(encryption, buffer, processed);
    return processed;
}

char *AES::decryptBlocks(char *buffer, int length)
{
    if (length <= 0)
        return buffer;
    run(decryption, buffer, roundedUp(length));
    return buffer;
}
