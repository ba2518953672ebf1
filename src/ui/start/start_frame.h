#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vx {

// The measures of the start screens' frame: the translucent panel near the top, the footer
// picture and the narrow content column. QML sees it as `StartFrame`.
class StartFrame : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The right panel's width: the window less the chat-list panel, at least 550.
    Q_INVOKABLE static double availableRightWidth(double windowWidth, double panelWidth);
    // The panel's distance from the top: 10 % of the height (at least 10) below a header, else 60.
    Q_INVOKABLE static double substrateTop(double height, bool hasHeader);
    // 80 % of the right panel, at least 515 / 1.1.
    Q_INVOKABLE static double substrateWidth(double rightWidth);
    // The footer keeps its own height up to a right panel of 979 and grows with it beyond.
    Q_INVOKABLE static double footerHeight(double rightWidth, double pictureHeight);
    // The side padding that makes the 360 px content column centred in the window.
    Q_INVOKABLE static double contentPadding(double windowWidth);
    // The top of the horizontal logo row: 12 % of the height, at least 10.
    Q_INVOKABLE static double logoRowTop(double height);
    // The top of a page picture: 12 % of the height above 570 px, else 10 %.
    Q_INVOKABLE static double pictureTop(double height);
};

} // namespace vx
