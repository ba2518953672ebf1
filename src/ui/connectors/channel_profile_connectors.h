#pragma once

#include "redux/state/channel_state.h"
#include "redux/state/user_state.h"
#include "router/navigator.h"
#include "ui/connectors/channel_connectors.h"
#include "ui/connectors/connector.h"
#include "ui/connectors/profile_frame.h"
#include "ui/connectors/profile_header_state.h"
#include "ui/dialogs/dialog_states.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vx {

// The channel profile's one command besides editing: delete an own channel, leave a subscribed
// one, join one that exists; none for a channel that is gone.
enum class ChannelMainAction { None, Delete, Unsubscribe, Subscribe };
ChannelMainAction channelMainAction(bool isOwn, bool isSubscribed, bool isExisting);

// 1234567 as "1'234'567".
QString groupedByThousands(qint64 value);

// A list of options to choose one from: a channel's category or language.
struct SelectableListParams
{
    QString title;
    QStringList options;
    int selected = -1;
    std::function<void(int index)> onSelected;
};

// The option list's dialog: a tap chooses and closes.
class SelectableListState : public vx::DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the screen that asks")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QStringList options READ options CONSTANT)
    Q_PROPERTY(int selected READ selected CONSTANT)
public:
    explicit SelectableListState(SelectableListParams params, QObject *parent = nullptr);
    QString title() const { return _params.title; }
    QStringList options() const { return _params.options; }
    int selected() const { return _params.selected; }
    Q_INVOKABLE void choose(int index);

private:
    SelectableListParams _params;
};

// What the channel profile sends when it is left: the edited copy of an own channel, or none.
struct ChannelSaveInputs
{
    ChannelState channel;
    bool isExisting = false;
    bool isOwn = false;
    bool hasChanges = false;
    std::optional<QByteArray> newAvatar;
    std::optional<QString> editedAlias;
    std::optional<QString> editedDescription;
    QString selectedCategory;
    QString selectedLanguage;
};
std::optional<ChannelState> channelSaveEdit(const ChannelSaveInputs &in);

// The service look-ups of the channel profile.
struct ChannelProfileSources
{
    FilterParamsSource filters;
    // The alias of a user; none when the look-up failed.
    std::function<QCoro::Task<std::optional<QString>>(QString serverId)> userAlias;
};

struct ChannelProfileCallbacks
{
    std::function<void(ChannelState)> editChannel;
    // The main action on the store's entry; `onComplete` when it ended.
    std::function<void(ChannelMainAction, ChannelState, std::function<void()> onComplete)> run;
    std::function<void(QString channelId, std::function<void(QList<PostState>)>)> loadLinks;
    std::function<void(SelectableListParams)> showSelectableList;
};

