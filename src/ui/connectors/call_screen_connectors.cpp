/*
 * Turns the call manager's live state into what the call screen draws, and passes the user's
 * actions back to the manager. A listener set in the connector's constructor answers a state
 * change by refreshing the timer's base and the voice-level listeners, then emits callChanged; QML
 * reads the properties again and the getters work them out from the state of that moment.
 * Selecting a tile fires the same signal, because tiles carry the selected member's buttons. Call
 * actions set nothing on the screen themselves: their result shows once the manager's state
 * changes. Without a manager the getters give neutral values.
 */
#include "ui/connectors/call_screen_connectors.h"

#include "actions/messages/history_actions.h"
#include "l10n/text_lookup.h"
#include "router/navigator.h"
#include "utils/clock.h"

#include <QVideoSink>

namespace vx {

QString CallDialogTitle::retrieveTopText(CallState state, CallType type)
{
    using l10n::Key;
    const bool video = type == CallType::VIDEO;
    switch (state) {
    case CallState::CONNECTING:
        return l10n::text(Key::callConnecting);
    case CallState::DIAL:
        return l10n::text(video ? Key::outgoingVideoCall : Key::outgoingCall);
    case CallState::INCOMING_CALL:
        return l10n::text(video ? Key::incomingVideoCall : Key::incomingCall);
    // Empty because the running timer takes this line's place; showsTimer() is true for this same
    // state.
    case CallState::CALL_IN_PROGRESS:
        return {};
    case CallState::DISCONNECTED:
        return l10n::text(Key::callReconnecting);
    default:
        return l10n::text(Key::encrypted);
    }
}

QString CallDialogTitle::retrieveStatusText(CallState state, int otherMembers)
{
    switch (state) {
    case CallState::CONNECTING:
    case CallState::CALL_IN_PROGRESS:
    case CallState::DISCONNECTED:
        return membersCountText(otherMembers);
    case CallState::DIAL:
        return l10n::text(l10n::Key::encrypted);
    case CallState::INCOMING_CALL:
        return l10n::text(l10n::Key::incomingCall);
    default:
        return {};
    }
}

QString CallDialogTitle::membersCountText(int otherMembers)
{
    // The count leaves the user out, so one other member is a plain two-person call and gets no
    // count; two others give 3.
    if (otherMembers < 2)
        return {};
    // The user counts.
    const int n = otherMembers + 1;
    return QStringLiteral("%1 %2").arg(n).arg(l10n::text(callMembersWord(n)));
}

CallSelection::CallSelection(std::function<void()> changed)
    : _changed(std::move(changed))
{
}

// Defined here because the header only forward-declares Timer, and unique_ptr needs the complete
// type to delete it.
CallSelection::~CallSelection() = default;

void CallSelection::onSelectMember(const QString &member, bool inGrid, bool toggle)
{
    // A second tap on the selected member closes its buttons. Hovering passes toggle as false, so
    // it can't close them.
    if (toggle && _selected == member) {
        // The running timer is left alone: it only clears what is already clear.
        _selected.reset();
        _inGrid = inGrid;
        _changed();
        return;
    }
    _selected = member;
    _inGrid = inGrid;
    _changed();
    if (!_timer) {
        _timer = Clock::instance().createTimer(true);
        // The timer belongs to this object and dies with it, so capturing this needs no context
        // object.
        QObject::connect(_timer.get(), &Timer::timeout, [this] {
            _selected.reset();
            _inGrid = true;
            _changed();
        });
    }
    // Each selection starts the period afresh: one made at 0 s and renewed at 1.5 s clears at 3.5
    // s.
    _timer->stop();
    _timer->start(kClearAfter);
}

void CallSelection::hover(const QString &member, bool inGrid)
{
    // A new member is selected at once, without the throttle. An empty selection differs from any
    // id, so the first hover comes this way too.
    if (_selected != member) {
        onSelectMember(member, inGrid, false);
        return;
    }
    Throttler &throttle = inGrid ? _gridThrottle : _listThrottle;
    throttle.runAndWait([this, member, inGrid] { onSelectMember(member, inGrid, false); });
}

// Enums go out as plain integers for QML. The voice level is left out because it changes far more
// often than the tile and has its own signal.
QVariantMap CallMemberTile::toMap() const
{
    QVariantList buttonList;
    for (const MemberButtonEntity &b : buttons)
        buttonList << QVariantMap { { QStringLiteral("kind"), int(b.kind) },
                                    { QStringLiteral("icon"), b.icon },
                                    { QStringLiteral("text"), b.text } };
    return { { QStringLiteral("id"), id },
             { QStringLiteral("alias"), alias },
             { QStringLiteral("initials"), initials },
             { QStringLiteral("color"), color },
             { QStringLiteral("status"), int(status) },
             { QStringLiteral("statusText"), statusText },
             { QStringLiteral("statusIcon"), statusIcon },
             { QStringLiteral("isMe"), isMe },
             { QStringLiteral("isPinned"), isPinned },
             { QStringLiteral("hasVideo"), hasVideo },
             { QStringLiteral("mirror"), mirror },
             { QStringLiteral("buttons"), buttonList } };
}

// A member still being dialled gets no text here; the icon alone shows that.
QString memberStatusText(const CallMemberState &member)
{
    if (member.status == CallMemberStatus::DISCONNECTED)
        return l10n::text(l10n::Key::callConnecting);
    if (member.status == CallMemberStatus::BUSY)
        return l10n::text(l10n::Key::abonentBusy);
    return {};
}

// The order decides when several rules fit: a caller who is muted here shows "calling", and a busy
// member who is muted here shows "muted".
QString memberStatusIcon(const CallMemberState &member)
{
    if (member.status == CallMemberStatus::DIAL || member.status == CallMemberStatus::DISCONNECTED)
        return QStringLiteral("dial");
    if (member.isCaller)
        return QStringLiteral("calling");
    if (member.isMutedLocally)
        return QStringLiteral("muted");
    if (member.status == CallMemberStatus::BUSY)
        return QStringLiteral("busy");
    if (member.isMe)
        return {};
    return QStringLiteral("level");
}

namespace {

QString initialsOf(const QString &alias)
{
    QString out;
    // Skipping empty parts keeps front() off an empty word when the alias has double or outer
    // spaces. "north sea office" gives "NS", one word gives one letter, and an empty alias gives
    // none.
    for (const QString &word : alias.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        out += word.front().toUpper();
        if (out.size() == 2)
            break;
    }
    return out;
}

} // namespace

CallMemberTile makeCallMemberTile(const CallManagerState &state, const ContactState &contact,
                                  const CallMemberState &member, bool hasVideo)
{
    CallMemberTile tile;
    tile.id = contact.serverId;
    tile.alias = contact.alias;
    tile.initials = initialsOf(contact.alias);
    // fromRgb ignores the alpha byte, so the colour is opaque whatever the contact's value holds.
    tile.color = QColor::fromRgb(contact.color.value_or(0xFF5B8EDC));
    tile.status = member.status;
    tile.statusText = memberStatusText(member);
    tile.statusIcon = memberStatusIcon(member);
    tile.isMe = member.isMe;
    tile.isPinned = member.isPinned;
    tile.hasVideo = hasVideo;
    // Only the user's own front camera is mirrored, as in a looking glass; a shared screen would
    // have its text reversed.
    tile.mirror = member.isMe && state.cameraType == CameraType::FRONTAL && !state.isScreenSharing;
    return tile;
}

CallDialogConnector::CallDialogConnector(AppStore *store, std::shared_ptr<CallManager> calls,
                                         Navigator *navigator, QObject *parent)
    : Connector(store, parent)
    , _calls(std::move(calls))
    , _navigator(navigator)
    , _selection([this] { Q_EMIT callChanged(); })
{
    connectToStore();
    if (_calls)
        _listener = _calls->state().addListener([this] { callStateChanged(); });
    // Run once by hand, so that the timer and the level listeners are set up for a call already
    // under way.
    callStateChanged();
}

CallDialogConnector::~CallDialogConnector()
{
    // The level callbacks capture this, and the shared streams may outlive the connector, so each
    // one is cancelled. Iterating a QHash yields its values, hence a stream and its listener
    // number, not a member id.
    for (const auto &[stream, id] : std::as_const(_levelStreams))
        stream->cancel(id);
    if (_calls && _listener >= 0)
        _calls->state().removeListener(_listener);
}

void CallDialogConnector::callStateChanged()
{
    const bool timer = showsTimer();
    // The timer starts from the call's duration when it is first shown and runs on by itself.
    if (timer && !_timerShown && _calls)
        _durationMs = _calls->callDuration().count();
    _timerShown = timer;
    followLevels();
    Q_EMIT callChanged();
}

// Brings the level listeners into line with the present members: first drops those who left, then
// adds new members and replaces changed streams. It runs on every state change, so repeating it
// with nothing changed must add no listener.
void CallDialogConnector::followLevels()
{
    if (!_calls)
        return;
    QSet<QString> ids;
    for (const auto &[contact, member] : _calls->state().value().fullMembers())
        ids.insert(contact.serverId);
    for (auto it = _levelStreams.begin(); it != _levelStreams.end();) {
        if (!ids.contains(it.key())) {
            // Cancel comes before erase, since the entry holds the stream and the listener number
            // needed for it.
            it->first->cancel(it->second);
            _levels.remove(it.key());
            it = _levelStreams.erase(it);
        } else {
            ++it;
        }
    }
    for (const QString &id : ids) {
        AudioLevelStreamPtr stream = _calls->audioLevelStream(id);
        auto known = _levelStreams.find(id);
        // The same stream is already listened to; listening again would report each level twice.
        if (known != _levelStreams.end() && known->first == stream)
            continue;
        if (known != _levelStreams.end()) {
            known->first->cancel(known->second);
            _levelStreams.erase(known);
        }
        // No entry is stored for a missing stream, so the next state change asks for it again.
        if (!stream)
            continue;
        const int listener = stream->listen([this, id](double level) {
            _levels.insert(id, level);
            Q_EMIT levelsChanged();
        });
        _levelStreams.insert(id, { stream, listener });
    }
}

QString CallDialogConnector::topText() const
{
    // FREE has no case of its own in retrieveTopText, so this gives the default "encrypted" text.
    if (!_calls)
        return CallDialogTitle::retrieveTopText(CallState::FREE, CallType::AUDIO);
    return CallDialogTitle::retrieveTopText(_calls->state().callState(), _calls->callType());
}

bool CallDialogConnector::showsTimer() const
{
    return _calls && CallDialogTitle::showsTimer(_calls->state().callState());
}

QString CallDialogConnector::statusText() const
{
    if (!_calls)
        return {};
    const CallManagerState &state = _calls->state().value();
    return CallDialogTitle::retrieveStatusText(state.callState, int(state.members.size()));
}

bool CallDialogConnector::callbackOffered() const
{
    if (!_calls)
        return false;
    const CallManagerState &state = _calls->state().value();
    // requestCallback() relies on this check for members[0] to exist.
    return state.members.size() == 1 && state.callState == CallState::BUSY;
}

int CallDialogConnector::membersCount() const
{
    return _calls ? int(_calls->state().value().fullMembers().size()) : 0;
}

double CallDialogConnector::nameFontScale() const
{
    if (!store())
        return 1;
    // The text size setting is taken relative to 16: a size of 20 gives 1.25, and an unset one
    // gives 1.
    return store()
               ->state()
               .settings.getValue<double>(QStringLiteral("messageTextSize"))
               .value_or(16)
        / 16;
}

QVariantMap CallDialogConnector::bar() const
{
    // An empty state stands in for a missing manager, so QML finds the same keys in either case.
    const CallButtonsBar b
        = CallButtonsBar::of(_calls ? _calls->state().value() : CallManagerState {});
    const auto control = [](const CallBarControl &c) {
        return QVariantMap { { QStringLiteral("icon"), c.icon },
                             { QStringLiteral("hasBackground"), c.hasBackground },
                             { QStringLiteral("tooltip"), c.tooltip },
                             { QStringLiteral("enabled"), c.enabled } };
    };
    return { { QStringLiteral("acceptAvailable"), b.isAcceptAvailable },
             { QStringLiteral("width"), b.width },
             { QStringLiteral("addMember"), control(b.addMember) },
             { QStringLiteral("screenSharing"), control(b.screenSharing) },
             { QStringLiteral("camera"), control(b.camera) },
             { QStringLiteral("microphone"), control(b.microphone) } };
}

QList<CallMemberTile> CallDialogConnector::memberTiles(bool grid) const
{
    QList<CallMemberTile> out;
    if (!_calls)
        return out;
    const CallManagerState &state = _calls->state().value();
    const CallMembers all = state.fullMembers();
    // Up to six members all go in the grid. With eight, the grid takes indexes 0 to 5 and the list
    // 6 and 7.
    const bool split = all.size() > std::size_t(kGridLimit);
    const std::size_t from = grid ? 0 : std::size_t(kGridLimit);
    const std::size_t to = grid ? (split ? std::size_t(kGridLimit) : all.size()) : all.size();
    if (!grid && !split)
        return out;
    const QHash<QString, RendererPtr> renderers = _calls->renderers();
    // With both areas on screen, a selection shows only in the one it was made in. Once the list
    // is gone the grid shows it wherever it was made, so it isn't lost when the call shrinks to
    // six.
    const std::optional<QString> selected
        = split ? _selection.selectedIn(grid) : _selection.selected();
    for (std::size_t i = from; i < to; ++i) {
        const auto &[contact, member] = all[i];
        CallMemberTile tile = makeCallMemberTile(state, contact, *member,
                                                 renderers.value(contact.serverId) != nullptr);
        // Buttons are built for the selected tile alone; an empty selection equals no id.
        if (selected == contact.serverId)
            tile.buttons = buildButtonEntities(*member, _calls->state().isAdmin(), !grid);
        out << tile;
    }
    return out;
}

QVariantList CallDialogConnector::tiles(bool grid) const
{
    QVariantList out;
    for (const CallMemberTile &tile : memberTiles(grid))
        out << tile.toMap();
    return out;
}

std::optional<std::pair<ContactState, CallMemberRef>>
CallDialogConnector::memberById(const QString &id) const
{
    if (!_calls)
        return std::nullopt;
    const CallMembers all = _calls->state().value().fullMembers();
    const std::ptrdiff_t i = all.indexOf(id);
    // QML may still pass the id of a member who has just left, so callers must handle an empty
    // result.
    if (i < 0)
        return std::nullopt;
    return all[std::size_t(i)];
}

void CallDialogConnector::requestCallback()
{
    // The offer is checked again, because the state may have changed since the button was drawn.
    if (!_calls || !store() || !callbackOffered())
        return;
    store()->dispatch(
        SendCallbackRequestAction { .contact = _calls->state().value().members[0].first });
}

void CallDialogConnector::expandMember(const QString &id, bool fromGrid)
{
    if (!_navigator || !memberById(id))
        return;
    _navigator->pushNamed(QStringLiteral("/callMemberViewExpanded"),
                          CallMemberViewParams { id, fromGrid });
}

void CallDialogConnector::memberAction(const QString &id, int button, bool fromGrid)
{
    const auto member = memberById(id);
    if (!member || !_calls)
        return;
    // Refers to the local copy in member, so it stays valid while the calls below change the
    // manager's member list.
    const ContactState &contact = member->first;
    switch (MemberButton(button)) {
    case MemberButton::maximize:
        expandMember(id, fromGrid);
        break;
    case MemberButton::pin:
        _calls->state().togglePinMember(contact);
        break;
    case MemberButton::localMute:
        _calls->toggleMemberAudio(contact);
        break;
    case MemberButton::kick:
        // Admin rights are checked at the moment of the click, whatever buttons the tile was drawn
        // with.
        if (_calls->state().isAdmin())
            _calls->kickMembersFromCall({ contact });
        break;
    case MemberButton::callBack:
        _calls->addMembersToCall({ contact });
        break;
    case MemberButton::remove:
        _calls->state().removeMembers({ contact });
        break;
    // Nothing to do on this screen; the expanded view has its own minimize().
    case MemberButton::minimize:
        break;
    }
}

void CallDialogConnector::hangup()
{
    if (_calls)
        _calls->hangup();
}

void CallDialogConnector::acceptCall()
{
    // Uses the same rule that shows the accept button, so a late click can't accept a call that is
    // no longer on offer.
    if (_calls && CallButtonsBar::of(_calls->state().value()).isAcceptAvailable)
        _calls->acceptCall();
}

void CallDialogConnector::toggleCamera()
{
    if (_calls)
        _calls->toggleCamera();
}

void CallDialogConnector::toggleMicrophone()
{
    if (_calls)
        _calls->toggleMicrophoneMute();
}

void CallDialogConnector::toggleScreenSharing()
{
    if (_calls)
        _calls->toggleScreenSharing();
}

// calls must not be null. The callbacks hold a shared pointer to the manager rather than this
// connector, so they still work if the call screen closes before the selector does.
SelectMembersParams CallDialogConnector::membersToAdd(std::shared_ptr<CallManager> calls)
{
    const CallManagerState &state = calls->state().value();
    SelectMembersParams params;
    params.presentIds = state.members.ids();
    params.maxCount = CallButtonsBar::of(state).maxNewMembers;
    params.onSelected = [calls](QList<ContactState> chosen) {
        calls->addMembersToCall(std::move(chosen));
    };
    params.copyGuestLink = [calls](std::function<void()> copied) {
        calls->getGuestLink(std::move(copied));
    };
    return params;
}

void CallDialogConnector::addMember()
{
    if (!_calls || !CallButtonsBar::of(_calls->state().value()).addMember.enabled)
        return;
    SelectMembersParams params = membersToAdd(_calls);
    // An opener set through setMembersOpener replaces the default dialog.
    if (_openMembers) {
        _openMembers(std::move(params));
        return;
    }
    ContactSelectorConnector::Params selector;
    selector.kind = ContactSelectorConnector::Kind::Members;
    selector.members = std::move(params);
    openContactSelector(store(), std::move(selector));
}

void CallDialogConnector::attachVideo(const QString &id, QVideoSink *sink)
{
    if (!_calls)
        return;
    // Without a renderer the sink isn't remembered, so the view has to call again once the member
    // has video.
    if (const RendererPtr renderer = _calls->renderers().value(id))
        renderer->setVideoSink(sink);
}

void CallDialogConnector::back()
{
    if (_navigator)
        _navigator->pop();
}

} // namespace vx
