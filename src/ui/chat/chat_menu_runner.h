#pragma once

#include "ui/connectors/chat_connectors.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vx {

// Runs an entry of the chat menu: the entries that ask first open the confirmation dialog and
// run on confirm; the others run at once.
class ChatMenuRunner : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit ChatMenuRunner(QObject *parent = nullptr);

    Q_INVOKABLE void choose(vx::ConversationConnector *connector, int item) const;
};

} // namespace vx
