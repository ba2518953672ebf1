#pragma once

#include "model/dto/file_data.h"
#include "redux/reducer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vx {

// Keeps the unsent text of a chat in the store and in the temporary database.
struct UpdateDraftAction : Action
{
    QString chatId;
    QString text;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Sends links to contacts, then to channels, one message each, in order.
struct SendLinkAction : Action
{
    std::optional<QStringList> contactIds;
    std::optional<QStringList> channelIds;
    QList<ContactState> receivers;
    std::function<void()> onComplete;
    QCoro::Task<std::optional<AppState>> reduce();
};

// Sends what the share screen picked: a text (opening the chat when there is one receiver), or
// files within the size limit, images and videos copied into the cache first (the user's own
// file stays where it is).
struct ShareAction : Action
{
    std::optional<QString> text;
    QList<ContactState> receivers;
    std::optional<QList<FileData>> files;
    QCoro::Task<std::optional<AppState>> reduce();

    // The new name of a shared image: the extension kept in its own case when it is a known
    // picture type, else ".jpg".
    static QString imageFileName(const QString &id, const QString &path);
};

} // namespace vx
