#pragma once

#include "model/wire/messages.h"
#include "redux/state/app_state.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

// Functions over the contact and message states that screens, view models and observers share.

namespace vx {

// One contact per id, in the order of the ids: the first of `contacts` with that server id, else
// the own account as a contact, else a temporary placeholder.
QList<ContactRef> buildContactsByIds(const UserState &user, const ContactList &contacts,
                                     const QStringList &ids);

// The chats the user can write to: every person, and the groups whose info entry "members" lists
// the own server id.
std::function<bool(const ContactState &)> selectActiveChatByUserHandler(const UserState &user);

// The media files of a file, media or forwarded message ("mediaFiles" of its metadata), or none.
// A quote gives its own media files when it is a media reply, then those it quotes when the
// quoted message was a MEDIA message ("quotedMediaFiles" with "quotedMessageType"); the list may
// be empty. Other types give none. An entry that does not read as media files counts as absent.
std::optional<QList<MediaFile>> retrieveMediaFilesFromMessage(const MessageState &message);

// Takes what a request of the contacts API throws, with the stack where it was made.
using OnlineStatusErrorCallback
    = std::function<void(std::exception_ptr error, const QStringList &stack)>;

// Tells the service to show (or hide) the own online status and notifies the person and blocked
// contacts of ONLINE (or OFFLINE); does nothing while the setting "invisibleMode" (read through
// the context holder) is on. Returns at once: the two requests run on, and what either throws
// reaches `onError`. Nothing local changes.
void switchSelfOnlineStatus(OnlineStatusErrorCallback onError, bool offline, const AppState &state);
// The same without the check of "invisibleMode": for a change of that setting itself, which takes
// effect at once (switching it on goes offline, off goes online). Both requests start at once;
// the task completes when both have ended, with true when the service took both.
QCoro::Task<bool> sendSelfOnlineStatus(OnlineStatusErrorCallback onError, bool offline,
                                       const AppState &state);

} // namespace vx
