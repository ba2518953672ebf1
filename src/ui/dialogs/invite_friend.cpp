/*
 * Builds the invitation text from localized lines and copies it to the clipboard, with the
 * deployment's document server as the website in it.
 */
#include "ui/dialogs/invite_friend.h"

#include "l10n/s.h"
#include "system/deployment_config.h"
#include "ui/dialogs/toast_model.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vx {

QString inviteFriendText(const QString &alias, const QString &serverId, const QString &website)
{
    return QStringList { S::inviteFriendText1(), S::inviteFriendText2(website),
                         S::inviteFriendText3(serverId), S::inviteFriendText4(alias) }
        .join(QLatin1Char('\n'));
}

void inviteFriendHandler(const QString &alias, const QString &serverId, ToastModel *toasts)
{
    try {
        const QString website = DeploymentConfig::current().documentServer.toString();
        QClipboard *clipboard = QGuiApplication::clipboard();
        // Without a clipboard the toast is skipped too, so it appears only after the text was
        // handed over.
        if (!clipboard)
            return;
        clipboard->setText(inviteFriendText(alias, serverId, website));
        if (toasts)
            toasts->toast(S::copyToClipboard());
    } catch (const std::exception &e) {
        qWarning().noquote() << "The invitation could not be copied:" << e.what();
    }
}

} // namespace vx
