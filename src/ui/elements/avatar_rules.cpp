/*
 * Works out an avatar's shape, text size, role mark, composite tiles and badge as plain functions
 * of their arguments, and hands them to QML through static methods. None of this keeps state, so
 * calls can come in any order. Roles arrive from QML as names and become enum values first; a role
 * without a mark then comes out as a transparent colour or an empty icon name. A tile's corner
 * radii are derived from its rectangle.
 */
#include "ui/elements/avatar_rules.h"

#include <algorithm>

namespace vx {

namespace avatar_rules {

CornerRadii defaultBorderRadius(double size)
{
    return { size / 2, size / 2, size / 2, size * 0.06 };
}

double defaultAvatarTextSize(double size, int members)
{
    return members < 2 ? size / 3 : size / 6;
}

QString membersAmountToStr(int members)
{
    if (members <= kMaxTiles)
        return {};
    // The badge covers the fourth tile, so three members stay visible and the rest are counted: 5
    // members give "+2", 102 give "+99", and larger groups stay at "+99".
    return QLatin1Char('+') + QString::number(std::min(members - 3, 99));
}

std::optional<MemberMark> memberMark(std::optional<MemberType> type)
{
    if (!type)
        return std::nullopt;
    switch (*type) {
    case MemberType::OWNER:
    case MemberType::UNKNOWN_OWNER:
        return MemberMark { kOwnerColor, QStringLiteral("crown_king_solid_20") };
    case MemberType::MODERATOR:
    case MemberType::UNKNOWN_MODERATOR:
        return MemberMark { kModeratorColor, QStringLiteral("crown_queen_solid_20") };
    default:
        return std::nullopt;
    }
}

bool showsComposite(bool hasPicture, int members)
{
    return !hasPicture && members >= 2;
}

bool showsMoreBadge(bool hasPicture, int members)
{
    return !hasPicture && members > kMaxTiles;
}

QList<QRectF> compositeTiles(int members, double size)
{
    const double half = size / 2;
    // Larger groups share the four-tile grid; 0 or 1 members have no tiles. The left column comes
    // first, top to bottom, so with 3 members index 1 is the bottom-left tile and index 2 the tall
    // right one.
    switch (std::min(members, kMaxTiles)) {
    case 2:
        return { { 0, 0, half, size }, { half, 0, half, size } };
    case 3:
        return { { 0, 0, half, half }, { 0, half, half, half }, { half, 0, half, size } };
    case 4:
        return { { 0, 0, half, half },
                 { 0, half, half, half },
                 { half, 0, half, half },
                 { half, half, half, half } };
    default:
        return {};
    }
}

CornerRadii tileRadii(const QRectF &tile, double size)
{
    const CornerRadii shape = defaultBorderRadius(size);
    // The comparisons are fuzzy because edges are sums of halves, and zero has its own test
    // because `qFuzzyCompare` does not work against 0. For size 50 and two members, the left tile
    // gets 25 at the top left, 3 at the bottom left and 0 on its right corners.
    const bool left = qFuzzyIsNull(tile.left());
    const bool top = qFuzzyIsNull(tile.top());
    const bool right = qFuzzyCompare(tile.right(), size);
    const bool bottom = qFuzzyCompare(tile.bottom(), size);
    return { left && top ? shape.topLeft : 0, right && top ? shape.topRight : 0,
             right && bottom ? shape.bottomRight : 0, left && bottom ? shape.bottomLeft : 0 };
}

QRectF onlineDot(double size)
{
    // Size 50 gives a dot of 10 at (38, 40), flush with the bottom edge.
    const double d = size / 5;
    return { size - 2 - d, size - d, d, d };
}

QRectF memberMarkRect(double size)
{
    const double edge = size * 0.32;
    return { size - edge, size - edge, edge, edge };
}

QRectF moreBadgeRect(double size)
{
    return { size / 2, size / 2, size / 2, size / 2 };
}

} // namespace avatar_rules

namespace {

std::optional<MemberType> memberTypeOf(const QString &name)
{
    return enumFromName<MemberType>(QStringView(name));
}

} // namespace

Avatars::Avatars(QObject *parent)
    : QObject(parent)
{
}

double Avatars::defaultAvatarTextSize(double size, int members)
{
    return avatar_rules::defaultAvatarTextSize(size, members);
}

QString Avatars::membersAmountToStr(int members)
{
    return avatar_rules::membersAmountToStr(members);
}

bool Avatars::canDrawMemberStatus(const QString &memberType)
{
    return avatar_rules::memberMark(memberTypeOf(memberType)).has_value();
}

QColor Avatars::memberColor(const QString &memberType)
{
    const auto mark = avatar_rules::memberMark(memberTypeOf(memberType));
    return mark ? QColor::fromRgba(mark->color) : QColor(Qt::transparent);
}

QString Avatars::memberIcon(const QString &memberType)
{
    const auto mark = avatar_rules::memberMark(memberTypeOf(memberType));
    return mark ? mark->icon : QString();
}

bool Avatars::showsComposite(bool hasPicture, int members)
{
    return avatar_rules::showsComposite(hasPicture, members);
}

bool Avatars::showsMoreBadge(bool hasPicture, int members)
{
    return avatar_rules::showsMoreBadge(hasPicture, members);
}

QRectF Avatars::tile(int members, int index, double size)
{
    const QList<QRectF> tiles = avatar_rules::compositeTiles(members, size);
    // An index without a tile gives an empty rectangle instead of reading past the list.
    return index >= 0 && index < tiles.size() ? tiles.at(index) : QRectF();
}

QList<double> Avatars::tileRadii(int members, int index, double size)
{
    const CornerRadii radii = avatar_rules::tileRadii(tile(members, index, size), size);
    return { radii.topLeft, radii.topRight, radii.bottomRight, radii.bottomLeft };
}

} // namespace vx
