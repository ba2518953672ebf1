#pragma once

#include "context/own_avatar_files.h"
#include "redux/state/message_state.h"
#include "ui/connectors/contact_list_actions.h"
#include "ui/connectors/contact_selector_connectors.h"

#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <functional>
#include <optional>

namespace vx {

class MediaGridTiles;
class WheelPicker;

// A message lifetime as days, hours and five-minute steps.
using LifetimePeriod = std::array<int, 3>;
// None or below one second: [0, 0, 0].
LifetimePeriod lifetimeFromSeconds(std::optional<qint64> seconds);
qint64 lifetimeSeconds(const LifetimePeriod &period);
// "2 d. 5 h.": the steps are not shown.
QString lifetimeText(const LifetimePeriod &period);
// "Never" below one second, else lifetimeText.
QString lifetimeRowValue(const LifetimePeriod &period);

// What the profile screens ask of the window: questions, the number sheet, toasts, the
// clipboard. Production shows the program's dialogs; tests answer themselves.
class ProfileDialogs
{
public:
    virtual ~ProfileDialogs() = default;
    // A confirmation; `onConfirm` gets the function that closes it.
    virtual void confirm(QString title, QString text, QString confirmText, int maxLines,
                         std::function<void(std::function<void()> done)> onConfirm)
        = 0;
    // Shows the picker's sheet; the picker is ended (dismissed) when the sheet goes otherwise.
    virtual void showPicker(WheelPicker *picker) = 0;
    // The block-or-remove question for a person.
    virtual void showBlockUser(ContactState contact, ContactListActions actions) = 0;
    // The block-or-reject question for an invitation.
    virtual void showBlockInvite(ContactState contact, ContactListActions actions) = 0;
    // The send-link selector: the links of these channels or contacts go to the chats chosen.
    virtual void showSendLink(SendLinkParams links) = 0;
    virtual void toast(QString text) = 0;
    virtual void copyText(QString text) = 0;
};

// Lets the person choose a picture and edit it: the avatar editor, or the photo editor cut to a
// ratio (width / height) for a chat background. `onPicked` gets the edited bytes; nothing
// happens when the person cancels. Bound by the interface that has the editors.
class ProfileImagePicker
{
public:
    virtual ~ProfileImagePicker() = default;
    virtual void pickAvatar(std::function<void(QByteArray)> onPicked) = 0;
    virtual void pickBackground(double ratio, std::function<void(QByteArray)> onPicked) = 0;
};

// The kept own avatars, newest first; removing one deletes its file. After an addition at most
// one is kept.
class CarouselItems
{
public:
    CarouselItems() = default;
    explicit CarouselItems(QList<CarouselItemEntity> items)
        : _items(std::move(items))
    {
    }
    // What the database directory holds: the newest avatar file (the others are deleted).
    static CarouselItems fromDirectory(const QString &directory);

    // The entries, then one empty slot (no avatar).
    QList<std::optional<CarouselItemEntity>> getItems() const;
    bool isCorrectId(int index) const { return index >= 0 && index < _items.size(); }
    std::optional<CarouselItemEntity> getItemById(int index) const;
    void addItem(CarouselItemEntity item);
    void removeItemById(int index);
    int size() const { return int(_items.size()); }

private:
    QList<CarouselItemEntity> _items;
};

// One page of a profile's tabs: messages, or the media items of the media tab. Loaded rows are
// inserted once; rows that lose their content are removed one by one.
class ProfileTabModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the profile")
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Roles {
        IdRole = Qt::UserRole + 1,
        MessageIdRole,
        TextRole,
        DateRole,
        ThumbnailRole,
        NameRole,
    };
    struct Item
    {
        QString id;
        MessageState message;
        // A media item's cached thumbnail; empty when it has no cache path.
        QString thumbnail;
        QString name;
    };

    explicit ProfileTabModel(QObject *parent = nullptr);

    bool loaded() const { return _loaded; }
    int count() const { return int(_items.size()); }
    const QList<Item> &items() const { return _items; }

    // Sets the loaded rows (an empty model first): the page stops showing the load indicator.
    void fill(QList<Item> items);
    // Back to not loaded, without rows.
    void clear();
    // Empties the rows but stays loaded: "No results" at once.
    void empty();
    // Takes out every row of that message.
    void removeMessage(const QString &messageId);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void loadedChanged();
    void countChanged();

private:
    QList<Item> _items;
    bool _loaded = false;
};

// The media items of loaded messages: each media file of each message (the files of a quote
// when the quoted message was media), pointing at its cached thumbnail.
QList<ProfileTabModel::Item> mediaItemsOf(const QList<MessageState> &messages);
QList<ProfileTabModel::Item> messageItemsOf(const QList<MessageState> &messages);

// The tabs of a contact or group profile: Media, Voice, Files and Links, each loaded when it is
// selected while it has no rows (a page that loaded nothing loads again), through the loaders
// of the screen. Messages whose media the service no longer holds are marked once and leave the
// page.
class ProfileTabs : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the profile")
    Q_PROPERTY(vx::ProfileTabModel *media READ media CONSTANT)
    Q_PROPERTY(vx::ProfileTabModel *voices READ voices CONSTANT)
    Q_PROPERTY(vx::ProfileTabModel *files READ files CONSTANT)
    Q_PROPERTY(vx::ProfileTabModel *links READ links CONSTANT)
    // The media page's tiles.
    Q_PROPERTY(vx::MediaGridTiles *mediaGrid READ mediaGrid CONSTANT)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
public:
    using Messages = std::optional<QList<MessageState>>;
    using Loader = std::function<void(std::function<void(Messages)> onSuccess)>;
    struct Sources
    {
        Loader loadMediaMessages;
        Loader loadVoiceMessages;
        Loader loadFileMessages;
        Loader loadMessagesWithLinks;
        // The reload of a message's media (LoadMediaContentAction).
        std::function<void(MessageState, std::function<void()> onSuccess,
                           std::function<void()> onNotFound)>
            reloadMediaCache;
        // Marks the message "isContentExpired" through the store.
        std::function<void(MessageState)> markContentExpired;
    };

    explicit ProfileTabs(QObject *parent = nullptr);
    void setSources(Sources sources) { _sources = std::move(sources); }

    ProfileTabModel *media() const { return _pages[0]; }
    ProfileTabModel *voices() const { return _pages[1]; }
    ProfileTabModel *files() const { return _pages[2]; }
    ProfileTabModel *links() const { return _pages[3]; }
    MediaGridTiles *mediaGrid() const { return _grid; }
    int currentIndex() const { return _currentIndex; }

    // The tab came to rest: runs its loader.
    Q_INVOKABLE void select(int index);
    void load(int index);
    // The whole history was cleared: every page empty at once; the next selection loads again.
    void emptyAll();
    // A shown message of a voice, files or links page whose content may be gone: checks it
    // (files at most hourly). The media page's tiles are checked by its grid.
    Q_INVOKABLE void itemShown(int page, const QString &messageId, double visibleFraction);
    // The service no longer holds the message's media: marked once, out of the page.
    void onNotFoundLoadedItem(const MessageState &message);

Q_SIGNALS:
    void currentIndexChanged();

private:
    // The grid shows the media page's messages.
    void showMedia(const QList<MessageState> &messages);

    std::array<ProfileTabModel *, 4> _pages {};
    MediaGridTiles *_grid = nullptr;
    Sources _sources;
    QStringList _notFoundMessageIds;
    int _currentIndex = 0;
};

} // namespace vx
