#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace vx {

// Initials of an avatar without a picture: the first characters of the first two words,
// in upper case ("john smith jr" gives "JS").
QString getCollapsedAlias(const QString &alias);
// The first user-perceived character (grapheme cluster) of a non-empty text.
QString getFirstCharacter(const QString &text);
// The name with a zero-width space around every user-perceived character (grapheme cluster),
// so that it can be cut with an ellipsis anywhere; a name holding an emoji is returned unchanged.
QString ellipsisableName(const QString &name);
// True for exactly one grapheme cluster that emojiRegEx matches.
bool isSingleEmoji(const QString &text);

// U+00A9, U+00AE, U+2000 to U+3300 and U+1F000 to U+1FBFF.
const QRegularExpression &emojiRegEx();
// Web addresses and e-mail addresses in a message or post.
const QRegularExpression &linkRegExp();

// "999 B", "1 KB", "12 GB": truncated, in powers of 1000.
QString sizeToStr(qint64 size);
// Groups of three digits separated by "'"; none gives the empty text.
QString numberToSeparatedString(std::optional<qint64> number);
// One of four forms, given as: many, exactly one, ends in one, ends in two to four.
QString amountToString(qint64 count, const std::array<QString, 4> &forms);
// "5 stickers in set" in the current language.
QString stickersAmountToString(qint64 count);
// Minutes within the hour and seconds within the minute of a span: "02:03".
QString getTime(qint64 milliseconds);
// "Ann is typing", "Ann and Bob are typing", "Ann, Bob and 2 more are typing"; the aliases of
// the contacts typing, in the order they started.
QString retrieveTypingString(const QStringList &aliases);
// A message content; a localized one is a JSON object of texts by language code, answered in
// `language` (the setting "language"), else in English.
QString retrieveText(const std::optional<QString> &content, bool isLocalized,
                     const QString &language);
// The same in the language of the setting "language", read through the context holder.
QString retrieveText(const std::optional<QString> &content, bool isLocalized = false);

} // namespace vx
