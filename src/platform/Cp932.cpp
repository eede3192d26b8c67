/*
 * Converts text to code page 932 and back one character at a time through iconv, so that one
 * unmappable character costs only itself. Encoding, byte counting and cutting share encodeChar and
 * its per-thread table of known characters, which keeps their lengths in agreement. fixed builds
 * on cut and encode, and decodeField on decode.
 */
#include "platform/Cp932.h"

#include <QHash>

#include <cerrno>
#include <iconv.h>
#include <utility>

namespace platform::cp932 {

namespace {

// Owns one iconv descriptor; copying is ruled out because two owners would close it twice.
class Converter {
public:
    Converter(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    // Converts one unit; false when it has no form in the target.
    bool convert(const QByteArray &in, QByteArray &out)
    {
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            return false;
        // Returns the descriptor to its initial state, so a unit that failed before cannot affect
        // this one.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char buf[64];
        char *inp = const_cast<char *>(in.constData());
        size_t inLeft = size_t(in.size());
        char *outp = buf;
        size_t outLeft = sizeof(buf);
        if (iconv(m_cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1))
            return false;
        // Flushes what iconv may still hold back; out is touched only after this succeeds.
        if (iconv(m_cd, nullptr, nullptr, &outp, &outLeft) == size_t(-1))
            return false;
        out.append(buf, int(outp - buf));
        return true;
    }

private:
    iconv_t m_cd;
};

// An iconv descriptor carries state between calls and must not be used by two threads at once, so
// each thread has its own pair.
thread_local Converter toSjis("CP932", "UTF-8");
thread_local Converter fromSjis("UTF-8", "CP932");

bool isLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// ok is only ever cleared here, so a caller can pass one flag through a whole text and see whether
// any character failed.
QByteArray encodeChar(const QString &ch, bool &ok)
{
    QByteArray out;
    if (ch.size() == 1 && ch.at(0).unicode() < 0x80) {
        out.append(char(ch.at(0).unicode()));
        return out;
    }
    // Each character met is converted once per thread.
    thread_local QHash<QString, std::pair<QByteArray, bool>> known;
    if (const auto it = known.constFind(ch); it != known.constEnd()) {
        // A remembered failure must clear ok again, not just return its "?".
        ok = ok && it->second;
        return it->first;
    }
    const bool converted = toSjis.convert(ch.toUtf8(), out);
    if (!converted)
        out = "?";
    known.insert(ch, {out, converted});
    ok = ok && converted;
    return out;
}

template <typename F>
void forEachChar(const QString &text, F f)
{
    for (int i = 0; i < text.size();) {
        // A surrogate pair is one character and must reach the converter whole.
        int len = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        if (!f(text.mid(i, len)))
            return;
        i += len;
    }
}

} // namespace

QByteArray encode(const QString &text, bool *ok)
{
    QByteArray out;
    bool allOk = true;
    forEachChar(text, [&](const QString &ch) {
        out += encodeChar(ch, allOk);
        return true;
    });
    if (ok)
        *ok = allOk;
    return out;
}

QString decode(const QByteArray &bytes)
{
    QString out;
    for (int i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes.at(i));
        if (c < 0x80) {
            out.append(QChar(c));
            ++i;
            continue;
        }
        int len = (isLead(c) && i + 1 < bytes.size()) ? 2 : 1;
        QByteArray u;
        if (fromSjis.convert(bytes.mid(i, len), u)) {
            out += QString::fromUtf8(u);
        } else {
            out.append(QChar(0xFFFD));
            // A broken pair gives back an ASCII second byte: it is a character of its own.
            if (len == 2 && static_cast<unsigned char>(bytes.at(i + 1)) < 0x80)
                len = 1;
        }
        i += len;
    }
    return out;
}

QString decodeField(const QByteArray &bytes)
{
    const int nul = bytes.indexOf('\0');
    return decode(nul < 0 ? bytes : bytes.left(nul));
}

int byteLength(const QString &text) { return int(encode(text).size()); }

QString cut(const QString &text, int maxBytes)
{
    QString out;
    int used = 0;
    bool ok = true;
    forEachChar(text, [&](const QString &ch) {
        // With a limit of 2, "aあb" gives "a": the second character would bring 1 byte to 3, and
        // the walk stops there without trying "b".
        const int n = int(encodeChar(ch, ok).size());
        if (used + n > maxBytes)
            return false;
        used += n;
        out += ch;
        return true;
    });
    return out;
}

QByteArray fixed(const QString &text, int size, char fill)
{
    // Cutting first keeps the fill count below from going negative.
    QByteArray out = encode(cut(text, size));
    out.append(QByteArray(size - int(out.size()), fill));
    return out;
}

} // namespace platform::cp932
