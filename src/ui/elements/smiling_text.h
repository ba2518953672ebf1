#pragma once

#include <QList>
#include <QString>

namespace vx {

class SmilesLoader;

// One inline part of a text: a run of text, or a smiley picture (an asset path).
struct TextPart
{
    enum class Kind { Text, Smiley };
    Kind kind = Kind::Text;
    // The run's text; for a smiley, its code.
    QString text;
    QString asset;

    bool operator==(const TextPart &other) const = default;
};

// Splits a text into runs and smiley pictures. Smiley codes (a colon, digits, a colon) are read
// first and never split; a code right after or before a digit is no code ("12:30:45"). Typed
// smileys count only at a word boundary: one that begins with a letter or digit needs no letter
// or digit before it, one that ends with a letter or digit none after it ("xdg-open" and "XDG"
// keep their letters).
//
// With `useRaderidSmiles` typed smileys become codes and every code that names a picture of the
// smiley set is drawn as that picture; without it codes of the emoji table become their emoji
// and typed smileys stay as typed.
class SmilingTextSplitter
{
public:
    SmilingTextSplitter(QString text, bool useRaderidSmiles, const SmilesLoader *smiles);

    QList<TextPart> getTextParts() const;
    // The text with typed smileys turned into codes.
    QString replaceExtendedSmiles() const;
    // The text with the codes of the emoji table turned into their emoji.
    QString replaceSmilesWithEmoji() const;
    // A leading "\r\n" becomes "\n" (once, only at the start).
    static QString replaceWindowsLineBreaks(QString piece);

    // The smiley identifier of a typed smiley at `position`, with its length; 0 when none starts
    // there.
    static int typedSmileyAt(const QString &text, qsizetype position, qsizetype *length);
    // The length of the code (":<digits>:") at `position`; 0 when none starts there.
    static qsizetype codeAt(const QString &text, qsizetype position);
    // The emoji of a code's identifier, or empty.
    static QString emojiOf(const QString &id);

private:
    struct Token
    {
        // Empty for plain text.
        QString code;
        QString text;
    };
    // The text cut at codes; with `typed` the typed smileys become codes too.
    QList<Token> tokens(bool typed) const;

    QString _text;
    bool _useRaderidSmiles;
    const SmilesLoader *_smiles;
};

} // namespace vx
