// The program's side of the own profile and its editor: the store's actions, the data directory
// and the image editors.
#include "actions/account/account_actions.h"
#include "db/db_provider.h"
#include "redux/store.h"
#include "services/services.h"
#include "ui/connectors/own_profile_connectors.h"
#include "ui/connectors/profile_connectors.h"

#include <QPointer>

namespace vx {

namespace {

// The callbacks hold a guarded pointer instead of the plain store, so one that is called after the
// store is gone dispatches nothing.
OwnProfileCallbacks dispatchingOwnProfileCallbacks(AppStore *store)
{
    const QPointer<AppStore> s = store;
    OwnProfileCallbacks c;
    c.updateAlias = [s](QString alias) {
        if (s)
            s->dispatch(UpdateUserAliasAction({ .alias = std::move(alias) }));
    };
    c.uploadAvatar = [s](QByteArray bytes, QString path) {
        if (s)
            s->dispatch(UploadUserAvatarAction({ .avatar = std::move(bytes), .path = path }));
    };
    c.deleteAvatar = [s](std::optional<QString> path) {
        if (s)
            s->dispatch(DeleteUserAvatarAction({ .path = std::move(path) }));
    };
    return c;
}

// Turns a thrown failure into none, so the awaiting profile gets an answer instead of an
// exception. Without a directory the profile stays not editable and the editor not ready.
QCoro::Task<std::optional<QString>> dataDirectory()
{
    try {
        co_return co_await DBProvider::retrieveDirectory();
    } catch (const std::exception &e) {
        qWarning().noquote() << "The data directory is not known:" << e.what();
    }
    co_return std::nullopt;
}

} // namespace

UserProfileConnector::Dependencies UserProfileConnector::programDependencies(AppStore *store)
{
    Dependencies d;
    d.callbacks = dispatchingOwnProfileCallbacks(store);
    d.directory = &dataDirectory;
    d.avatarsOf = &getAllUsedAvatarsData;
    d.newFileName = &getNewAvatarFileName;
    d.images = optionalService<ProfileImagePicker>();
    return d;
}

ProfileEditorConnector::Dependencies ProfileEditorConnector::programDependencies(AppStore *store)
{
    Dependencies d;
    d.callbacks = dispatchingOwnProfileCallbacks(store);
    d.directory = &dataDirectory;
    d.avatarsOf = &getAllUsedAvatarsData;
    d.newFileName = &getNewAvatarFileName;
    d.images = optionalService<ProfileImagePicker>();
    // Builds the contact profile's whole set of dependencies and keeps only its dialogs.
    d.dialogs = ContactProfileConnector::programDependencies(store, nullptr).dialogs;
    const QPointer<AppStore> s = store;
    d.restoreAvatar = [s](QString avatarId) -> QCoro::Task<> {
        // With no store left the caller still gets a task to await. The inner lambda captures
        // nothing, so its coroutine doesn't depend on the lambda object, and it ends at once.
        if (!s)
            return []() -> QCoro::Task<> {
                co_return;
            }();
        return s->dispatchFuture(ActualizeOwnAvatar({ .avatarId = std::move(avatarId) }));
    };
    const std::shared_ptr<AvatarRestoreSource> source = serviceAvatarRestoreSource();
    // Read once, here: the look-up goes on asking for this account even if the store's user
    // changes later.
    const QString serverId = store ? store->state().user.serverId : QString();
    d.lookUpAvatarId = [source, serverId] {
        return source->avatarIdOf(serverId, false);
    };
    return d;
}

} // namespace vx
