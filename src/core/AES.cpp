#include "AES.h"

#include <climits>
#include <cstring>

namespace {

constexpr unsigned char xtime(unsigned char a)
{
    return static_cast<unsigned char>((a << 1) ^ ((a & 0x80) ? 0x1b : 0x00));
}

// Multiplication in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
constexpr unsigned char gmul(unsigned char a, unsigned char b)
{
    unsigned char product = 0;
    while (b) {
        if (b & 1)
            product ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return product;
}

constexpr unsigned char rotl8(unsigned char x, int shift)
{
    return static_cast<unsigned char>((x << shift) | (x >> (8 - shift)));
}

struct SBoxes
{
    unsigned char forward[256];
    unsigned char inverse[256];
};

// The S-box of the standard: the multiplicative inverse in GF(2^8) followed by
// the affine transformation with constant 0x63.
constexpr SBoxes makeSBoxes()
{
    SBoxes boxes {};
    for (int x = 0; x < 256; ++x) {
        unsigned char inverse = 0;
        for (int y = 1; x != 0 && y < 256; ++y) {
            if (gmul(static_cast<unsigned char>(x), static_cast<unsigned char>(y)) == 1) {
                inverse = static_cast<unsigned char>(y);
                break;
            }
        }
        const unsigned char s
            = inverse ^ rotl8(inverse, 1) ^ rotl8(inverse, 2) ^ rotl8(inverse, 3) ^ rotl8(inverse, 4) ^ 0x63;
        boxes.forward[x] = s;
        boxes.inverse[s] = static_cast<unsigned char>(x);
    }
    return boxes;
}

constexpr SBoxes sboxes = makeSBoxes();
static_assert(sboxes.forward[0x00] == 0x63 && sboxes.forward[0x53] == 0xed, "S-box values of FIPS-197");
static_assert(sboxes.inverse[0x63] == 0x00, "inverse S-box");

constexpr int blockSize = 16;
constexpr int rounds = 10;

// The state is the 16 input bytes taken column by column: byte r + 4c holds
// row r of column c, which is exactly the input order.
void addRoundKey(unsigned char *state, const unsigned char *key)
{
    for (int i = 0; i < blockSize; ++i)
        state[i] ^= key[i];
}

void subBytes(unsigned char *state, const unsigned char *box)
{
    for (int i = 0; i < blockSize; ++i)
        state[i] = box[state[i]];
}

void shiftRows(unsigned char *state)
{
    unsigned char shifted[blockSize];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            shifted[r + 4 * c] = state[r + 4 * ((c + r) % 4)];
    std::memcpy(state, shifted, blockSize);
}

void invShiftRows(unsigned char *state)
{
    unsigned char shifted[blockSize];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            shifted[r + 4 * ((c + r) % 4)] = state[r + 4 * c];
    std::memcpy(state, shifted, blockSize);
}

void mixColumns(unsigned char *state)
{
    for (int c = 0; c < 4; ++c) {
        unsigned char *a = state + 4 * c;
        const unsigned char a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
        a[0] = gmul(a0, 2) ^ gmul(a1, 3) ^ a2 ^ a3;
        a[1] = a0 ^ gmul(a1, 2) ^ gmul(a2, 3) ^ a3;
        a[2] = a0 ^ a1 ^ gmul(a2, 2) ^ gmul(a3, 3);
        a[3] = gmul(a0, 3) ^ a1 ^ a2 ^ gmul(a3, 2);
    }
}

void invMixColumns(unsigned char *state)
{
    for (int c = 0; c < 4; ++c) {
        unsigned char *a = state + 4 * c;
        const unsigned char a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
        a[0] = gmul(a0, 14) ^ gmul(a1, 11) ^ gmul(a2, 13) ^ gmul(a3, 9);
        a[1] = gmul(a0, 9) ^ gmul(a1, 14) ^ gmul(a2, 11) ^ gmul(a3, 13);
        a[2] = gmul(a0, 13) ^ gmul(a1, 9) ^ gmul(a2, 14) ^ gmul(a3, 11);
        a[3] = gmul(a0, 11) ^ gmul(a1, 13) ^ gmul(a2, 9) ^ gmul(a3, 14);
    }
}

int roundedUp(int length)
{
    if (length > INT_MAX - blockSize)
        return 0;
    return (length + blockSize - 1) / blockSize * blockSize;
}

} // namespace

AES::AES(const char *key)
{
    std::memcpy(roundKeys[0], key, blockSize);
    unsigned char rcon = 0x01;
    for (int round = 1; round <= rounds; ++round) {
        const unsigned char *previous = roundKeys[round - 1];
        unsigned char *next = roundKeys[round];
        // First word: RotWord, SubWord and the round constant of the last word.
        next[0] = previous[0] ^ sboxes.forward[previous[13]] ^ rcon;
        next[1] = previous[1] ^ sboxes.forward[previous[14]];
        next[2] = previous[2] ^ sboxes.forward[previous[15]];
        next[3] = previous[3] ^ sboxes.forward[previous[12]];
        for (int i = 4; i < blockSize; ++i)
            next[i] = previous[i] ^ next[i - 4];
        rcon = xtime(rcon);
    }
}

AES::~AES() = default;

void AES::encryptBlock(unsigned char *block) const
{
    addRoundKey(block, roundKeys[0]);
    for (int round = 1; round < rounds; ++round) {
        subBytes(block, sboxes.forward);
        shiftRows(block);
        mixColumns(block);
        addRoundKey(block, roundKeys[round]);
    }
    subBytes(block, sboxes.forward);
    shiftRows(block);
    addRoundKey(block, roundKeys[rounds]);
}

void AES::decryptBlock(unsigned char *block) const
{
    addRoundKey(block, roundKeys[rounds]);
    for (int round = rounds - 1; round > 0; --round) {
        invShiftRows(block);
        subBytes(block, sboxes.inverse);
        addRoundKey(block, roundKeys[round]);
        invMixColumns(block);
    }
    invShiftRows(block);
    subBytes(block, sboxes.inverse);
    addRoundKey(block, roundKeys[0]);
}

int AES::encryptBlocks(char *buffer, int length)
{
    if (length == 0)
        length = static_cast<int>(std::strlen(buffer)) + 1;
    if (length < 0)
        return 0;
    const int processed = roundedUp(length);
    for (int at = 0; at < processed; at += blockSize)
        encryptBlock(reinterpret_cast<unsigned char *>(buffer + at));
    return processed;
}

char *AES::decryptBlocks(char *buffer, int length)
{
    if (length <= 0)
        return buffer;
    const int processed = roundedUp(length);
    for (int at = 0; at < processed; at += blockSize)
        decryptBlock(reinterpret_cast<unsigned char *>(buffer + at));
    return buffer;
}
