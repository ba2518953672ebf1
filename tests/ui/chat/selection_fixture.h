/*
 * Records the calls a message selection makes on its actions, so that a test can check which were
 * made, in what order and with what. Each override adds one line to `calls`: a word for the
 * action, then either the message ids joined by commas or the text. A whole sequence can thus be
 * compared as one string list.
 */
#pragma once

#include "ui/connectors/message_selection.h"

#include <QStringList>

namespace vx::test {

// Records what the selection's actions hand on, one line a call.
class RecordingSelectionActions : public MessageSelectionActions
{
public:
    static QString ids(const QList<MessageState> &messages)
    {
        QStringList out;
        for (const MessageState &m : messages)
            out << m.id;
        return out.join(',');
    }
    void togglePin(QList<MessageState> messages) override { calls << "pin " + ids(messages); }
    void deleteMessages(QList<MessageState> messages) override
    {
        calls << "delete " + ids(messages);
    }
    void forward(QList<MessageState> messages) override { calls << "forward " + ids(messages); }
    void share(QString text) override { calls << "share " + text; }
    void copyToClipboard(QString text) override { calls << "copy " + text; }
    bool stopUploading(MessageState message) override
    {
        // The call is recorded whatever the answer is; the test sets `uploading` beforehand to
        // choose it.
        calls << "stop " + message.id;
        return uploading;
    }
    void cancelResend(MessageState message) override { calls << "cancelResend " + message.id; }
    void saveAs(MessageState message) override { calls << "saveAs " + message.id; }
    void showToast(QString text) override { calls << "toast " + text; }

    QStringList calls;
    bool uploading = false;
};

} // namespace vx::test