// The profile of a channel: its id, author, category, language and description, the posts with
// links, joining or leaving, and for the owner the edits that go out when the profile is left.
class ChannelProfileState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the channel profile's connector")
    Q_PROPERTY(vx::ProfileHeaderState *header READ header CONSTANT)
    Q_PROPERTY(QString alias READ alias NOTIFY changed)
    Q_PROPERTY(QString visualId READ visualId NOTIFY changed)
    Q_PROPERTY(QString info READ info NOTIFY changed)
    Q_PROPERTY(bool existing READ isExisting NOTIFY changed)
    Q_PROPERTY(bool own READ isOwn NOTIFY changed)
    Q_PROPERTY(bool subscribed READ isSubscribed NOTIFY changed)
    Q_PROPERTY(bool editable READ isEditable NOTIFY changed)
    Q_PROPERTY(bool showsShare READ showsShare NOTIFY changed)
    Q_PROPERTY(QString authorAlias READ authorAlias NOTIFY changed)
    Q_PROPERTY(QString categoryTitle READ categoryTitle NOTIFY changed)
    Q_PROPERTY(QString languageTitle READ languageTitle NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(bool showsDescription READ showsDescription NOTIFY changed)
    Q_PROPERTY(bool editingDescription READ editingDescription NOTIFY changed)
    Q_PROPERTY(QString descriptionText READ descriptionText NOTIFY changed)
    Q_PROPERTY(int maxDescriptionLength READ maxDescriptionLength CONSTANT)
    Q_PROPERTY(QVariantList topButtons READ topButtons NOTIFY changed)
    Q_PROPERTY(QStringList links READ links NOTIFY changed)
public:
    static constexpr int kMaxDescriptionLength = 180;

    struct Entity
    {
        UserState user;
        std::optional<ChannelState> channel;
        bool isExisting = false;
        bool isOwn = false;
        bool isSubscribed = false;
        QString avatarCachePath;
        QString channelsWebViewUrl;
        QString language;
    };
    struct Inputs
    {
        ChannelProfileCallbacks callbacks;
        ChannelProfileSources sources;
        std::shared_ptr<ProfileDialogs> dialogs;
        std::shared_ptr<ProfileImagePicker> images;
        QString avatarCachePath;
        QString channelsWebViewUrl;
    };

    // `channel`: the route's channel, for what the store no longer has.
    ChannelProfileState(ChannelState channel, Entity entity, Inputs inputs,
                        QObject *parent = nullptr);

    // Reads the cached avatar, asks for the choices and the author, loads the links.
    QCoro::Task<> start();
    void update(Entity entity);

    ProfileHeaderState *header() const { return _header; }
    const ChannelState &channel() const { return _channel; }
    QString alias() const;
    QString visualId() const { return _channel.id; }
    QString info() const;
    bool isExisting() const { return _entity.isExisting && !_channel.isDeleted.value_or(false); }
    bool isOwn() const { return _entity.isOwn; }
    bool isSubscribed() const { return _entity.isSubscribed; }
    bool isEditable() const { return _headerActions.has_value(); }
    bool showsShare() const { return isExisting() && _channel.type != ChannelType::DRAFT; }
    QString authorAlias() const { return _authorAlias; }
    QString selectedCategory() const;
    QString selectedLanguage() const;
    QString categoryTitle() const;
    QString languageTitle() const;
    QString description() const;
    bool showsDescription() const { return isOwn() || !description().isEmpty(); }
    bool editingDescription() const { return _isEditingDescription; }
    QString descriptionText() const { return _descriptionText; }
    int maxDescriptionLength() const { return kMaxDescriptionLength; }
    QVariantList topButtons() const;
    QStringList links() const { return _links; }
    bool hasChanges() const { return _hasChanges; }
    std::optional<QByteArray> newAvatar() const { return _newAvatar; }
    ChannelMainAction mainAction() const;

    // Join or leave.
    Q_INVOKABLE void runMain();
    // The owner's delete; the plain tap of a subscribed owner only tells to hold.
    Q_INVOKABLE void deleteChannel(bool longPress);
    Q_INVOKABLE void runTopCommand(const QString &command);
    Q_INVOKABLE void copyId();
    Q_INVOKABLE void copyLink();
    // The send-link selector with this channel's link.
    Q_INVOKABLE void share();
    Q_INVOKABLE void chooseCategory();
    Q_INVOKABLE void chooseLanguage();
    void setCategoryIndex(int index);
    void setLanguageIndex(int index);
    // Opens (true), closes (false) or flips the description editor.
    Q_INVOKABLE void toggleDescriptionEditing(QVariant value = {});
    // The person typed in the description editor: cut to 180 characters.
    Q_INVOKABLE void setDescriptionText(const QString &text);

    void onChangeAlias(QString alias);
    void onChangeAvatar(std::optional<QByteArray> avatar);
    // The profile is left: an own channel's edits go out once.
    void save();

Q_SIGNALS:
    void changed();

private:
    void refreshHeader();

    ChannelState _channel;
    Entity _entity;
    Inputs _inputs;
    ProfileHeaderState *_header = nullptr;
    std::optional<ProfileHeaderActions> _headerActions;
    // Chosen in the header; the picture read from the cache is no edit.
    std::optional<QByteArray> _newAvatar;
    std::optional<QByteArray> _cachedAvatar;
    std::optional<QString> _editedAlias;
    QString _authorAlias;
    OrderedMap<QString> _categories;
    OrderedMap<QString> _languages;
    std::optional<int> _categoryIndex;
    std::optional<int> _languageIndex;
    std::optional<QString> _editedDescription;
    bool _isEditingDescription = false;
    QString _descriptionText;
    bool _hasChanges = false;
    QStringList _links;
};

struct ChannelProfileViewModel
{
    UserState user;
    ChannelListState channelList;
    QString language;
    bool operator==(const ChannelProfileViewModel &) const = default;
};

// "/channelProfile": the profile of the route's channel, followed in the channel lists.
class ChannelProfileConnector : public VX_CONNECTOR(ChannelProfileViewModel),
                                public NavigatorObserver
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
    Q_PROPERTY(vx::ChannelProfileState *profile READ profile CONSTANT)
public:
    using Dependencies = ChannelProfileState::Inputs;
    static Dependencies programDependencies(AppStore *store, Navigator *nested);

    ChannelProfileConnector(AppStore *store, ChannelState channel, Navigator *nested,
                            quint64 routeId, Dependencies dependencies, QObject *parent = nullptr);
    ~ChannelProfileConnector() override;

    ChannelProfileState *profile() const { return _profile; }
    ChannelProfileState::Entity entity() const;
    Q_INVOKABLE void close();

    void didPush(const Route &, const Route *) override { }
    void didPop(const Route &route, const Route *previous) override;
    void didRemove(const Route &route, const Route *previous) override;
    void didReplace(const Route *, const Route *) override { }

protected:
    ChannelProfileViewModel factory(const AppState &state) const override;

private:
    ChannelState _channel;
    QPointer<Navigator> _nested;
    quint64 _routeId = 0;
    QString _avatarCachePath;
    QString _webViewUrl;
    ChannelProfileState *_profile = nullptr;
};

} // namespace vx
