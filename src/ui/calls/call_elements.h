#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vx {

// How an unread counter shows its count.
enum class CounterKind { none, ringedDot, blank, number };
// 0: nothing; −2: the ringed dot of an invitation; other values below 1: an empty badge; else
// the number in full.
CounterKind counterKind(qint64 count);

// A key or control button of the telephony screens.
struct DialButtonEntity
{
    // An icon name of the icon table; none: the text is shown.
    QString asset;
    QString text;
    bool active = false;
    bool keyLook = false;
    std::optional<QColor> fillColor;
    std::function<void()> tapHandler;
    std::function<void()> longTapHandler;
};

// What a dial button draws.
struct DialButtonLook
{
    bool hasBorder = false;
    int iconSize = 50;
    // Filled with the surface tint (active), the entity's colour, or nothing.
    enum class Fill { none, surfaceTint, own } fill = Fill::none;
    // The icon in the light primary colour (else the secondary container colour).
    bool lightIcon = false;
    bool operator==(const DialButtonLook &) const = default;
};
DialButtonLook dialButtonLook(const DialButtonEntity &entity);

using DialRow = QList<std::optional<DialButtonEntity>>;

struct DialPad
{
    // Rows of three (the last one may be shorter); none leaves a gap.
    static QList<DialRow> getRows(const QList<std::optional<DialButtonEntity>> &entities);
};

struct CallDialPad
{
    // The twelve keys: 1 to 9, "*", "0", "#"; a tap gives the key's character.
    static QList<std::optional<DialButtonEntity>>
    getEntities(const std::function<void(QString)> &onKey);
};

// A file name in two parts: the base name (the last path segment up to its last dot), with a
// zero-width space between its characters so that it can be cut anywhere, and the extension
// with its dot (empty when there is none; a leading dot starts no extension).
struct FileNameParts
{
    QString base;
    QString extension;
    bool operator==(const FileNameParts &) const = default;
};
FileNameParts fileNameParts(const QString &name);

// The live timer's text: "mm:ss", or "hh:mm:ss" with hours.
QString callTimerText(qint64 ms, bool showHours);

// The rules of the call elements for their QML.
class CallElements : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // A CounterKind by its index.
    Q_INVOKABLE int counterKind(qint64 count) const;
    Q_INVOKABLE QString timerText(qint64 ms, bool showHours) const
    {
        return callTimerText(ms, showHours);
    }
    Q_INVOKABLE QString fileBase(const QString &name) const { return fileNameParts(name).base; }
    Q_INVOKABLE QString fileExtension(const QString &name) const
    {
        return fileNameParts(name).extension;
    }
};

// The dial pad's buttons for QML: rows of button descriptions (a map per button, null for a gap)
// and the taps, which go to the entities' handlers.
class DialPadModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made with its entities")
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
public:
    explicit DialPadModel(QList<std::optional<DialButtonEntity>> entities,
                          QObject *parent = nullptr);

    QVariantList rows() const;
    void setEntities(QList<std::optional<DialButtonEntity>> entities);
    Q_INVOKABLE void tap(int index);
    Q_INVOKABLE void longTap(int index);

Q_SIGNALS:
    void rowsChanged();

private:
    QList<std::optional<DialButtonEntity>> _entities;
};

} // namespace vx
