#pragma once

#include "router/navigator.h"
#include "ui/connectors/profile_frame.h"
#include "ui/dialogs/wheel_picker.h"

#include <QPointer>
#include <QStringList>

#include <any>
#include <functional>
#include <optional>

namespace vx::test {

// What a profile asked of the window. Confirmations are confirmed at once unless `confirming` is
// off; `closed` counts the confirmations that closed themselves.
class RecordingProfileDialogs : public ProfileDialogs
{
public:
    explicit RecordingProfileDialogs(bool confirmAtOnce = true)
        : confirming(confirmAtOnce)
    {
    }

    void confirm(QString title, QString, QString, int,
                 std::function<void(std::function<void()>)> onConfirm) override
    {
        confirmations.append(title);
        if (confirming)
            onConfirm([this] { ++closed; });
    }
    void showPicker(WheelPicker *p) override { picker = p; }
    void showBlockUser(ContactState contact, ContactListActions) override
    {
        blockDialogs.append(contact.serverId);
    }
    void showBlockInvite(ContactState contact, ContactListActions) override
    {
        inviteDialogs.append(contact.serverId);
    }
    void showSendLink(SendLinkParams p) override
    {
        links += p.contactIds.value_or(QStringList());
        shared += p.channelIds.value_or(QStringList());
    }
    void toast(QString text) override { toasts.append(text); }
    void copyText(QString text) override { copied.append(text); }

    bool confirming = true;
    QStringList confirmations;
    int closed = 0;
    QPointer<WheelPicker> picker;
    // `links` holds the contacts and `shared` the channels offered for a link.
    QStringList blockDialogs, inviteDialogs, links, shared, toasts, copied;
};

// A route of that name whose page is its name, with the argument.
inline std::optional<Route> anyRoute(const QString &name, std::any argument)
{
    Route route;
    route.name = name;
    route.page = name;
    route.argument = std::move(argument);
    return route;
}

} // namespace vx::test
