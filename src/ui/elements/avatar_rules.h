#pragma once

#include "model/app_enums.h"
#include "ui/elements/rounded_box.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vx {

// The mark of a member's role in a corner of the avatar.
struct MemberMark
{
    quint32 color = 0;
    // The icon's name in the icon table.
    QString icon;

    bool operator==(const MemberMark &other) const = default;
};

// The measures and rules of the avatar of size s: its shape, the initials' size, the composite
// of a group's members and its "+N" badge, the role marks and the online dot.
namespace avatar_rules {

inline constexpr quint32 kOnlineColor = 0xFF21B490;
inline constexpr quint32 kOwnerColor = 0xFF21B490;
inline constexpr quint32 kModeratorColor = 0xFFE3A062;
// Pictures are drawn from their thumbnail at this size and below.
inline constexpr double kThumbnailLimit = 50;
// Members drawn as tiles of a composite.
inline constexpr int kMaxTiles = 4;

// Three corners round with s/2, the bottom-left one with s × 0.06.
CornerRadii defaultBorderRadius(double size);
// s/3, or s/6 for a composite of 2 or more members.
double defaultAvatarTextSize(double size, int members);
// Empty for 4 members or fewer, else "+" and min(n − 3, 99).
QString membersAmountToStr(int members);
// Owners and moderators (also the unknown ones) have a mark; other roles none.
std::optional<MemberMark> memberMark(std::optional<MemberType> type);
// A group without its own picture and with 2 members or more is drawn as their tiles.
bool showsComposite(bool hasPicture, int members);
bool showsMoreBadge(bool hasPicture, int members);
// The tiles of the first 4 members inside a square of `size`: two columns sharing the width,
// the tiles of a column sharing its height (2: halves, 3: two left and one tall right, 4: a grid).
QList<QRectF> compositeTiles(int members, double size);
// The corners of a tile: the default shape's radius where the tile's corner is the square's.
CornerRadii tileRadii(const QRectF &tile, double size);
// The online dot: diameter s/5, at the bottom right, 2 from the right edge.
QRectF onlineDot(double size);
// The role mark: a square of s × 0.32 at the bottom right.
QRectF memberMarkRect(double size);
// The badge: the square of s/2 at the bottom right, over the fourth tile.
QRectF moreBadgeRect(double size);

} // namespace avatar_rules

// The avatar rules for QML: `Avatars.membersAmountToStr(n)`. Roles go by their names
// ("OWNER", "UNKNOWN_MODERATOR", ...).
class Avatars : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor onlineColor READ onlineColor CONSTANT)
public:
    explicit Avatars(QObject *parent = nullptr);

    QColor onlineColor() const { return QColor::fromRgba(avatar_rules::kOnlineColor); }

    Q_INVOKABLE static double defaultAvatarTextSize(double size, int members);
    Q_INVOKABLE static QString membersAmountToStr(int members);
    Q_INVOKABLE static bool canDrawMemberStatus(const QString &memberType);
    Q_INVOKABLE static QColor memberColor(const QString &memberType);
    Q_INVOKABLE static QString memberIcon(const QString &memberType);
    Q_INVOKABLE static bool showsComposite(bool hasPicture, int members);
    // Whether `bytes` (a byte array, an ArrayBuffer or nothing) holds a picture's bytes.
    Q_INVOKABLE static bool hasBytes(const QVariant &bytes)
    {
        return bytes.canConvert<QByteArray>() && !bytes.toByteArray().isEmpty();
    }
    Q_INVOKABLE static bool showsMoreBadge(bool hasPicture, int members);
    Q_INVOKABLE static QRectF tile(int members, int index, double size);
    // Top-left, top-right, bottom-right and bottom-left radius of that tile.
    Q_INVOKABLE static QList<double> tileRadii(int members, int index, double size);
    Q_INVOKABLE static QRectF onlineDot(double size) { return avatar_rules::onlineDot(size); }
    Q_INVOKABLE static QRectF memberMarkRect(double size)
    {
        return avatar_rules::memberMarkRect(size);
    }
    Q_INVOKABLE static QRectF moreBadgeRect(double size)
    {
        return avatar_rules::moreBadgeRect(size);
    }
    Q_INVOKABLE static bool usesThumbnail(double size)
    {
        return size <= avatar_rules::kThumbnailLimit;
    }
};

} // namespace vx
