/*
 * Turns a ContactState into what a contact or chat list needs: the tile with its texts and icons,
 * the letter groups, the effect of a tap, the context menu, and the question and steps for
 * removing an entry. chatTileOf builds the tile from the small helpers above it, taking the user,
 * drafts, language and known contacts from a TileContext. The menu, confirmation and dismiss
 * functions each look at the contact type and at whether the entry stands on the chats page, so a
 * change to one of them usually has to be matched in the others. Nothing is stored between calls.
 */
#include "ui/connectors/chat_tiles.h"

#include "app_context/localization_manager.h"
#include "format/date_utils.h"
#include "format/text_utils.h"
#include "format/view_colors.h"
#include "l10n/s.h"
#include "services/services.h"

#include <QFileInfo>

namespace vx {

namespace {

QString jsonText(const Json &value)
{
    // A missing or non-string value reads as empty text, which lets callers compare ids without
    // checking the JSON type first.
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

QStringList jsonTexts(const Json &value)
{
    QStringList texts;
    if (value.is_array())
        for (const Json &entry : value)
            if (entry.is_string())
                texts << QString::fromStdString(entry.get<std::string>());
    return texts;
}

bool optionOn(const ContactState &contact, const char *key)
{
    const Json value = contact.getOptionsOrDefault(key, false);
    return value.is_boolean() && value.get<bool>();
}

QString aliasOf(const TileContext &context, const QString &id)
{
    // Falls back to the alias of a temporary contact when there is no contact list or the id is
    // not in it, so a group member the user doesn't know still gets a label.
    if (context.allContacts) {
        const qsizetype at = indexOfContact(*context.allContacts, id);
        if (at >= 0)
            return (*context.allContacts)[at]->alias;
    }
    return ContactState::createTempContact(id).alias;
}

// "Ann: " before a group message of another member, "You: " before the own one.
QString authorPrefix(const ContactState &contact, const TileContext &context)
{
    if (!contact.lastMsg || !contact.lastMsg->sender)
        return {};
    const QString &sender = *contact.lastMsg->sender;
    if (sender == context.user.serverId)
        return S::yourMessageMark() + QLatin1Char(' ');
    // A group message whose sender is the group's own id gets no name. In a one-to-one chat the
    // other person's messages get no prefix either, as the title already names them.
    if (contact.isGroupExtended() && sender != contact.serverId)
        return aliasOf(context, sender) + QStringLiteral(": ");
    return {};
}

// Gives the accented part of the last-message line. The order matters: a call or an OWN_ID message
// is recognised before the contact type is looked at, so it wins over the invitation texts, and
// the general media mark comes last.
QString systemMediaMark(const ContactState &contact, const TileContext &context)
{
    const std::optional<LastMessageState> &last = contact.lastMsg;
    const std::optional<MessageType> resolved = last ? last->actualType() : std::nullopt;
    const bool typed = resolved.has_value();
    // TEXT is only a filler for an unresolved type; the checks on `actual` also test `typed`, so
    // the filler is not taken for a real text message.
    const MessageType actual = typed ? *resolved : MessageType::TEXT;
    if (typed && actual == MessageType::CALL) {
        // Only the exact value "AUDIO" gives the audio mark; a missing or different callType gives
        // the video one.
        const bool audio = jsonText(last->decodedMetadata().value("callType", Json())) == "AUDIO";
        return (audio ? S::mediaMessageMarkCall() : S::mediaMessageMarkVideoCall())
            + QLatin1Char(' ');
    }
    // The id itself becomes the accent: the personal id if the user has one, else the server id.
    // chatTileOf puts its label in the prefix.
    if (typed && actual == MessageType::OWN_ID)
        return context.user.personalId.value_or(context.user.serverId);
    if (contact.type == ContactType::INVITE_SENT)
        return S::outgoingInviteMessage();
    if (contact.type == ContactType::INVITE_RECEIVED)
        return S::incomingInviteMessage();
    // Without a last message that has an id there is no inviter to name, and the contact falls
    // through to the general media mark.
    if (contact.type == ContactType::INVITE_GROUP && last && last->id) {
        const QString inviter = jsonText(last->decodedMetadata().value("inviter", Json()));
        return S::groupChatInviteMessage(aliasOf(context, inviter));
    }
    if (!last || !typed)
        return {};
    // The service is optional: without it the tile simply has no media mark.
    const auto localization = optionalService<LocalizationManager>();
    return localization
        ? localization->getMediaMessageMark(enumText(actual), last->decodedMetadata())
        : QString();
}

QString lastMessageText(const ContactState &contact, const TileContext &context)
{
    const std::optional<LastMessageState> &last = contact.lastMsg;
    if (!last)
        return {};
    const std::optional<MessageType> actual = last->actualType();
    // The raw content of these types is kept out of the tile; systemMediaMark supplies what is
    // shown for them.
    if (actual == MessageType::CALL || actual == MessageType::STICKER
        || actual == MessageType::OWN_ID)
        return {};
    const Json localized = last->decodedMetadata().value("isLocalized", Json(false));
    QString text = retrieveText(last->content, localized.is_boolean() && localized.get<bool>(),
                                context.language);
    // The pair goes first, so "a\r\nb" becomes "a b"; replacing the single characters first would
    // leave two spaces.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text.trimmed();
}

QString iconName(const QString &asset)
{
    // Drops the folder and the last extension: "icons/read_16.svg" becomes "read_16".
    return QFileInfo(asset).completeBaseName();
}

} // namespace

QStringList membersOf(const ContactState &contact)
{
    return jsonTexts(contact.getInfoOrDefault("members", Json::array()));
}

QString memberTypeOf(const ContactState &group, const QString &ownServerId)
{
    // The admin entry is tested before the moderators, so someone in both is the OWNER. Membership
    // is not tested: a user who left also comes out as MEMBER, and chatTileOf clears that
    // afterwards.
    if (jsonText(group.getInfoOrDefault("admin")) == ownServerId)
        return QStringLiteral("OWNER");
    if (jsonTexts(group.getInfoOrDefault("moderators", Json::array())).contains(ownServerId))
        return QStringLiteral("MODERATOR");
    return QStringLiteral("MEMBER");
}

bool isLeftGroup(const ContactState &contact, const QString &ownServerId)
{
    // An empty member list counts as left here, whereas isChatMember in chat_menu.cpp takes an
    // empty list as membership. Group invitations don't count as left, since only the two group
    // types are tested.
    return (contact.type == ContactType::GROUP || contact.type == ContactType::GROUP_ARCHIVED)
        && !membersOf(contact).contains(ownServerId);
}

ChatTile chatTileOf(const ContactState &contact, const TileContext &context)
{
    ChatTile tile;
    tile.serverId = contact.serverId;
    tile.title = contact.alias;
    // -1 stands for a contact without a type.
    tile.type = contact.type ? int(*contact.type) : -1;
    tile.online = contact.onlineStatus == OnlineStatusType::ONLINE;
    // These contacts show a built-in logo, so they get no avatar id and no member data.
    if (contact.type == ContactType::META || contact.type == ContactType::STATIC) {
        tile.logo = contact.serverId == QLatin1String(ContactListState::kChannelMetaContact)
            ? QStringLiteral("channels_32")
            : QStringLiteral("bot_32");
    } else {
        tile.avatarId = jsonText(contact.getInfoOrDefault("avatarId"));
        if (contact.isGroupExtended()) {
            tile.memberIds = membersOf(contact);
            tile.memberType = memberTypeOf(contact, context.user.serverId);
        }
    }

    const DraftState *draft = context.drafts ? context.drafts->find(contact.serverId) : nullptr;
    const bool hasDraft = draft && draft->isNotEmpty();
    // Typing is recorded beside the draft or last message, not instead of it: the code below still
    // fills the rest of the tile.
    if (contact.extendedStatus.type == ExtendedStatusType::TYPING_PERSON
        || contact.extendedStatus.type == ExtendedStatusType::TYPING_GROUP) {
        tile.typing = true;
        // With a single partner the name would add nothing; other chats list the aliases of those
        // who type.
        if (contact.type == ContactType::PERSON || contact.type == ContactType::BLOCKED) {
            tile.typingText = S::typing();
        } else {
            QStringList aliases;
            for (const auto &member : contact.extendedStatus.typing)
                aliases << member->alias;
            tile.typingText = retrieveTypingString(aliases);
        }
    }
    // A draft takes the place of the last message: the prefix stays empty, and the time and
    // delivery icon are left out further down. Reading *draft->text relies on isNotEmpty() being
    // true only when a text is set.
    if (hasDraft) {
        tile.accent = S::draftMessageMark() + QLatin1Char(' ');
        tile.text = *draft->text;
        tile.text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    } else {
        tile.prefix = authorPrefix(contact, context);
        if (contact.lastMsg && contact.lastMsg->type == MessageType::OWN_ID)
            tile.prefix += S::yourVantreluxIdLabel() + QLatin1Char(' ');
        tile.accent = systemMediaMark(contact, context);
        // For a personal invitation the accent already holds the whole line, so the message's own
        // text is left out.
        if (contact.type != ContactType::INVITE_SENT
            && contact.type != ContactType::INVITE_RECEIVED)
            tile.text = lastMessageText(contact, context);
    }

    tile.muted = optionOn(contact, "isMuted");
    tile.pinned = optionOn(contact, "isPined");
    // There is room for one icon, and the first match wins: a muted group the user has left shows
    // the exit arrow, while `muted` stays true.
    if (contact.type == ContactType::BLOCKED)
        tile.stateIcon = QStringLiteral("circle_crossed_16");
    else if (isLeftGroup(contact, context.user.serverId))
        tile.stateIcon = QStringLiteral("arrow_right_exit_16");
    else if (tile.muted)
        tile.stateIcon = QStringLiteral("speaker_crossed_16");
    if (isLeftGroup(contact, context.user.serverId))
        tile.memberType.clear();
    if (contact.lastMsg && contact.lastMsg->createDate && !hasDraft)
        tile.time = messagesDateFormat(*contact.lastMsg->createDate, true);

    // -2 marks an incoming invitation in place of a count. As it is not 0, it also keeps the
    // delivery icon below from being set.
    tile.counter = contact.isIncomingInvite() ? -2 : contact.unreadCount;
    // The delivery state is of interest only for the user's own last message, with no unread
    // messages and no draft covering it.
    if (tile.counter == 0 && !hasDraft && contact.lastMsg && contact.lastMsg->sender
        && *contact.lastMsg->sender == context.user.serverId) {
        const DeliveryMark mark = retrieveDeliveryIcon(ViewTheme(), contact.lastMsg->status);
        tile.deliveryIcon = iconName(mark.asset);
        tile.deliveryRead = contact.lastMsg->status == MessageStatus::READ;
    }
    tile.selected = context.selectedId && *context.selectedId == contact.serverId;
    return tile;
}

bool passesSearch(const QString &alias, const QString &searchText)
{
    // An entry without an alias passes any search. Otherwise the match ignores case and may lie
    // anywhere: "ann" finds "Joanna".
    return alias.isEmpty() || searchText.isEmpty()
        || alias.toLower().contains(searchText.toLower());
}

QList<ContactRef> filterEntries(const ContactList &entries, const QString &searchText)
{
    QList<ContactRef> kept;
    for (const ContactRef &entry : entries)
        if (passesSearch(entry->alias, searchText))
            kept << entry;
    return kept;
}

// Puts a separator before each run of contacts with the same first letter. The contacts must come
// sorted by alias, because a letter is compared only with the one before it; unsorted input would
// repeat separators. Ann, Adam, Bob give the entries A, Ann, Adam, B, Bob, with separators at 0
// and 3.
SeparatedContacts separateContacts(const ContactList &contacts)
{
    SeparatedContacts result;
    // Starts unset rather than empty, so that a first contact without an alias, whose letter is
    // "", still opens a group.
    std::optional<QString> previous;
    for (const ContactRef &contact : contacts) {
        const QString letter
            = contact->alias.isEmpty() ? QString() : getFirstCharacter(contact->alias).toUpper();
        if (letter != previous) {
            // The size is read before the separator is added, which makes it the separator's own
            // position in `entries`.
            result.separators << SeparatorItem { int(result.entries.size()), letter };
            result.entries.push_back({ std::nullopt, letter });
            previous = letter;
        }
        result.entries.push_back({ contact, letter });
    }
    return result;
}

// `index` counts separators, not entries, and the result is the entry right after the separator,
// the first contact of that letter. With Ann, Adam, Bob, index 1 means B, whose separator stands
// at 3, so the answer is 4.
std::optional<int> positionOfLetter(const SeparatedContacts &separated, int index)
{
    if (index < 0 || index >= separated.separators.size() || index >= int(separated.entries.size()))
        return std::nullopt;
    const QString &letter = separated.separators[index].letter;
    for (int p = 0; p < int(separated.entries.size()); ++p)
        if (separated.entries[p].isSeparator() && separated.entries[p].letter == letter)
            return p + 1;
    return std::nullopt;
}

TapEffect tapEffectOf(const ContactState &contact)
{
    if (!contact.type)
        return TapEffect::Nothing;
    switch (*contact.type) {
    case ContactType::INVITE_SENT:
    case ContactType::INVITE_RECEIVED:
    case ContactType::INVITE_GROUP:
        return TapEffect::OpenProfile;
    // An archived group invitation opens as a chat, unlike the pending invitations above, which
    // lead to the profile.
    case ContactType::INVITE_GROUP_ARCHIVED:
    case ContactType::PERSON:
    case ContactType::BLOCKED:
    case ContactType::GROUP:
    case ContactType::GROUP_ARCHIVED:
    case ContactType::STATIC:
        return TapEffect::SelectChat;
    case ContactType::META:
        // Of the META contacts only the channels entry reacts to a tap.
        return contact.serverId == QLatin1String(ContactListState::kChannelMetaContact)
            ? TapEffect::OpenChannels
            : TapEffect::Nothing;
    case ContactType::TEMPORARY:
        return TapEffect::Nothing;
    }
    return TapEffect::Nothing;
}

namespace {

bool isOwner(const ContactState &contact, const QString &ownServerId)
{
    return jsonText(contact.getInfoOrDefault("admin")) == ownServerId;
}

bool isMember(const ContactState &contact, const QString &ownServerId)
{
    return membersOf(contact).contains(ownServerId);
}

bool typeIs(const ContactState &contact, std::initializer_list<ContactType> types)
{
    return contact.type && std::find(types.begin(), types.end(), *contact.type) != types.end();
}

} // namespace

// Fills `primary` with the everyday commands and `secondary` with the single one that clears,
// removes, leaves or rejects. The two are chosen by separate chains of conditions, so a new
// contact type has to be considered in both.
ContactMenu contactMenuOf(const ContactState &contact, bool chatsPage, const QString &ownServerId)
{
    using T = ContactType;
    ContactMenu menu;
    if (typeIs(contact, { T::PERSON, T::BLOCKED, T::GROUP, T::GROUP_ARCHIVED })) {
        if (chatsPage) {
            if (contact.unreadCount == 0)
                menu.primary << MenuEntry { MenuCommand::Mark,
                                            QStringLiteral("message_notification_20"),
                                            S::markButton() };
            else
                menu.primary << MenuEntry { MenuCommand::Read, QStringLiteral("message_20"),
                                            S::readButton() };
            if (optionOn(contact, "isPined"))
                menu.primary << MenuEntry { MenuCommand::Unpin, QStringLiteral("pin_crossed_20"),
                                            S::unpinButton() };
            else
                menu.primary << MenuEntry { MenuCommand::Pin, QStringLiteral("pin_20"),
                                            S::pinButton() };
        }
        // Sharing is offered for a person only outside the chats page, where the mark and pin
        // commands are absent.
        if (contact.type == T::PERSON && !chatsPage)
            menu.primary << MenuEntry { MenuCommand::Share, QStringLiteral("share_20"),
                                        S::share() };
        menu.primary << MenuEntry { MenuCommand::Profile, QStringLiteral("profile_20"),
                                    S::profileButton() };
    } else if (contact.isIncomingInvite()) {
        menu.primary << MenuEntry { MenuCommand::Accept, QStringLiteral("check_rounded_20"),
                                    S::acceptButton() };
    } else if (contact.type == T::INVITE_SENT) {
        menu.primary << MenuEntry { MenuCommand::Profile, QStringLiteral("profile_20"),
                                    S::profileButton() };
    }

    const bool group = contact.type == T::GROUP;
    // This comes before the group branch, so a group the user is not a member of gets the clear or
    // remove form and can't offer Leave.
    if (contact.isDeletable() || (group && !isMember(contact, ownServerId))) {
        // The same person gets a different command on each page: if deletable, a PERSON is cleared
        // on the chats page and removed elsewhere. Extended groups get Clear on both.
        const bool clearForm = (typeIs(contact, { T::PERSON, T::BLOCKED }) && chatsPage)
            || contact.isGroupExtended();
        menu.secondary = clearForm
            ? MenuEntry { MenuCommand::Clear, QStringLiteral("clear_history_20"), S::clearButton() }
            : MenuEntry { MenuCommand::Remove, QStringLiteral("trash_20"), S::removeButton() };
    } else if (group) {
        // Only a group that is not deletable and still lists the user gets here, so whoever is not
        // the owner is a member who can leave.
        menu.secondary = isOwner(contact, ownServerId)
            ? MenuEntry { MenuCommand::RemoveGroup, QStringLiteral("trash_20"), S::removeButton() }
            : MenuEntry { MenuCommand::Leave, QStringLiteral("arrow_right_exit_20"),
                          S::leaveButton() };
    } else if (contact.isIncomingInvite()) {
        menu.secondary
            = MenuEntry { MenuCommand::Reject, QStringLiteral("cross_20"), S::rejectButton() };
    }
    return menu;
}

QString confirmationTextOf(const ContactState &contact, bool chatsPage, const QString &ownServerId)
{
    // Groups are settled first, whatever the page. The owner is tested before the member, as an
    // owner who is also listed as a member must be asked about deleting the group, not leaving it.
    if (contact.isGroupExtended()) {
        if (isOwner(contact, ownServerId))
            return S::confirmDeleteGroup(contact.alias);
        if (isMember(contact, ownServerId))
            return S::confirmLeaveGroup(contact.alias);
        return S::confirmClearHistory();
    }
    if (contact.isSingleContactChat() && chatsPage)
        return S::confirmDeleteChat(contact.alias);
    if (contact.isInvite())
        return S::confirmDeleteOutgoingInvite(contact.alias);
    return S::confirmDeleteContact(contact.alias);
}

// Lists what has to be done to dismiss the entry; the conditions are independent, so steps can add
// up or the list can stay empty. A PERSON off the chats page gives Delete, while on the chats page
// that condition fails and the contact itself is kept. A GROUP gives LeaveGroup and a
// GROUP_ARCHIVED gives Delete on either page.
QList<DismissStep> dismissStepsOf(const ContactState &contact, bool chatsPage)
{
    QList<DismissStep> steps;
    if (contact.isSingleContactChat() && chatsPage)
        steps << DismissStep::ClearChatHistory;
    if ((contact.type == ContactType::PERSON && !chatsPage) || contact.isInvite()
        || contact.type == ContactType::GROUP_ARCHIVED)
        steps << DismissStep::Delete;
    if (contact.type == ContactType::GROUP)
        steps << DismissStep::LeaveGroup;
    return steps;
}

} // namespace vx
