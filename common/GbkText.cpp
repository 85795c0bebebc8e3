#include "common/GbkText.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <iconv.h>

namespace {

// glibc's iconv is used rather than QStringDecoder: Qt's decoder silently drops a multi-byte
// sequence cut off at the end of the bytes (a field cut mid-character by another program), so the
// text would read as whole; here it becomes U+FFFD and shows that something is missing. One
// descriptor per thread and direction, since an iconv_t keeps shift state and must not be shared
// between threads.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid())
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts all of input; an unconvertible sequence is replaced and conversion goes on
    // after skipOnError(remaining input) bytes.
    template <typename Skip>
    QByteArray convert(const char* data, size_t size, const QByteArray& replacement, Skip skipOnError)
    {
        QByteArray out;
        if (!valid())
            return out;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out.resize(qsizetype(size) * 2 + 16);
        char* in = const_cast<char*>(data);
        size_t inLeft = size;
        size_t used = 0;
        while (inLeft > 0) {
            char* dst = out.data() + used;
            size_t outLeft = size_t(out.size()) - used;
            const size_t rc = iconv(cd_, &in, &inLeft, &dst, &outLeft);
            used = size_t(out.size()) - outLeft;
            if (rc != size_t(-1))
                break;
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            // EILSEQ or EINVAL (a character cut off at the end): replace and step past it.
            out.truncate(qsizetype(used));
            out.append(replacement);
            used = size_t(out.size());
            const size_t skip = std::min(inLeft, std::max<size_t>(1, skipOnError(in, inLeft)));
            in += skip;
            inLeft -= skip;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
            out.resize(qsizetype(used + inLeft * 2 + 16));
        }
        out.truncate(qsizetype(used));
        return out;
    }

private:
    iconv_t cd_;
};

size_t utf8SequenceLength(const char* p, size_t left)
{
    const auto b = static_cast<unsigned char>(*p);
    const size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return std::min(n, left);
}

// Length of the GB18030 character that starts at i: 1, 2 or 4 bytes (never past the end).
qsizetype charLength(const QByteArray& gbk, qsizetype i)
{
    const auto lead = static_cast<unsigned char>(gbk[i]);
    if (lead < 0x81 || lead == 0xFF || i + 1 >= gbk.size())
        return 1;
    const auto second = static_cast<unsigned char>(gbk[i + 1]);
    const qsizetype n = (second >= 0x30 && second <= 0x39) ? 4 : 2;
    return std::min(n, gbk.size() - i);
}

} // namespace

QString gbkToText(const QByteArray& gbk)
{
    const qsizetype end = gbk.indexOf('\0');
    const qsizetype size = end < 0 ? gbk.size() : end;
    if (size == 0)
        return {};
    thread_local Converter decoder("UTF-8", "GB18030");
    // One U+FFFD for each byte that starts no valid character.
    const QByteArray utf8 = decoder.convert(gbk.constData(), size_t(size), QByteArray("\xEF\xBF\xBD"),
                                            [](const char*, size_t) { return size_t(1); });
    return QString::fromUtf8(utf8);
}

QByteArray textToGbk(const QString& text)
{
    if (text.isEmpty())
        return {};
    thread_local Converter encoder("GB18030", "UTF-8");
    // GB18030 maps every code point, so the replacement is only a guard.
    const QByteArray utf8 = text.toUtf8();
    return encoder.convert(utf8.constData(), size_t(utf8.size()), QByteArray("?"), utf8SequenceLength);
}

QByteArray gbkCut(const QByteArray& gbk, int maxBytes)
{
    if (maxBytes <= 0)
        return {};
    if (gbk.size() <= maxBytes)
        return gbk;
    qsizetype end = 0;
    while (end < gbk.size()) {
        const qsizetype next = end + charLength(gbk, end);
        if (next > maxBytes)
            break;
        end = next;
    }
    return gbk.left(end);
}

QByteArray gbkLastBytes(const QByteArray& gbk, int n)
{
    // Plain bytes on purpose: an extension is taken as the last n bytes whatever they hold.
    return n <= 0 ? QByteArray() : gbk.right(n);
}

QByteArray gbkBeforeFirstDot(const QByteArray& gbk)
{
    // A byte search is safe: no byte inside a multi-byte GB18030 character is 0x2E
    // (trail bytes are 0x30-0x39 or 0x40-0xFE, leads 0x81-0xFE).
    const qsizetype dot = gbk.indexOf('.');
    return dot < 0 ? gbk : gbk.left(dot);
}

qint32 ToInt(const QByteArray& gbk)
{
    // Full-width forms become their ASCII characters first, walking whole characters so that
    // a trail byte followed by a lead byte is never taken for a full-width pair.
    QByteArray ascii;
    ascii.reserve(gbk.size());
    for (qsizetype i = 0; i < gbk.size();) {
        const qsizetype n = charLength(gbk, i);
        const auto b0 = static_cast<unsigned char>(gbk[i]);
        const auto b1 = n == 2 ? static_cast<unsigned char>(gbk[i + 1]) : 0;
        if (n == 2 && b0 == 0xA3 && b1 >= 0xA1 && b1 <= 0xFE)
            ascii.append(char(b1 - 0x80));
        else if (n == 2 && b0 == 0xA1 && b1 == 0xA1)
            ascii.append(' ');
        else
            ascii.append(gbk.constData() + i, n);
        i += n;
    }

    qsizetype i = 0;
    auto isBlank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < ascii.size() && isBlank(ascii[i]))
        ++i;
    bool negative = false;
    if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-')) {
        negative = ascii[i] == '-';
        ++i;
    }
    qint64 value = 0;
    const qint64 limit = negative ? -qint64(INT_MIN) : qint64(INT_MAX);
    for (; i < ascii.size() && ascii[i] >= '0' && ascii[i] <= '9'; ++i) {
        value = value * 10 + (ascii[i] - '0');
        if (value > limit)
            value = limit; // stays clamped however many digits follow
    }
    return qint32(negative ? -value : value);
}

qint16 low16(qint32 value) { return qint16(quint16(quint32(value) & 0xFFFFu)); }
