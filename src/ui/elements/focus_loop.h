#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace vx {

// Keeps Tab and Shift+Tab inside its parent item: from the last focusable item of the parent
// Tab goes to the first one again instead of leaving it (and Shift+Tab the other way round).
// Put it as a child of the panel whose focus should loop.
class FocusLoop : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
public:
    explicit FocusLoop(QQuickItem *parent = nullptr);
    ~FocusLoop() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void watch(QQuickWindow *window);
    bool inside(const QQuickItem *item) const;

    QPointer<QQuickWindow> _window;
};

} // namespace vx
