#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <span>

namespace vx {

// Where the build puts the icon font among the resources.
inline constexpr const char *kIconFontResource = ":/fonts/MaterialIcons-Regular.ttf";
inline constexpr double kDefaultIconSize = 24;

struct IconEntry
{
    const char16_t *name;
    // The icon font's own name of the glyph.
    const char16_t *fontName;
    char32_t glyph;
};

std::span<const IconEntry> iconEntries();

// "trash_20" is the icon "trash" drawn 20 high; a name without a size is drawn 24 high.
struct IconName
{
    QString base;
    double size = kDefaultIconSize;
};
IconName splitIconName(const QString &name);

// The glyph that draws the named icon (any size of it); none for an unknown name.
std::optional<char32_t> iconGlyph(const QString &name);

// The icon font for QML (`Icons.family`, `Icons.glyph("check_20")`), used by `Icon`.
class IconFont : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Icons)
    QML_SINGLETON
    Q_PROPERTY(QString family READ family CONSTANT)
public:
    explicit IconFont(QObject *parent = nullptr);

    // The family of the embedded icon font; empty when it could not be loaded.
    static QString family();
    // The glyph as text; empty for an unknown name.
    Q_INVOKABLE QString glyph(const QString &name) const;
    // The size a name asks for ("check_20": 20).
    Q_INVOKABLE double size(const QString &name) const;
};

} // namespace vx
