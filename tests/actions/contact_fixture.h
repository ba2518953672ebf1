#pragma once

#include "action_fixture.h"

#include "actions/contacts/contact_list_hooks.h"
#include "actions/contacts/file_sharing_hooks.h"
#include "context/download_manager.h"
#include "model/dto/contact_do.h"
#include "recording_services.h"
#include "router/navigator.h"
#include "services/app_activity.h"
#include "services/navigator_keys.h"
#include "services/notices.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

namespace vx::test {

// Notices and dialogs as a list of what was shown.
class FakeUiNotices : public UiNotices
{
public:
    void toast(const QString &text) override { toasts.append(text); }
    void showNotAvailableFunctionDialog() override { ++notAvailableDialogs; }
    void showReportContactDialog(ReportContactCallback onSend) override
    {
        reportDialogs.append(std::move(onSend));
    }

    QStringList toasts;
    int notAvailableDialogs = 0;
    QList<ReportContactCallback> reportDialogs;
};

// Two real navigators whose every name is a standard route.
class FakeNavigatorKeys : public NavigatorKeys
{
public:
    FakeNavigatorKeys();
    Navigator *root() override { return &rootNavigator; }
    Navigator *nested() override { return &nestedNavigator; }
    static QStringList names(const Navigator &navigator);

    Navigator rootNavigator;
    Navigator nestedNavigator;
};

class FakeContactListHooks : public ContactListHooks
{
public:
    QCoro::Task<> confirmReadMessages() override
    {
        ++confirmations;
        co_return;
    }
    void selectContact(ContactState contact) override { selected.append(contact.serverId); }

    int confirmations = 0;
    QStringList selected;
};

class FakeAppActivity : public AppActivity
{
public:
    bool isWindowActive() const override { return active; }
    bool isLocked() const override { return locked; }

    bool active = true;
    bool locked = false;
};

class FakeFileSharingHooks : public FileSharingHooks
{
public:
    QCoro::Task<> thumbnailImage(QString file) override
    {
        imageThumbs.append(file);
        co_return;
    }
    QCoro::Task<> thumbnailVideo(QString file, QString name) override
    {
        videoThumbs.append(file + QLatin1Char('|') + name);
        co_return;
    }
    QCoro::Task<> sendFiles(std::optional<QString> text, QList<ContactState> receivers,
                            QList<FileData> files) override
    {
        Q_UNUSED(receivers)
        sentText = text;
        sent.append(files);
        co_return;
    }

    std::optional<QString> sentText;
    QList<FileData> sent;
    QStringList imageThumbs;
    QStringList videoThumbs;
};

// The action stack with the services of the interface layer faked, the cache directories under
// the test's HOME and a real download manager.
class ContactActionTest : public ActionTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Stores the row and puts its state into the store.
    ContactState storeContact(ContactDO row);
    // A row of that type with the given documents (objects; null: none).
    static ContactDO contactRow(const QString &serverId, ContactType type,
                                Json options = Json::object(), Json info = Json::object());
    std::optional<ContactDO> row(const QString &id);
    std::optional<ContactState> stateOf(const QString &id) const;
    // A message row of a chat, stored.
    MessageDO storedMessage(const QString &id, const QString &chatId, const QString &sender,
                            qint64 at, MessageStatus status = MessageStatus::RECEIVED,
                            MessageType type = MessageType::TEXT, QString metadata = "{}");
    QString avatarPath(const QString &avatarId) const;
    void writeAvatarFile(const QString &avatarId, const QByteArray &bytes);
    // Waits until the download manager's task of that id has ended.
    void waitForTask(const QString &id);

    std::shared_ptr<FakeUiNotices> notices;
    std::shared_ptr<RecordingNotifications> bridge;
    std::shared_ptr<FakeNavigatorKeys> navigators;
    std::shared_ptr<FakeContactListHooks> hooks;
    std::shared_ptr<FakeAppActivity> activity;
    std::shared_ptr<FakeFileSharingHooks> sharing;
    std::shared_ptr<DownloadManager> downloads;

protected:
    // Registers this fixture's fakes and services after a reset of the registry.
    void registerContactServices();
};

} // namespace vx::test
