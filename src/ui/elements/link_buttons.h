#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vx {

// The measures of the choice list that a select-link button opens.
class LinkButtons : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static constexpr double kRowHeight = 40;
    // Space above and below the rows.
    static constexpr double kListPadding = 16;
    static constexpr double kDialogWidth = 368;
    static constexpr double kMaxHeightShare = 0.6;

    explicit LinkButtons(QObject *parent = nullptr);

    // The rows and their padding, at most 60 % of the window high.
    Q_INVOKABLE static double choiceListHeight(int count, double windowHeight);
    Q_INVOKABLE static double dialogWidth() { return kDialogWidth; }
    Q_INVOKABLE static double rowHeight() { return kRowHeight; }
};

} // namespace vx
