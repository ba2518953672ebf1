#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace vx {

// The emoji picker's content: the recent emoji first (at most 28, newest first, kept in the
// preferences store), then Unicode's categories. Drawn with the installed colour emoji font.
class EmojiCatalogue : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList categoryIcons READ categoryIcons CONSTANT)
    Q_PROPERTY(QStringList recent READ recent NOTIFY recentChanged)
    Q_PROPERTY(QString noRecentsText READ noRecentsText CONSTANT)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
public:
    static constexpr int kRecentLimit = 28;
    static constexpr int kColumns = 7;

    explicit EmojiCatalogue(QObject *parent = nullptr);

    // One emoji per category, recent first, as its tab's icon.
    QStringList categoryIcons() const;
    QStringList recent() const;
    // The picker's own text for an empty recent tab.
    QString noRecentsText() const { return QStringLiteral("No Recents"); }
    QString fontFamily() const { return QStringLiteral("Noto Color Emoji"); }
    // The emoji of a category: 0 the recent ones, 1... Unicode's categories.
    Q_INVOKABLE QStringList emojiOf(int category) const;
    // An emoji was chosen: it goes to the front of the recent ones.
    Q_INVOKABLE void choose(const QString &emoji);
    // Forgets the recent emoji and reads them again from the preferences store on next use.
    static void clearRecent();
    // The preferences key of the recent emoji.
    static QString recentKey() { return QStringLiteral("emojiPickerRecent"); }

Q_SIGNALS:
    void recentChanged();
};

} // namespace vx
