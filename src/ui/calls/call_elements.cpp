/*
 * Holds the display rules of the call screens and the objects that offer them to QML. Plain
 * functions decide how counters, dial buttons, file names and timers look, and CallElements
 * forwards to them. DialPadModel keeps a flat list of entities, and rows() groups it in threes and
 * resolves each button's look. Every button carries its position in the flat list, which QML
 * passes back to tap() or longTap() to reach the handler.
 */
#include "ui/calls/call_elements.h"

#include <QVariantMap>

namespace vx {

CounterKind counterKind(qint64 count)
{
    if (count == 0)
        return CounterKind::none;
    if (count == -2)
        return CounterKind::ringedDot;
    // Must follow the -2 test, since -2 is also below 1; -1, for instance, ends up here.
    if (count < 1)
        return CounterKind::blank;
    return CounterKind::number;
}

DialButtonLook dialButtonLook(const DialButtonEntity &entity)
{
    DialButtonLook look;
    look.hasBorder = entity.keyLook && !entity.fillColor && !entity.active;
    look.iconSize = entity.keyLook || entity.fillColor ? 20 : 50;
    // Active wins over an own colour, but only for the fill: an active button with fillColor and
    // no keyLook is tinted, yet keeps the 20 icon size and the light icon.
    look.fill = entity.active ? DialButtonLook::Fill::surfaceTint
        : entity.fillColor    ? DialButtonLook::Fill::own
                              : DialButtonLook::Fill::none;
    look.lightIcon = entity.fillColor && !entity.keyLook;
    return look;
}

QList<DialRow> DialPad::getRows(const QList<std::optional<DialButtonEntity>> &entities)
{
    QList<DialRow> rows;
    DialRow row;
    for (const auto &entity : entities) {
        row.append(entity);
        if (row.size() == 3) {
            rows.append(row);
            row.clear();
        }
    }
    // Keeps an incomplete last row: seven entities give rows of 3, 3 and 1. A gap takes up a place
    // like a button.
    if (!row.isEmpty())
        rows.append(row);
    return rows;
}

QList<std::optional<DialButtonEntity>>
CallDialPad::getEntities(const std::function<void(QString)> &onKey)
{
    QList<std::optional<DialButtonEntity>> keys;
    for (const QString &key :
         { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
           QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
           QStringLiteral("9"), QStringLiteral("*"), QStringLiteral("0"), QStringLiteral("#") }) {
        DialButtonEntity entity;
        entity.text = key;
        entity.keyLook = true;
        // Captures copies, because the handler outlives both the loop variable and the caller's
        // onKey reference.
        entity.tapHandler = [onKey, key] {
            if (onKey)
                onKey(key);
        };
        keys.append(entity);
    }
    return keys;
}

FileNameParts fileNameParts(const QString &name)
{
    // Without a slash lastIndexOf gives -1, so the segment starts at 0 and is the whole name.
    // "a/b.tar.gz" leaves "b.tar.gz", split into "b.tar" and ".gz".
    const QString segment = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = segment.lastIndexOf(QLatin1Char('.'));
    // Excludes both -1 (no dot) and 0, so ".profile" is all base name.
    const bool hasExtension = dot > 0;
    const QString base = hasExtension ? segment.left(dot) : segment;
    QString spaced;
    for (qsizetype i = 0; i < base.size(); ++i) {
        if (i > 0)
            spaced += QChar(0x200B);
        spaced += base[i];
    }
    return { spaced, hasExtension ? segment.mid(dot) : QString() };
}

QString callTimerText(qint64 ms, bool showHours)
{
    // Negative times show as zero and part seconds are dropped. 3725000 ms reads "01:02:05" with
    // hours and "62:05" without, as the minutes are then not wrapped at 60.
    const qint64 seconds = std::max<qint64>(ms, 0) / 1000;
    const auto two = [](qint64 v) {
        return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
    };
    if (showHours)
        return two(seconds / 3600) + QLatin1Char(':') + two(seconds / 60 % 60) + QLatin1Char(':')
            + two(seconds % 60);
    return two(seconds / 60) + QLatin1Char(':') + two(seconds % 60);
}

int CallElements::counterKind(qint64 count) const
{
    // The vx:: prefix is needed because this member hides the free function of the same name.
    return static_cast<int>(vx::counterKind(count));
}

DialPadModel::DialPadModel(QList<std::optional<DialButtonEntity>> entities, QObject *parent)
    : QObject(parent)
    , _entities(std::move(entities))
{
}

void DialPadModel::setEntities(QList<std::optional<DialButtonEntity>> entities)
{
    _entities = std::move(entities);
    // Emitted after the new list is stored, so that QML rereading rows gets the new buttons.
    Q_EMIT rowsChanged();
}

QVariantList DialPadModel::rows() const
{
    QVariantList rows;
    int index = 0;
    for (const DialRow &row : DialPad::getRows(_entities)) {
        QVariantList buttons;
        for (const auto &entity : row) {
            if (!entity) {
                buttons.append(QVariant());
                // A gap uses up an index too; otherwise later buttons would trigger the wrong
                // entity. In button, gap, button the last one has index 2.
                ++index;
                continue;
            }
            const DialButtonLook look = dialButtonLook(*entity);
            buttons.append(QVariantMap {
                { QStringLiteral("index"), index++ },
                { QStringLiteral("asset"), entity->asset },
                { QStringLiteral("text"), entity->text },
                { QStringLiteral("hasBorder"), look.hasBorder },
                { QStringLiteral("iconSize"), look.iconSize },
                { QStringLiteral("fill"), static_cast<int>(look.fill) },
                { QStringLiteral("fillColor"),
                  entity->fillColor.value_or(QColor(Qt::transparent)) },
                { QStringLiteral("lightIcon"), look.lightIcon },
            });
        }
        // Wrapped in a QVariant so that the row is added as one nested list and its buttons are
        // not appended singly.
        rows.append(QVariant(buttons));
    }
    return rows;
}

void DialPadModel::tap(int index)
{
    // An index out of range, a gap or a button without a handler is ignored; calling an empty
    // std::function would throw.
    if (index >= 0 && index < _entities.size() && _entities[index] && _entities[index]->tapHandler)
        _entities[index]->tapHandler();
}

void DialPadModel::longTap(int index)
{
    if (index >= 0 && index < _entities.size() && _entities[index]
        && _entities[index]->longTapHandler)
        _entities[index]->longTapHandler();
}

} // namespace vx
