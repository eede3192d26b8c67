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
#include <utility>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define RUD_SHA_EXTENSIONS 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace platform {

namespace pbkdf2detail {

bool &forcePortable()
{
    static bool portable = false;
    return portable;
}

} // namespace pbkdf2detail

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

#ifdef RUD_SHA_EXTENSIONS

bool cpuHasShaExtensions()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
        return false;
    constexpr unsigned kSha = 1u << 29, kSse41 = 1u << 19, kSsse3 = 1u << 9;
    if (!(b & kSha))
        return false;
    return __get_cpuid(1, &a, &b, &c, &d) && (c & kSse41) && (c & kSsse3);
}

// A SHA-1 state in the layout of the SHA instructions: A in the top lane of abcd, E in the top
// lane of e.
struct Sha1State {
    __m128i abcd;
    __m128i e;
};

#define RUD_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// Four rounds of SHA-1 for each of N chains, group G of the twenty; the message schedule is
// advanced as the groups need it. Written for N chains at once so the instructions of independent
// chains interleave: one chain alone waits on each round's latency.
template <int G, int N>
RUD_SHA_TARGET inline __attribute__((always_inline)) void sha1Group(__m128i (&abcd)[N], __m128i (&previous)[N],
                                                                    __m128i (&msg)[N][4], const __m128i (&e0)[N])
{
    for (int j = 0; j < N; ++j) {
        const __m128i e = G == 0 ? _mm_add_epi32(e0[j], msg[j][0]) : _mm_sha1nexte_epu32(previous[j], msg[j][G % 4]);
        if constexpr (G >= 3 && G <= 18)
            msg[j][(G + 1) % 4] = _mm_sha1msg2_epu32(msg[j][(G + 1) % 4], msg[j][G % 4]);
        previous[j] = abcd[j];
        abcd[j] = _mm_sha1rnds4_epu32(abcd[j], e, G / 5);
        if constexpr (G >= 1 && G <= 16)
            msg[j][(G + 3) % 4] = _mm_sha1msg1_epu32(msg[j][(G + 3) % 4], msg[j][G % 4]);
        if constexpr (G >= 2 && G <= 17)
            msg[j][(G + 2) % 4] = _mm_xor_si128(msg[j][(G + 2) % 4], msg[j][G % 4]);
    }
}

// One compression from `from` of the one-block message that is a 20-byte digest with its padding
// (the HMAC rounds' only message), for N chains. The digest's words are a state's words as they are.
template <int N, std::size_t... G>
RUD_SHA_TARGET inline __attribute__((always_inline)) void sha1DigestBlock(const Sha1State &from, Sha1State (&io)[N],
                                                                          std::index_sequence<G...>)
{
    // Bytes 20-63: the 0x80 after the digest, zeros, and the length in bits of key block and digest.
    const __m128i keepTop = _mm_set_epi32(-1, 0, 0, 0);
    const __m128i pad1 = _mm_set_epi32(0, int(0x80000000u), 0, 0);
    const __m128i pad3 = _mm_set_epi32(0, 0, 0, (kBlock + kDigest) * 8);
    __m128i abcd[N], previous[N], msg[N][4], e0[N];
    for (int j = 0; j < N; ++j) {
        msg[j][0] = io[j].abcd;
        msg[j][1] = _mm_or_si128(_mm_and_si128(io[j].e, keepTop), pad1);
        msg[j][2] = _mm_setzero_si128();
        msg[j][3] = pad3;
        abcd[j] = from.abcd;
        previous[j] = from.abcd;
        e0[j] = from.e;
    }
    (sha1Group<int(G), N>(abcd, previous, msg, e0), ...);
    for (int j = 0; j < N; ++j) {
        io[j].e = _mm_sha1nexte_epu32(previous[j], from.e);
        io[j].abcd = _mm_add_epi32(abcd[j], from.abcd);
    }
}

Sha1State stateOf(const SHA_CTX &c)
{
    return {_mm_set_epi32(int(c.h0), int(c.h1), int(c.h2), int(c.h3)), _mm_set_epi32(int(c.h4), 0, 0, 0)};
}

