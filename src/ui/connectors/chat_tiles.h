#pragma once

#include "redux/state/contact_list_state.h"
#include "redux/state/message_state.h"
#include "redux/state/state_map.h"
#include "redux/state/user_state.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace vx {

// What one row of the chats list shows, worked out from the contact once per change so that the
// list's delegates only bind to it.
struct ChatTile
{
    QString serverId;
    QString title;
    int type = -1;
    // META and STATIC rows: the fixed logo; others: the avatar of the contact.
    QString logo;
    QString avatarId;
    QStringList memberIds;
    // "OWNER", "MODERATOR", "MEMBER" for groups; empty for others.
    QString memberType;
    bool online = false;
    // The second line: typing replaces it; else the draft, else the last message.
    bool typing = false;
    QString typingText;
    // The coloured parts before the text: the author ("You: ", "Ann: "), the own-id label, the
    // accent mark (draft mark, media mark, invitation text).
    QString prefix;
    QString accent;
    QString text;
    // "circle_crossed_16", "arrow_right_exit_16", "speaker_crossed_16" or empty.
    QString stateIcon;
    bool pinned = false;
    QString time;
    // −2: invitation dot, −1: marked unread, 0: none, else the number.
    int counter = 0;
    bool muted = false;
    // The delivery mark of the own last message ("check_20", ...); empty for none.
    QString deliveryIcon;
    bool deliveryRead = false;
    bool selected = false;

    bool operator==(const ChatTile &) const = default;
};

// What a tile is made from besides its contact.
struct TileContext
{
    const ContactList *allContacts = nullptr;
    UserState user;
    const StateMap<DraftState> *drafts = nullptr;
    std::optional<QString> selectedId;
    QString language;
};

ChatTile chatTileOf(const ContactState &contact, const TileContext &context);

// The member role of the own user in a group as its avatar's corner mark.
QString memberTypeOf(const ContactState &group, const QString &ownServerId);
// The "members" info list of a contact.
QStringList membersOf(const ContactState &contact);
// A GROUP or GROUP_ARCHIVED that does not list the own user.
bool isLeftGroup(const ContactState &contact, const QString &ownServerId);

// An entry passes while the search is empty, its alias is empty, or its lower-cased alias holds
// the (lower-cased) search text.
bool passesSearch(const QString &alias, const QString &searchText);
QList<ContactRef> filterEntries(const ContactList &entries, const QString &searchText);

// The contacts page: the contacts with a separator entry before each new first letter (in upper
// case, a whole grapheme). A separator's alias is its letter; its id is "null".
struct SeparatedEntry
{
    std::optional<ContactRef> contact;
    QString letter;
    bool isSeparator() const { return !contact; }
};
struct SeparatorItem
{
    int position = 0;
    QString letter;
    bool operator==(const SeparatorItem &) const = default;
};
struct SeparatedContacts
{
    std::vector<SeparatedEntry> entries;
    QList<SeparatorItem> separators;
};
SeparatedContacts separateContacts(const ContactList &contacts);
// The position of the first contact under that letter item, or none for an index out of range.
std::optional<int> positionOfLetter(const SeparatedContacts &separated, int index);

// What a tap on a row does.
enum class TapEffect { OpenProfile, SelectChat, OpenChannels, Nothing };
TapEffect tapEffectOf(const ContactState &contact);

// One entry of a row's context menu.
enum class MenuCommand {
    Mark,
    Read,
    Pin,
    Unpin,
    Share,
    Profile,
    Accept,
    Clear,
    Remove,
    RemoveGroup,
    Leave,
    Reject,
};
struct MenuEntry
{
    MenuCommand command;
    QString icon;
    QString title;
    bool operator==(const MenuEntry &) const = default;
};
struct ContactMenu
{
    QList<MenuEntry> primary;
    std::optional<MenuEntry> secondary;
    bool isEmpty() const { return primary.isEmpty() && !secondary; }
};
ContactMenu contactMenuOf(const ContactState &contact, bool chatsPage, const QString &ownServerId);

// The question a Clear or Remove asks.
QString confirmationTextOf(const ContactState &contact, bool chatsPage, const QString &ownServerId);

// What a confirmed Clear or Remove does, each step with the entry alone.
enum class DismissStep { ClearChatHistory, Delete, LeaveGroup };
QList<DismissStep> dismissStepsOf(const ContactState &contact, bool chatsPage);

} // namespace vx
