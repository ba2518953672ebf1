#pragma once

#include "actions/channels/channel_services.h"
#include "redux/state/channel_state.h"
#include "ui/connectors/channel_connectors.h"
#include "ui/dialogs/dialog_states.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vx {

// Finds a channel by its id, then opens its feed (View) or joins it (Subscribe). The button shows
// while the id is not blank and takes no press while a look-up runs; editing the id forgets the
// channel found. The id goes out trimmed. Joining refuses an own channel (any of them) and one
// already joined, each with its toast, and looks nothing up then.
class FindChannelDialogState : public vx::AddDialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the channels screen")
    Q_PROPERTY(QString buttonLabel READ buttonLabel CONSTANT)
    Q_PROPERTY(bool buttonShown READ isValid NOTIFY textChanged)
public:
    enum class Mode { View, Subscribe };
    // The channel of the id; none when the service does not know it or the look-up failed.
    using Loader = std::function<QCoro::Task<std::optional<ChannelState>>(QString id)>;

    FindChannelDialogState(Mode mode, ChannelsActions actions, ChannelListState channels,
                           Loader loader, std::function<void(QString)> toast,
                           QObject *parent = nullptr);

    QString buttonLabel() const;
    const std::optional<ChannelState> &channel() const { return _channel; }

    // The button: looks the channel up and acts on it.
    Q_INVOKABLE void press();
    QCoro::Task<> loadData();

    // ChannelHttpApi's look-up, the answer made a channel state.
    static Loader serviceLoader();

private:
    // The toast that stops joining this id, or none.
    std::optional<QString> joinRefusal(const QString &id) const;
    void failure(std::optional<QString> text);
    void found(ChannelState channel);

    Mode _mode;
    ChannelsActions _actions;
    ChannelListState _channels;
    Loader _loader;
    std::function<void(QString)> _toast;
    std::optional<ChannelState> _channel;
};

// Asks for the confirmation word (the text "YES" of the language, case counted) before an own
// channel is deleted. Until it is typed there are no buttons; then Remove and Cancel.
class DeleteChannelConfirmationDialogState : public vx::DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the channel deletion")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY confirmedChanged)
    Q_PROPERTY(bool confirmed READ confirmed NOTIFY confirmedChanged)
    Q_PROPERTY(QString word READ word CONSTANT)
    Q_PROPERTY(int maxLength READ maxLength CONSTANT)
    // The title and the guide as the text before, the highlighted part, and the text after.
    Q_PROPERTY(QStringList titleParts READ titleParts CONSTANT)
    Q_PROPERTY(QStringList guideParts READ guideParts CONSTANT)
public:
    explicit DeleteChannelConfirmationDialogState(DeleteChannelConfirmationDialog dialog,
                                                  QObject *parent = nullptr);

    QString text() const { return _text; }
    // Longer input than the word is cut.
    void setText(const QString &text);
    bool confirmed() const { return _confirmed; }
    QString word() const;
    int maxLength() const { return int(word().size()); }
    QStringList titleParts() const;
    QStringList guideParts() const;

    // Remove: the deletion goes on, the dialog closes with true.
    Q_INVOKABLE void remove();
    // Cancel: the dialog closes, then the deletion is called off.
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void confirmedChanged();
    // The dialog ends with this result.
    void finished(bool result);

private:
    DeleteChannelConfirmationDialog _dialog;
    QString _text;
    bool _confirmed = false;
};

// Opens the find dialog over the window.
void openFindChannelDialog(FindChannelDialogState::Mode mode, ChannelsActions actions,
                           ChannelListState channels, std::function<void(QString)> toast);
// Shows the confirmation over the window; true when Remove was pressed, false for Cancel, none
// when the dialog was left otherwise.
QCoro::Task<std::optional<bool>>
showDeleteChannelConfirmationDialog(DeleteChannelConfirmationDialog dialog);

} // namespace vx
