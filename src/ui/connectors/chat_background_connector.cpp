/*
 * Keeps one background picture in a directory and tells the views when it changes. A picture comes
 * in as bytes from the photo editor or as a file, and both ways end in store(), which writes it,
 * raises the revision and emits changed(). Deletion goes from askDelete() through a dialog to
 * deleteBackground(). The file on disk is the only record of whether a picture exists, so nothing
 * here has to be kept in step with it.
 */
#include "ui/connectors/chat_background_connector.h"

#include "context/chat_backgrounds.h"
#include "l10n/s.h"
#include "redux/store.h"
#include "ui/connectors/profile_frame.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/dialogs/dialog_states.h"

#include <QDebug>
#include <QFile>

#include <memory>

namespace vx {

namespace {

// The state lives while its dialog is open.
QCoro::Task<> confirmDeletion(QPointer<ChatBackgroundConnector> row)
{
    DialogService *dialogs = DialogService::instance();
    if (!dialogs)
        co_return;
    // The dialog gets a bare pointer to the state, so this coroutine's frame has to own it until
    // the co_await returns. `row` is guarded because the settings row can go while the question is
    // open.
    auto state = std::make_unique<ConfirmationDialogState>(
        S::chatBackgroundRestoreConfirmationTitle(), S::chatBackgroundRestoreConfirmationSubTitle(),
        S::deleteButton(), 3, [row](std::function<void()> done) {
            if (row)
                row->deleteBackground();
            done();
        });
    // askDelete() does not await this coroutine, so an exception has to be handled here to be
    // noticed.
    try {
        co_await dialogs->showVxDialog(confirmationRequest(state.get()));
    } catch (const std::exception &e) {
        qWarning().noquote() << "The background's dialog could not be opened:" << e.what();
    }
}

} // namespace

ChatBackgroundConnector::ChatBackgroundConnector(AppStore *store, QString directory,
                                                 std::shared_ptr<ProfileImagePicker> picker,
                                                 std::function<double()> windowRatio,
                                                 QObject *parent)
    : QObject(parent)
    , _store(store)
    , _directory(std::move(directory))
    , _picker(std::move(picker))
    , _windowRatio(std::move(windowRatio))
{
}

void ChatBackgroundConnector::pick()
{
    if (!_picker)
        return;
    // A window of 1200 by 800 gives 1.5. A missing function, or a ratio that is zero, negative or
    // NaN, falls back to a square.
    const double ratio = _windowRatio ? _windowRatio() : 1.0;
    const QPointer<ChatBackgroundConnector> self(this);
    _picker->pickBackground(ratio > 0 ? ratio : 1.0, [self](QByteArray bytes) {
        if (self)
            self->store(bytes);
    });
}

QString ChatBackgroundConnector::path() const
{
    return chat_backgrounds::path(_directory);
}

bool ChatBackgroundConnector::hasBackground() const
{
    return QFile::exists(path());
}

bool ChatBackgroundConnector::setFromFile(const QUrl &file)
{
    // A URL without the file scheme, such as a bare path, is taken by its text.
    QFile picked(file.isLocalFile() ? file.toLocalFile() : file.toString());
    if (!picked.open(QIODevice::ReadOnly)) {
        if (_store)
            _store->showToast(S::imageFormatUnsupported());
        return false;
    }
    return store(picked.readAll());
}

bool ChatBackgroundConnector::store(const QByteArray &bytes)
{
    if (!chat_backgrounds::write(_directory, std::nullopt, bytes)) {
        if (_store)
            _store->showToast(S::imageFormatUnsupported());
        return false;
    }
    // Raised before the signal, so that a view reading the revision in its handler gets the new
    // one. A failed write returns earlier and leaves the views as they are.
    ++_revision;
    Q_EMIT changed();
    return true;
}

bool ChatBackgroundConnector::askDelete()
{
    // A picture that went away since the row was drawn asks nothing.
    if (!hasBackground()) {
        Q_EMIT changed();
        return false;
    }
    // The dialog runs on after this call. The true below therefore means that the question was
    // started, not that the picture is gone.
    confirmDeletion(this);
    return true;
}

bool ChatBackgroundConnector::deleteBackground()
{
    // Takes the same directory and std::nullopt as the write in store(), so both act on the same
    // picture. The views are told even when nothing was removed, and they then check the disk
    // again.
    const bool removed = chat_backgrounds::remove(_directory, std::nullopt);
    ++_revision;
    Q_EMIT changed();
    return removed;
}

} // namespace vx
