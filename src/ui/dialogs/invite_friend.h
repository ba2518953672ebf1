#pragma once

#include <QString>

namespace vx {

class ToastModel;

// The invitation to the service in the current language, four lines: the greeting, where to
// download the program, the own server id and the own alias.
QString inviteFriendText(const QString &alias, const QString &serverId, const QString &website);

// Puts the invitation on the clipboard and says so with a toast. Nothing is reported when a step
// fails.
void inviteFriendHandler(const QString &alias, const QString &serverId, ToastModel *toasts);

} // namespace vx
