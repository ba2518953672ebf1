#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace vx {

// Where a bubble's text and its status line (the marks and the time) go. Sizes are those of the
// bubble's content: the text sits 10 from the sides and 5 from the top.
struct MessageTextPlacement
{
    // The bubble's width and height.
    double width = 0;
    double height = 0;
    // The width the text wraps at.
    double textWidth = 0;
    // The status line stands after the last line (else under it).
    bool statusInline = false;
    double statusTop = 0;

    bool operator==(const MessageTextPlacement &) const = default;
};

// Lays the text out in the font at the bubble's widest (`maxWidth`, less 10 on each side) and
// puts the status line (`statusWidth` wide: 100 in own bubbles, 80 in others) after the last
// line when more than that is left of the line, else under it; an `expanded` content always
// takes the full width.
MessageTextPlacement placeMessageText(const QString &text, const QFont &font, double maxWidth,
                                      double statusWidth, bool expanded = false);

// For the bubbles: the shape rules and the placement of their text.
class MessageLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit MessageLayout(QObject *parent = nullptr);

    Q_INVOKABLE double maxWidth(int shape, double availableWidth) const;
    Q_INVOKABLE double leftMargin(int shape, double availableWidth) const;
    Q_INVOKABLE bool wide(double availableWidth) const;
    // { width, height, textWidth, statusInline, statusTop }.
    Q_INVOKABLE QVariantMap place(const QString &text, const QFont &font, int shape,
                                  double availableWidth) const;
};

} // namespace vx
