/*
 * Feeds the cards shown for links to channels and contacts. Each connector looks its object up in
 * the store first, and its constructor starts one fetch when nothing is found there. A fetched
 * copy is kept in `_loaded` and handed to the actions, a failed fetch sets `_failed`, and both
 * paths end in rebuild(). The getters cache nothing: they ask channel() or contact() again, so an
 * entry that turns up in the store later wins over the fetched copy and over an earlier failure.
 */
#include "ui/connectors/link_content_connectors.h"

#include "l10n/s.h"
#include "model/contact_color.h"
#include "redux/store.h"

namespace vx {

namespace {

QVariantMap entry(const QString &icon, const QString &title, int action)
{
    return { { QStringLiteral("icon"), icon },
             { QStringLiteral("title"), title },
             { QStringLiteral("action"), action } };
}

// Missing and empty bytes both become an invalid QVariant, which QML sees as undefined, so a card
// has one case to test for "no picture".
QVariant bytesOf(const std::optional<QByteArray> &bytes)
{
    return bytes && !bytes->isEmpty() ? QVariant(*bytes) : QVariant();
}

} // namespace

// --- LinkChannelContentConnector

LinkChannelContentConnector::LinkChannelContentConnector(MessageContents *contents,
                                                         QString channelId, bool isMine,
                                                         QObject *parent)
    : Connector(contents ? contents->store() : nullptr, parent)
    , _contents(contents)
    , _actions(contents ? contents->actions() : nullptr)
    , _channelId(std::move(channelId))
    , _isMine(isMine)
{
    // Comes before the channel() call below, which reads the view model.
    connectToStore();
    // Without a loader no answer can ever come, so the card fails at once instead of staying in
    // Loading.
    if (!channel()) {
        if (contents && contents->loader())
            fetch(this, contents->loader(), _channelId);
        else
            _failed = true;
    }
    if (contents)
        contents->channelsNeeded();
}

LinkChannelContentViewModel LinkChannelContentConnector::factory(const AppState &state) const
{
    return {
        .channelList = state.channelList,
        .parentControl
        = state.settings.getValue<bool>(QStringLiteral("useParentControlCode")).value_or(false)
    };
}

// Static, with all arguments by value: they live in the coroutine's frame, so the loader and the
// id last through the wait even when the connector is destroyed. `self` turns null in that case
// and is tested after the wait.
QCoro::Task<> LinkChannelContentConnector::fetch(QPointer<LinkChannelContentConnector> self,
                                                 std::shared_ptr<LinkContentLoader> loader,
                                                 QString id)
{
    const LinkFetch<ChannelState> answer = co_await loader->channel(id);
    if (!self)
        co_return;
    if (answer.kind != LinkFetch<ChannelState>::Kind::Found || !answer.value) {
        // The card says so instead of loading for ever.
        self->_failed = true;
        // `_failed` is not part of the view model, so no store change would report it.
        self->rebuild();
        co_return;
    }
    // Set before the actions run, so a getter called while they change the store finds the channel
    // already.
    self->_loaded = answer.value;
    // The local copy keeps the actions alive should these calls destroy the connector; `self` is
    // tested again afterwards for the same reason.
    const std::shared_ptr<MessageContentActions> actions = self->_actions;
    if (actions) {
        actions->addTemporaryChannel(*answer.value);
        actions->updateChannelAvatar(*answer.value);
    }
    if (self)
        self->rebuild();
}

std::optional<ChannelState> LinkChannelContentConnector::channel() const
{
    if (const std::optional<ChannelRef> found = viewModel().channelList.findById(_channelId))
        return **found;
    return _loaded;
}

LinkCardState LinkChannelContentConnector::state() const
{
    // Tested before `_failed`: a channel that reaches the store after a failed fetch still makes
    // the card Ready.
    if (channel())
        return LinkCardState::Ready;
    return _failed ? LinkCardState::Failed : LinkCardState::Loading;
}

QString LinkChannelContentConnector::title() const
{
    // The error text takes the title's place only in Failed; while loading, the title is empty.
    if (state() == LinkCardState::Failed)
        return S::channelNotFound();
    const std::optional<ChannelState> c = channel();
    return c ? c->alias.value_or(QString()) : QString();
}

QString LinkChannelContentConnector::subtitle() const
{
    const std::optional<ChannelState> c = channel();
    return c ? c->description.value_or(QString()) : QString();
}

QString LinkChannelContentConnector::initials() const
{
    const std::optional<ChannelState> c = channel();
    return c ? c->collapsedAlias() : QString();
}

QColor LinkChannelContentConnector::color() const
{
    const std::optional<ChannelState> c = channel();
    // The fallback colour needs only the id, so it is there while the channel is still loading.
    return QColor::fromRgba(c && c->color ? *c->color : randomContactColor(_channelId));
}

QVariant LinkChannelContentConnector::avatarBytes() const
{
    const std::optional<ChannelState> c = channel();
    return c ? bytesOf(c->avatar) : QVariant();
}

QVariantList LinkChannelContentConnector::entries() const
{
    if (state() != LinkCardState::Ready)
        return {};
    return { entry(QStringLiteral("channels_20"), S::goToChannel(), 0) };
}

void LinkChannelContentConnector::openChannel()
{
    if (!_actions)
        return;
    // Tested before the lookup, so the notice appears even for a channel that has not loaded.
    if (viewModel().parentControl) {
        _actions->toast(S::accessDeniedByParentControl());
        return;
    }
    // A channel that is not known (yet) opens nothing.
    if (const std::optional<ChannelState> c = channel())
        _actions->selectChannel(*c);
}

// --- LinkContactContentConnector

LinkContactContentConnector::LinkContactContentConnector(MessageContents *contents,
                                                         QString serverId, bool isMine,
                                                         QObject *parent)
    : Connector(contents ? contents->store() : nullptr, parent)
    , _contents(contents)
    , _actions(contents ? contents->actions() : nullptr)
    , _serverId(std::move(serverId))
    , _isMine(isMine)
{
    connectToStore();
    if (!contact()) {
        // An empty id is not worth a request and goes straight to Failed.
        if (contents && contents->loader() && !_serverId.isEmpty())
            fetch(this, contents->loader(), _serverId);
        else
            _failed = true;
    }
}

LinkContactContentViewModel LinkContactContentConnector::factory(const AppState &state) const
{
    return { .user = state.user, .contactList = state.contactList };
}

QCoro::Task<> LinkContactContentConnector::fetch(QPointer<LinkContactContentConnector> self,
                                                 std::shared_ptr<LinkContentLoader> loader,
                                                 QString id)
{
    const LinkFetch<ContactState> answer = co_await loader->contact(id);
    if (!self)
        co_return;
    if (answer.kind != LinkFetch<ContactState>::Kind::Found || !answer.value) {
        self->_failed = true;
        self->rebuild();
        co_return;
    }
    ContactState found = *answer.value;
    // The type is set on a copy before it is stored, so the card and the contact list both get the
    // contact as temporary.
    found.type = ContactType::TEMPORARY;
    self->_loaded = found;
    const std::shared_ptr<MessageContentActions> actions = self->_actions;
    if (actions)
        actions->addContact(found);
    if (self)
        self->rebuild();
}

bool LinkContactContentConnector::itsMe() const
{
    // The first test keeps an empty link id from matching an own id that is empty as well.
    return !_serverId.isEmpty() && _serverId == ownLinkId(viewModel().user);
}

std::optional<ContactState> LinkContactContentConnector::contact() const
{
    // The own account comes first and is built from the user state, so its card needs neither the
    // contact list nor a fetch.
    if (itsMe())
        return ContactState::fromUserState(viewModel().user);
    if (const std::optional<ContactRef> found = viewModel().contactList.findById(_serverId))
        return **found;
    return _loaded;
}

LinkCardState LinkContactContentConnector::state() const
{
    if (contact())
        return LinkCardState::Ready;
    return _failed ? LinkCardState::Failed : LinkCardState::Loading;
}

QString LinkContactContentConnector::title() const
{
    if (state() == LinkCardState::Failed)
        return S::userNotFound();
    const std::optional<ContactState> c = contact();
    return c ? c->alias : QString();
}

QString LinkContactContentConnector::statusText() const
{
    return contactCardRules(contact(), itsMe()).statusText;
}

QString LinkContactContentConnector::initials() const
{
    const std::optional<ContactState> c = contact();
    return c ? c->collapsedAlias() : QString();
}

QColor LinkContactContentConnector::color() const
{
    const std::optional<ContactState> c = contact();
    return QColor::fromRgba(c && c->color ? *c->color : randomContactColor(_serverId));
}

QVariant LinkContactContentConnector::avatarBytes() const
{
    const std::optional<ContactState> c = contact();
    return c ? bytesOf(c->avatar) : QVariant();
}

QVariantList LinkContactContentConnector::entries() const
{
    if (state() != LinkCardState::Ready)
        return {};
    const ContactCardRules rules = contactCardRules(contact(), itsMe());
    QVariantList list;
    // An entry's action number is not its position: with no action text but a profile, the list
    // holds one entry, whose action is 1.
    if (!rules.actionText.isEmpty())
        list << entry(rules.actionIcon, rules.actionText, 0);
    if (rules.hasProfile)
        list << entry(QStringLiteral("profile_20"), S::profileButton(), 1);
    return list;
}

void LinkContactContentConnector::runEntry(int action)
{
    const std::optional<ContactState> c = contact();
    // The own card runs nothing, whatever entries it shows.
    if (!_actions || !c || itsMe())
        return;
    if (action == 1) {
        _actions->openProfile(*c);
        return;
    }
    // Every number other than 1 ends here. The choice is made from the contact as it is now, so it
    // can differ from what held when the card was drawn.
    switch (contactLinkAction(c, false)) {
    case ContactLinkAction::Invite:
        _actions->invite(_serverId);
        break;
    case ContactLinkAction::OpenChat:
        _actions->selectContact(*c);
        break;
    case ContactLinkAction::None:
        break;
    }
}

} // namespace vx
