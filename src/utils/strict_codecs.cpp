/*
 * Converts between text and bytes for base64, hexadecimal, UTF-8 and PEM, throwing FormatException
 * when strict input breaks a rule. The two UTF-8 decoders share one helper and differ only in
 * whether a decoding error throws. PEM is layered on base64: decodePem cuts out the label, joins
 * the body lines and hands them to decodeBase64Strict, whose checks then apply to the body. No
 * state is kept between calls, and the lookup table is a compile-time constant.
 */
#include "utils/strict_codecs.h"

#include "utils/exception.h"

#include <QStringDecoder>

#include <array>

namespace vx {

namespace {

constexpr std::array<qint8, 128> makeBase64Table()
{
    std::array<qint8, 128> table {};
    // -1 marks characters outside the alphabet; "=" is among them, which is how padding in a wrong
    // place gets rejected.
    table.fill(-1);
    const char *alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<qint8>(i);
    }
    return table;
}

constexpr std::array<qint8, 128> base64Table = makeBase64Table();

int base64Value(char16_t c)
{
    return c < 128 ? base64Table[c] : -1;
}

QString decodeUtf8(QByteArrayView bytes, bool strict)
{
    // ConvertInitialBom: a BOM is text like any other here, not a marker to drop.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless
                               | QStringDecoder::Flag::ConvertInitialBom);
    // The QString type matters: decode() returns a lazy object, and converting it here runs the
    // decoder before hasError() is asked. Stateless makes a sequence cut off at the end count as
    // an error.
    QString text = decoder.decode(bytes);
    if (strict && decoder.hasError()) {
        throw FormatException(QStringLiteral("Invalid UTF-8 data"));
    }
    return text;
}

} // namespace

int hexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    return -1;
}

QByteArray decodeBase64Strict(QStringView text)
{
    const qsizetype length = text.size();
    if (length % 4 != 0) {
        throw FormatException(QStringLiteral("Invalid base64 length %1").arg(length));
    }
    qsizetype padding = 0;
    if (length > 0 && text[length - 1] == u'=') {
        // A non-empty length is at least 4 here, so the second-last index exists.
        padding = text[length - 2] == u'=' ? 2 : 1;
    }
    QByteArray out;
    out.reserve(length / 4 * 3);
    for (qsizetype i = 0; i < length; i += 4) {
        const bool last = i + 4 == length;
        const qsizetype dataChars = last ? 4 - padding : 4;
        quint32 group = 0;
        for (qsizetype j = 0; j < 4; ++j) {
            int value = 0;
            if (j < dataChars) {
                value = base64Value(text[i + j].unicode());
                if (value < 0) {
                    throw FormatException(
                        QStringLiteral("Invalid base64 character at %1").arg(i + j));
                }
            }
            group = (group << 6) | static_cast<quint32>(value);
        }
        // Four 6-bit values fill 24 bits, high byte first. "TQ==" gives 19 and 16, so group is
        // 0x4D0000 and one byte, 0x4D, comes out; "TR==" gives 0x4D1000, whose leftover 0x1000 is
        // refused below.
        out.append(static_cast<char>(group >> 16));
        if (dataChars > 2) {
            out.append(static_cast<char>(group >> 8));
        }
        if (dataChars > 3) {
            out.append(static_cast<char>(group));
        }
        // Bits that no output byte holds must be zero, so one byte string has one text.
        const quint32 unused = dataChars == 2 ? 0xffff : dataChars == 3 ? 0xff : 0;
        if (group & unused) {
            throw FormatException(QStringLiteral("Invalid base64 encoding before padding"));
        }
    }
    return out;
}

QByteArray decodeHexStrict(QStringView text)
{
    if (text.size() % 2 != 0) {
        throw FormatException(QStringLiteral("Invalid hexadecimal length %1").arg(text.size()));
    }
    QByteArray out(text.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < out.size(); ++i) {
        const int high = hexDigitValue(text[2 * i].unicode());
        const int low = hexDigitValue(text[2 * i + 1].unicode());
        if (high < 0 || low < 0) {
            throw FormatException(QStringLiteral("Invalid hexadecimal digit at %1")
                                      .arg(high < 0 ? 2 * i : 2 * i + 1));
        }
        out[i] = static_cast<char>(high << 4 | low);
    }
    return out;
}

QByteArray encodeUtf8(QStringView text)
{
    // A high surrogate needs a low one right after it, a low one needs a high one right before it;
    // at either end of the text the partner counts as absent.
    const auto unpaired = [&text](qsizetype i) {
        const QChar c = text[i];
        if (c.isHighSurrogate()) {
            return i + 1 >= text.size() || !text[i + 1].isLowSurrogate();
        }
        return c.isLowSurrogate() && (i == 0 || !text[i - 1].isHighSurrogate());
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isSurrogate() && unpaired(i)) {
            // Copies only once an unpaired surrogate is found. Replacement is one unit for one, so
            // indices match, and pairing is judged on the untouched text rather than on the copy.
            QString mended = text.toString();
            for (qsizetype j = i; j < text.size(); ++j) {
                if (text[j].isSurrogate() && unpaired(j)) {
                    mended[j] = QChar::ReplacementCharacter;
                }
            }
            return mended.toUtf8();
        }
    }
    return text.toUtf8();
}

QString decodeUtf8Strict(QByteArrayView bytes)
{
    return decodeUtf8(bytes, true);
}

QString decodeUtf8Lenient(QByteArrayView bytes)
{
    return decodeUtf8(bytes, false);
}

QString encodePem(QStringView label, const QByteArray &der)
{
    QString pem;
    pem += QStringLiteral("-----BEGIN ");
    pem += label;
    pem += QStringLiteral("-----\r\n");
    pem += QString::fromLatin1(der.toBase64());
    pem += QStringLiteral("\r\n-----END ");
    pem += label;
    pem += QStringLiteral("-----");
    return pem;
}

PemBlock decodePem(QStringView text)
{
    static const QString beginPrefix = QStringLiteral("-----BEGIN ");
    static const QString endPrefix = QStringLiteral("-----END");
    static const QString dashes = QStringLiteral("-----");

    // Splits at CR LF, CR or LF.
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            lines.append(text.sliced(start, i - start));
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    // Adds the text after the last break, even if empty, so first() below has an element for empty
    // input too.
    lines.append(text.sliced(start));

    const QStringView first = lines.first();
    // The size test refuses an empty label: prefix and dashes take 11 + 5 = 16 characters, so a
    // line needs at least 17.
    if (!first.startsWith(beginPrefix) || !first.endsWith(dashes)
        || first.size() <= beginPrefix.size() + dashes.size()) {
        throw FormatException(QStringLiteral("Not a PEM begin line"));
    }
    PemBlock block;
    block.label
        = first.sliced(beginPrefix.size(), first.size() - beginPrefix.size() - dashes.size())
              .toString();
    QString body;
    // Line breaks are gone from body, so positions in base64 errors count from the joined text.
    // Header lines are not skipped: the colon in one makes decoding fail.
    for (qsizetype i = 1; i < lines.size() && !lines[i].startsWith(endPrefix); ++i) {
        body += lines[i];
    }
    block.der = decodeBase64Strict(body);
    return block;
}

} // namespace vx
