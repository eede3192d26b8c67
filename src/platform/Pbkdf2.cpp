#include "platform/Pbkdf2.h"

// The rounds call libcrypto's one-block SHA-1 directly: its generic PBKDF2 spends more than half
// of its time copying and clearing HMAC contexts around each round.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace platform {

namespace {

constexpr int kBlock = SHA_CBLOCK;
constexpr int kDigest = SHA_DIGEST_LENGTH;

// SHA-1 states after the HMAC key padded with ipad and with opad: each round starts from them.
struct HmacStates {
    SHA_CTX inner;
    SHA_CTX outer;
};

HmacStates hmacStates(const QByteArray &password)
{
    unsigned char key[kBlock] = {};
    const auto *pw = reinterpret_cast<const unsigned char *>(password.constData());
    if (password.size() > kBlock)
        SHA1(pw, size_t(password.size()), key);
    else
        std::copy(pw, pw + password.size(), key);
    HmacStates s;
    unsigned char pad[kBlock];
    for (int i = 0; i < kBlock; ++i)
        pad[i] = key[i] ^ 0x36;
    SHA1_Init(&s.inner);
    SHA1_Update(&s.inner, pad, kBlock);
    for (int i = 0; i < kBlock; ++i)
        pad[i] = key[i] ^ 0x5c;
    SHA1_Init(&s.outer);
    SHA1_Update(&s.outer, pad, kBlock);
    return s;
}

void storeDigest(unsigned char *out, const SHA_CTX &c)
{
    const SHA_LONG h[5] = {c.h0, c.h1, c.h2, c.h3, c.h4};
    for (int i = 0; i < 5; ++i) {
        out[4 * i] = static_cast<unsigned char>(h[i] >> 24);
        out[4 * i + 1] = static_cast<unsigned char>(h[i] >> 16);
        out[4 * i + 2] = static_cast<unsigned char>(h[i] >> 8);
        out[4 * i + 3] = static_cast<unsigned char>(h[i]);
    }
}

// Output block `index` (from 1): the XOR of every round's HMAC.
void deriveBlock(const HmacStates &s, const QByteArray &salt, quint32 index, int rounds, unsigned char *out)
{
    // After the 64-byte key block, each round hashes 20 bytes: one block with its padding, 84 bytes in all.
    unsigned char u[kBlock] = {};
    const unsigned char be[4] = {static_cast<unsigned char>(index >> 24), static_cast<unsigned char>(index >> 16),
                                 static_cast<unsigned char>(index >> 8), static_cast<unsigned char>(index)};
    SHA_CTX c = s.inner;
    SHA1_Update(&c, salt.constData(), size_t(salt.size()));
    SHA1_Update(&c, be, sizeof be);
    SHA1_Final(u, &c);
    c = s.outer;
    SHA1_Update(&c, u, kDigest);
    SHA1_Final(u, &c);
    std::memcpy(out, u, kDigest);
    std::memset(u + kDigest, 0, kBlock - kDigest);
    u[kDigest] = 0x80;
    constexpr unsigned bits = (kBlock + kDigest) * 8;
    u[kBlock - 2] = static_cast<unsigned char>(bits >> 8);
    u[kBlock - 1] = static_cast<unsigned char>(bits);
    for (int r = 1; r < rounds; ++r) {
        c = s.inner;
        SHA1_Transform(&c, u);
        storeDigest(u, c);
        c = s.outer;
        SHA1_Transform(&c, u);
        storeDigest(u, c);
        for (int i = 0; i < kDigest; ++i)
            out[i] ^= u[i];
    }
    OPENSSL_cleanse(u, sizeof u);
    OPENSSL_cleanse(&c, sizeof c);
}

} // namespace

QByteArray pbkdf2HmacSha1(const QByteArray &password, const QByteArray &salt, int rounds, int keyLength)
{
    if (rounds < 1 || keyLength < 1)
        return {};
    HmacStates s = hmacStates(password);
    const int blocks = (keyLength + kDigest - 1) / kDigest;
    std::vector<unsigned char> t(size_t(blocks) * kDigest);
    {
        std::vector<std::jthread> others;
        for (int b = 1; b < blocks; ++b)
            others.emplace_back([&, b] { deriveBlock(s, salt, quint32(b + 1), rounds, t.data() + b * kDigest); });
        deriveBlock(s, salt, 1, rounds, t.data());
    }
    const QByteArray key(reinterpret_cast<const char *>(t.data()), keyLength);
    OPENSSL_cleanse(t.data(), t.size());
    OPENSSL_cleanse(&s, sizeof s);
    return key;
}

QByteArray pbkdf2HmacSha256(const QByteArray &password, const QByteArray &salt, int rounds, int keyLength)
{
    QByteArray key(keyLength, Qt::Uninitialized);
    if (keyLength < 1 || rounds < 1
        || PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                             int(salt.size()), rounds, EVP_sha256(), keyLength, reinterpret_cast<unsigned char *>(key.data()))
               != 1)
        return QByteArray();
    return key;
}

} // namespace platform