// The rounds after the first of N output blocks at once, each starting from its first round's HMAC
// in out (20 bytes each, replaced by the block).
template <int N>
RUD_SHA_TARGET void deriveRoundsSha(const HmacStates &s, int rounds, unsigned char *const (&out)[N])
{
    const Sha1State inner = stateOf(s.inner), outer = stateOf(s.outer);
    Sha1State u[N], sum[N];
    for (int j = 0; j < N; ++j) {
        quint32 w[5];
        for (int i = 0; i < 5; ++i)
            w[i] = quint32(out[j][4 * i]) << 24 | quint32(out[j][4 * i + 1]) << 16 | quint32(out[j][4 * i + 2]) << 8
                   | quint32(out[j][4 * i + 3]);
        u[j] = {_mm_set_epi32(int(w[0]), int(w[1]), int(w[2]), int(w[3])), _mm_set_epi32(int(w[4]), 0, 0, 0)};
        sum[j] = u[j];
    }
    for (int r = 1; r < rounds; ++r) {
        sha1DigestBlock<N>(inner, u, std::make_index_sequence<20>());
        sha1DigestBlock<N>(outer, u, std::make_index_sequence<20>());
        for (int j = 0; j < N; ++j) {
            sum[j].abcd = _mm_xor_si128(sum[j].abcd, u[j].abcd);
            sum[j].e = _mm_xor_si128(sum[j].e, u[j].e);
        }
    }
    for (int j = 0; j < N; ++j) {
        alignas(16) quint32 w[8];
        _mm_store_si128(reinterpret_cast<__m128i *>(w), sum[j].abcd);
        _mm_store_si128(reinterpret_cast<__m128i *>(w + 4), sum[j].e);
        const quint32 words[5] = {w[3], w[2], w[1], w[0], w[7]};
        for (int i = 0; i < 5; ++i) {
            out[j][4 * i] = static_cast<unsigned char>(words[i] >> 24);
            out[j][4 * i + 1] = static_cast<unsigned char>(words[i] >> 16);
            out[j][4 * i + 2] = static_cast<unsigned char>(words[i] >> 8);
            out[j][4 * i + 3] = static_cast<unsigned char>(words[i]);
        }
        OPENSSL_cleanse(w, sizeof w);
    }
    OPENSSL_cleanse(u, sizeof u);
    OPENSSL_cleanse(sum, sizeof sum);
}

// Every output block on this thread, two at a time.
void deriveWithShaExtensions(const HmacStates &s, const QByteArray &salt, int rounds, int blocks, unsigned char *t)
{
    for (int b = 0; b < blocks; ++b)
        deriveBlock(s, salt, quint32(b + 1), 1, t + b * kDigest);
    if (rounds < 2)
        return;
    int b = 0;
    for (; b + 1 < blocks; b += 2) {
        unsigned char *const pair[2] = {t + b * kDigest, t + (b + 1) * kDigest};
        deriveRoundsSha<2>(s, rounds, pair);
    }
    if (b < blocks) {
        unsigned char *const one[1] = {t + b * kDigest};
        deriveRoundsSha<1>(s, rounds, one);
    }
}

#undef RUD_SHA_TARGET

bool useShaExtensions()
{
    static const bool has = cpuHasShaExtensions();
    return has && !pbkdf2detail::forcePortable();
}

#endif

} // namespace

QByteArray pbkdf2HmacSha1(const QByteArray &password, const QByteArray &salt, int rounds, int keyLength)
{
    if (rounds < 1 || keyLength < 1)
        return {};
    HmacStates s = hmacStates(password);
    const int blocks = (keyLength + kDigest - 1) / kDigest;
    std::vector<unsigned char> t(size_t(blocks) * kDigest);
#ifdef RUD_SHA_EXTENSIONS
    if (useShaExtensions())
        deriveWithShaExtensions(s, salt, rounds, blocks, t.data());
    else
#endif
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
