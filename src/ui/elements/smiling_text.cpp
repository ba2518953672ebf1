/*
 * Cuts a text into plain runs and smileys, then puts it together again as codes, as emoji or as
 * parts with pictures. tokens does the cutting in one pass from left to right, asking codeAt first
 * and then, if wanted, typedSmileyAt at each position; the public conversions differ only in what
 * they make of its tokens. getTextParts chooses between them by _useRaderidSmiles. The two tables
 * are joined by the smiley id: a typed smiley gives an id, and the id gives a code, an emoji or a
 * picture.
 */
#include "ui/elements/smiling_text.h"

#include "context/smiles_loader.h"

#include <QHash>

namespace vx {

namespace {

// Ids are unique in the table; in the hash built from it a repeated id would replace the earlier
// entry.
struct EmojiPair
{
    int id;
    // A full code point, since a value such as 0x1F607 takes two UTF-16 units in a QString.
    char32_t emoji;
};

struct TypedSmiley
{
    // A zero-terminated literal; QStringView finds its length by looking for the terminator.
    const char16_t *key;
    int id;
};

// The emoji of the smiley codes, and the typed smileys in their order of priority.
const EmojiPair kEmoji[] = {
    { 1, 0x1F607 },   { 2, 0x1F600 },   { 3, 0x1F615 },   { 4, 0x1F609 },   { 5, 0x1F60B },
    { 6, 0x1F60E },   { 7, 0x1F606 },   { 8, 0x1F60A },   { 9, 0x1F632 },   { 10, 0x1F618 },
    { 11, 0x1F625 },  { 12, 0x1F92B },  { 13, 0x1F620 },  { 14, 0x1F61E },  { 15, 0x1F620 },
    { 16, 0x1F601 },  { 17, 0x1F92C },  { 18, 0x1F920 },  { 19, 0x263A },   { 20, 0x1F92E },
    { 21, 0x1F971 },  { 22, 0x1F92F },  { 23, 0x1F618 },  { 24, 0x1F337 },  { 25, 0x1F44D },
    { 26, 0x1F37B },  { 27, 0x1F493 },  { 28, 0x1F4A3 },  { 29, 0x1F631 },  { 30, 0x1F911 },
    { 31, 0x1F644 },  { 32, 0x1F44C },  { 33, 0x1F62C },  { 34, 0x1F614 },  { 35, 0x1F44F },
    { 36, 0x1F923 },  { 37, 0x1F92A },  { 38, 0x1F612 },  { 39, 0x1F92A },  { 40, 0x1F615 },
    { 41, 0x1F603 },  { 42, 0x1F605 },  { 43, 0x1F917 },  { 44, 0x1F44B },  { 45, 0x1F44D },
    { 46, 0x1F928 },  { 47, 0x1F62E },  { 48, 0x270D },   { 49, 0x1F914 },  { 50, 0x1F634 },
    { 51, 0x1F4AA },  { 52, 0x1F629 },  { 53, 0x1F64C },  { 54, 0x1F609 },  { 55, 0x1F60F },
    { 56, 0x270C },   { 58, 0x1F621 },  { 59, 0x1F918 },  { 60, 0x1F622 },  { 83, 0x1F632 },
    { 87, 0x1F635 },  { 94, 0x1F925 },  { 100, 0x1F642 }, { 101, 0x1F608 }, { 103, 0x1F4AA },
    { 105, 0x1F92A }, { 112, 0x2620 },  { 132, 0x1F44E }, { 135, 0x1F57A }, { 141, 0x2639 },
    { 142, 0x1F37F }, { 154, 0x1F974 }, { 155, 0x1F9D0 }, { 165, 0x1F620 }, { 184, 0x1F64C },
    { 213, 0x1F574 }, { 218, 0x1F920 }, { 248, 0x1F9B8 }, { 249, 0x1F915 }, { 251, 0x1F910 },
    { 256, 0x1FA97 }, { 257, 0x1F926 }, { 258, 0x1F914 }, { 259, 0x1F927 }, { 260, 0x1F44E },
    { 261, 0x1F92C }, { 262, 0x1F643 }, { 263, 0x1F44A }, { 264, 0x1F61D }, { 265, 0x1F612 },
};
// The first key that matches wins, so a longer key must stand before a shorter one that begins it:
// "xddd" before "xdd" before "xd", and "(((" before "((". An id of 0 cannot be used here, as
// typedSmileyAt returns 0 for no match.
const TypedSmiley kTyped[] = {
    { u"O:-)", 1 },
    { u"O:)", 1 },
    { u"*ANGEL*", 1 },
    { u"=)", 2 },
    { u"=-)", 2 },
    { u":)", 2 },
    { u":-)", 2 },
    { u"))", 2 },
    { u"=(", 3 },
    { u"=-(", 3 },
    { u":(", 3 },
    { u":-(", 3 },
    { u"(((", 3 },
    { u"((", 3 },
    { u";)", 4 },
    { u";-)", 4 },
    { u"*IRONIC*", 4 },
    { u":p", 5 },
    { u":-P", 5 },
    { u":P", 5 },
    { u"*AMUSED*", 5 },
    { u"B-)", 6 },
    { u"8-)", 6 },
    { u"*COOL*", 6 },
    { u"*ROFL*", 36 },
    { u"XDDD", 36 },
    { u"xddd", 36 },
    { u"XDD", 36 },
    { u"xdd", 36 },
    { u":D", 7 },
    { u"=D", 7 },
    { u"xd", 7 },
    { u"xD", 7 },
    { u"Xd", 7 },
    { u"XD", 7 },
    { u":[", 8 },
    { u":-[", 8 },
    { u"*SHY*", 8 },
    { u"=O", 9 },
    { u"=-O", 9 },
    { u"=0", 9 },
    { u"=-0", 9 },
    { u":-O", 9 },
    { u":-0", 9 },
    { u"o_O", 9 },
    { u"O_o", 9 },
    { u"O_O", 9 },
    { u"=*", 10 },
    { u"=-*", 10 },
    { u":*", 10 },
    { u":-*", 10 },
    { u"*KISS*", 10 },
    { u":'-(", 11 },
    { u":'(", 11 },
    { u":~(", 11 },
    { u";(", 11 },
    { u";-(", 11 },
    { u"='(", 11 },
    { u"*CRY*", 11 },
    { u"*CRYING*", 11 },
    { u":x", 12 },
    { u":-x", 12 },
    { u":X", 12 },
    { u":-X", 12 },
    { u"[:|||:]", 256 },
    { u":]", 16 },
    { u":-]", 16 },
    { u"*JOKINGLY*", 16 },
    { u"]:->", 17 },
    { u"]:-<", 17 },
    { u"]:-o", 17 },
    { u">:-)", 17 },
    { u">:)", 17 },
    { u"*DEVIL*", 17 },
    { u"*MAD*", 17 },
    { u"[:-)", 18 },
    { u"[:-}", 18 },
    { u"*MUSIC*", 18 },
    { u"*HEADPHONES*", 18 },
    { u"*GREEN*", 20 },
    { u"*TIRED*", 21 },
    { u"*SLEEP*", 21 },
    { u"*STOP*", 22 },
    { u"*KISSING*", 23 },
    { u"*ROSE*", 24 },
    { u"*DRINK*", 26 },
    { u"*BEER*", 26 },
    { u"*HEART*", 27 },
    { u"*IN_LOVE*", 27 },
    { u"*BOMB*", 28 },
    { u"@=", 28 },
    { u"*HELP*", 29 },
    { u"*SOS*", 29 },
    { u"\\m/", 30 },
    { u"%)", 31 },
    { u"%-)", 31 },
    { u"*OK*", 32 },
    { u"*BLACK*", 33 },
    { u"*SORRY*", 34 },
    { u"*PARDON*", 37 },
    { u"*NO*", 38 },
    { u"(:", 39 },
    { u"(-:", 39 },
    { u"(=", 39 },
    { u"(-=", 39 },
    { u"*CRAZY*", 39 },
    { u"*DONT_KNOW*", 40 },
    { u"*HI*", 43 },
    { u"*HELLO*", 44 },
    { u"*BYE*", 44 },
    { u"*YES*", 45 },
    { u";D", 46 },
    { u";d", 46 },
    { u"*WRITE*", 48 },
    { u"*SCRATCH*", 49 },
    { u"*WALL*", 58 },
    { u"*HEHE*", 105 },
};

// Whether the code point that ends just before `end` (or starts at `start`) is a letter or digit;
// surrogate pairs count as one code point.
bool wordBefore(const QString &text, qsizetype end)
{
    // The edge of the text counts as a word boundary.
    if (end <= 0)
        return false;
    char32_t point = text.at(end - 1).unicode();
    // Without joining the pair, a letter outside the basic plane would be seen as a lone
    // surrogate, which is no letter.
    if (QChar::isLowSurrogate(point) && end >= 2 && text.at(end - 2).isHighSurrogate())
        point = QChar::surrogateToUcs4(text.at(end - 2), text.at(end - 1));
    return QChar::isLetterOrNumber(point);
}

bool wordAfter(const QString &text, qsizetype start)
{
    if (start >= text.size())
        return false;
    char32_t point = text.at(start).unicode();
    if (QChar::isHighSurrogate(point) && start + 1 < text.size()
        && text.at(start + 1).isLowSurrogate())
        point = QChar::surrogateToUcs4(text.at(start), text.at(start + 1));
    return QChar::isLetterOrNumber(point);
}

bool isAsciiDigit(QChar c)
{
    // QChar::isDigit would also accept the digits of other scripts.
    return c >= u'0' && c <= u'9';
}

QString codeText(int id)
{
    // Pads the id with zeros to three digits: 4 gives ":004:" and 256 gives ":256:". The result is
    // thus at least five characters long, which the length test in getTextParts relies on.
    return QStringLiteral(":%1:").arg(id, 3, 10, QLatin1Char('0'));
}

} // namespace

SmilingTextSplitter::SmilingTextSplitter(QString text, bool useRaderidSmiles,
                                         const SmilesLoader *smiles)
    : _text(std::move(text))
    , _useRaderidSmiles(useRaderidSmiles)
    , _smiles(smiles)
{
}

qsizetype SmilingTextSplitter::codeAt(const QString &text, qsizetype position)
{
    if (position >= text.size() || text.at(position) != u':')
        return 0;
    // A colon after a digit belongs to a time or a number.
    if (position > 0 && isAsciiDigit(text.at(position - 1)))
        return 0;
    // Runs over the digits and stops at the first other character, so end is where the closing
    // colon has to be.
    qsizetype end = position + 1;
    while (end < text.size() && isAsciiDigit(text.at(end)))
        ++end;
    // Rejects "::", which has no digits, a text that ends before the closing colon, and digits
    // followed by something else, as in ":12a".
    if (end == position + 1 || end >= text.size() || text.at(end) != u':')
        return 0;
    // The mirror of the test before the opening colon: in ":30:45" the second colon belongs to a
    // time.
    if (end + 1 < text.size() && isAsciiDigit(text.at(end + 1)))
        return 0;
    // Counts both colons, so ":12:" gives 4.
    return end + 1 - position;
}

int SmilingTextSplitter::typedSmileyAt(const QString &text, qsizetype position, qsizetype *length)
{
    // The position must lie within the text, as sliced does not check it in release builds; tokens
    // passes only indexes below the size.
    const QStringView rest = QStringView(text).sliced(position);
    for (const TypedSmiley &smiley : kTyped) {
        const QStringView key(smiley.key);
        if (!rest.startsWith(key))
            continue;
        // A rejected key does not end the search, as a later key may still fit. In "xdddd" the
        // keys "xddd", "xdd" and "xd" all fail because a letter follows, so the word stays as
        // typed.
        if (key.front().isLetterOrNumber() && wordBefore(text, position))
            continue;
        // Keys that end in a sign skip this test: ":)" counts even with a letter right behind it,
        // while ":D" does not.
        if (key.back().isLetterOrNumber() && wordAfter(text, position + key.size()))
            continue;
        *length = key.size();
        return smiley.id;
    }
    return 0;
}

QString SmilingTextSplitter::emojiOf(const QString &id)
{
    // Built once, on the first call, and shared by all later ones.
    static const QHash<int, QString> emoji = [] {
        QHash<int, QString> table;
        for (const EmojiPair &pair : kEmoji)
            table.insert(pair.id, QString::fromUcs4(&pair.emoji, 1));
        return table;
    }();
    bool number = false;
    // Leading zeros do not matter, so "004" and "4" both find id 4. A number too large for an int
    // fails to convert and gives an empty result, just as an unknown id does.
    const int value = id.toInt(&number);
    return number ? emoji.value(value) : QString();
}

QList<SmilingTextSplitter::Token> SmilingTextSplitter::tokens(bool typed) const
{
    QList<Token> result;
    QString plain;
    // Closes the current plain run. It has to run before a smiley token is added, or the text
    // before the smiley would land behind it; an empty run adds no token, so two smileys in a row
    // have nothing between them.
    const auto flush = [&] {
        if (!plain.isEmpty())
            result.append({ QString(), plain });
        plain.clear();
    };
    for (qsizetype i = 0; i < _text.size();) {
        // Codes come before typed smileys, so a colon that opens a code is not taken as the start
        // of a typed one.
        if (const qsizetype code = codeAt(_text, i)) {
            flush();
            // The identifier goes without its colons, the text with them: ":12:" gives "12" and
            // ":12:". The digits stay as written, without padding.
            result.append({ _text.mid(i + 1, code - 2), _text.mid(i, code) });
            i += code;
            continue;
        }
        qsizetype length = 0;
        if (typed) {
            if (const int id = typedSmileyAt(_text, i, &length)) {
                flush();
                const QString code = codeText(id);
                // Here the token's text is the code and not what was typed: ";)" becomes "004" and
                // ":004:".
                result.append({ code.mid(1, code.size() - 2), code });
                i += length;
                continue;
            }
        }
        // Goes on by one UTF-16 unit. Surrogate pairs stay whole, because codes and typed smileys
        // begin with ASCII characters and so cannot start inside a pair.
        plain += _text.at(i);
        ++i;
    }
    flush();
    return result;
}

QString SmilingTextSplitter::replaceExtendedSmiles() const
{
    // The shortest typed smiley has two characters and the shortest code three, so there is
    // nothing to find.
    if (_text.size() <= 1)
        return _text;
    QString result;
    for (const Token &token : tokens(true))
        result += token.text;
    return result;
}

QString SmilingTextSplitter::replaceSmilesWithEmoji() const
{
    if (_text.size() <= 1)
        return _text;
    QString result;
    for (const Token &token : tokens(false)) {
        const QString emoji = token.code.isEmpty() ? QString() : emojiOf(token.code);
        // A code without an emoji keeps its text: ":57:" is not in the table and stays ":57:".
        result += emoji.isEmpty() ? token.text : emoji;
    }
    return result;
}

QString SmilingTextSplitter::replaceWindowsLineBreaks(QString piece)
{
    // Removes just the carriage return, so the newline stays.
    if (piece.startsWith(QLatin1String("\r\n")))
        piece.remove(0, 1);
    return piece;
}

QList<TextPart> SmilingTextSplitter::getTextParts() const
{
    // This branch gives a single text part, even for an empty text.
    if (!_useRaderidSmiles)
        return { { TextPart::Kind::Text, replaceSmilesWithEmoji(), {} } };
    // Used only for the tests below; the parts are cut from _text itself. A lone ":)" passes them,
    // since it has become ":002:".
    const QString converted = replaceExtendedSmiles();
    // Short texts are never cut: ':1:' stays text.
    if (converted.size() < 5 || !converted.contains(u':'))
        return { { TextPart::Kind::Text, converted, {} } };
    QList<TextPart> parts;
    // A smiley without a picture, or any smiley when there is no loader, becomes a text part that
    // shows its code. Neighbouring text parts are not merged.
    for (const Token &token : tokens(true)) {
        const auto asset = token.code.isEmpty() || !_smiles
            ? std::nullopt
            : _smiles->getSmileAssetByCode(token.code);
        if (asset)
            parts.append({ TextPart::Kind::Smiley, token.text, *asset });
        else
            parts.append({ TextPart::Kind::Text, replaceWindowsLineBreaks(token.text), {} });
    }
    return parts;
}

} // namespace vx
