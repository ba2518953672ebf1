#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vx {

struct TextPiece
{
    QString text;
    bool highlighted = false;

    bool operator==(const TextPiece &other) const = default;
};

// The text cut at each occurrence of `search`, found from the left without overlaps and compared
// in lower case one UTF-16 unit at a time; occurrences keep the text's own characters. Without a
// search string (or an empty one) the text is one plain piece; empty plain pieces are left out.
QList<TextPiece> highlightSpans(const QString &text, const QString &search);

// The placeholder of an alias in a localised sentence: "{alias}".
QString aliasPlaceholder(const QString &alias);
// The sentence `build(placeholder)` cut at each placeholder, the placeholder itself standing
// between the pieces (empty pieces included, so an alias at either end is kept in place).
QStringList splitWithDelimiter(const std::function<QString(const QString &)> &build,
                               const QString &alias);

// The pieces as rich text for a Text item: every piece escaped, the highlighted ones in their
// own colour, on their own background and one weight step heavier.
// The sentence cut at each placeholder of `alias`, the alias standing highlighted in its place.
QList<TextPiece> aliasPieces(const QString &sentence, const QString &alias);

QString highlightedHtml(const QList<TextPiece> &pieces, const QColor &color,
                        const QColor &background, int weight);

// For QML: `TextHighlighter.html(text, search, color, background, weight)`.
class TextHighlighter : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit TextHighlighter(QObject *parent = nullptr);
    Q_INVOKABLE QString html(const QString &text, const QString &search, const QColor &color,
                             const QColor &background, int weight) const;
    // Styled text (escaped) of `text` whose parts that hold `search`, in any case of any script
    // (case-folded on both sides), are drawn bold in `color`.
    Q_INVOKABLE QString foldedMarks(const QString &text, const QString &search,
                                    const QColor &color) const;
    // `TextHighlighter.placeholder(alias)`: what a sentence builder is given for the alias.
    Q_INVOKABLE QString placeholder(const QString &alias) const { return aliasPlaceholder(alias); }
    // The built sentence with the alias in place of each placeholder, in `color` and `weight`.
    Q_INVOKABLE QString aliasHtml(const QString &sentence, const QString &alias,
                                  const QColor &color, int weight) const;
};

} // namespace vx
