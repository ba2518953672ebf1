#pragma once

#include <QQmlComponent>
#include <QString>
#include <QVariantMap>

#include <stdexcept>
#include <string>

namespace vx::test {

// The component's root object made with `properties`, as a T. A component that does not load or
// whose root is no T throws with QML's errors: the test fails with them rather than going on
// without its window.
template<typename T> T *createRoot(QQmlComponent &component, const QVariantMap &properties = {})
{
    // Qt makes nothing of a component that is not ready, and may crash trying.
    QObject *made
        = component.isReady() ? component.createWithInitialProperties(properties) : nullptr;
    if (auto *root = qobject_cast<T *>(made))
        return root;
    delete made;
    throw std::runtime_error("the QML root was not made: " + component.errorString().toStdString());
}

} // namespace vx::test
