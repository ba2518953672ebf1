#include "app/settings_screens.h"

#include "app/app_preferences.h"
#include "app/routes.h"
#include "modules/service_registry.h"
#include "redux/store.h"
#include "services/services.h"
#include "system/package_info.h"
#include "ui/connectors/backup_connectors.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/elements/texts_refresh.h"

#include <QDebug>

#include <memory>

namespace vx {

namespace {

const QString kSettingsModule = QStringLiteral("qrc:/Vantrelux/Settings/");

// The connectors live while their dialog is open.
QCoro::Task<> openDeletionDialog(QString file, bool dismissible, bool withDeletion)
{
    DialogService *dialogs = DialogService::instance();
    const auto store = optionalService<AppStore>();
    if (!dialogs || !store)
        co_return;
    auto backup = std::make_unique<BackupDateConnector>(store.get());
    std::unique_ptr<LocalDeletionConnector> deletion;
    DialogRequest request { .source = QUrl(kSettingsModule + file),
                            .barrierDismissible = dismissible };
    request.properties.insert(QStringLiteral("backup"),
                              QVariant::fromValue<QObject *>(backup.get()));
    if (withDeletion) {
        deletion = std::make_unique<LocalDeletionConnector>(store.get());
        request.properties.insert(QStringLiteral("deletion"),
                                  QVariant::fromValue<QObject *>(deletion.get()));
    }
    try {
        co_await dialogs->showVxDialog(std::move(request));
    } catch (const std::exception &e) {
        qWarning().noquote() << "A settings dialog could not be opened:" << e.what();
    }
}

} // namespace

void WindowSettingsShell::showDeleteLocally()
{
    openDeletionDialog(QStringLiteral("DeleteLocallyDialog.qml"), true, true);
}

void WindowSettingsShell::showDeleteBackupConfirmation()
{
    openDeletionDialog(QStringLiteral("DeleteBackupDialog.qml"), false, false);
}

void WindowSettingsShell::openBackupCreator(BackupCreatorParams params)
{
    nestedNavigatorKey().pushNamed(QStringLiteral("/createBackup"), std::move(params));
}

void WindowSettingsShell::textsChanged()
{
    refreshTexts();
}

void AppLocalDataTeardown::stopRunning()
{
    ServiceRegistry::instance().close();
}

QStringList AppLocalDataTeardown::ownFiles() const
{
    return { AppPreferences::filePath(PackageInfo::current().packageName) };
}

} // namespace vx
