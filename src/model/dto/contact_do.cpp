/*
 * Maps contacts to and from rows and edits the two JSON documents that a row keeps as text. Rows
 * pass through one shared column table, which carries the documents undecoded. Every edit of a key
 * decodes the whole text, changes the object and encodes it again, so the text fields remain the
 * only state and several edits cost several round trips. The type checks and the pinned flag are
 * likewise derived from stored text on each call.
 */
#include "model/dto/contact_do.h"

#include "model/contact_color.h"
#include "model/dto/contact_change.h"
#include "model/model_enums.h"
#include "model/row_mapper.h"
#include "model/wire/contacts.h"

namespace vx {

namespace {

QString randomColorText()
{
    return contactColorText(randomContactColor());
}

const auto &contactColumns()
{
    // The colour fallback is handed over as a function, not as a value: this table is built once,
    // so a colour drawn here would be shared by every row lacking one.
    static const auto table = row::table<ContactDO>(
        "ContactDO", row::column("serverId", &ContactDO::serverId),
        row::column("personalId", &ContactDO::personalId), row::column("alias", &ContactDO::alias),
        row::column("type", &ContactDO::type),
        row::column("color", &ContactDO::color).orElse(&randomColorText),
        row::column("avatar", &ContactDO::avatar), row::column("options", &ContactDO::options),
        row::column("info", &ContactDO::info),
        row::column("lastActivityTime", &ContactDO::lastActivityTime),
        row::column("lastVisitTime", &ContactDO::lastVisitTime));
    return table;
}

Json decodeDocument(const std::optional<QString> &text)
{
    return text ? json::objectOfText(*text) : Json::object();
}

QString encodeDocument(const Json &document)
{
    return json::text(document, JsonTextForm::Compact);
}

} // namespace

ContactDO ContactDO::fromMap(const ColumnMap &map)
{
    return contactColumns().read(map);
}

ContactDO ContactDO::fromResponse(const ContactInfoResponse &response)
{
    ContactDO contact;
    contact.serverId = response.serverId;
    contact.personalId = response.personalId;
    contact.alias = response.alias;
    contact.lastActivityTime = response.lastActivity;
    // Not derived from the id, so building the same person twice can give different colours.
    contact.color = randomColorText();
    return contact;
}

ColumnMap ContactDO::toMap() const
{
    return contactColumns().write(*this);
}

Json ContactDO::getOptions() const
{
    return decodeDocument(options);
}

Json ContactDO::getInfo() const
{
    return decodeDocument(info);
}

void ContactDO::setOptions(const Json &document)
{
    options = encodeDocument(document);
}

void ContactDO::setInfo(const Json &document)
{
    info = encodeDocument(document);
}

void ContactDO::setOption(const QString &key, Json value)
{
    // Starts from an empty object when the stored text is unusable, so that text is then replaced
    // by a document holding just this key.
    Json document = getOptions();
    document[key.toStdString()] = std::move(value);
    setOptions(document);
}

void ContactDO::setInfoItem(const QString &key, Json value)
{
    Json document = getInfo();
    document[key.toStdString()] = std::move(value);
    setInfo(document);
}

void ContactDO::addArrayItemsToInfo(const QString &key, const QStringList &items)
{
    Json document = getInfo();
    // Throws when the key holds something other than a list. That happens before setInfo, so the
    // stored text is unchanged.
    contact_lists::addItems(document, key.toStdString(), items);
    setInfo(document);
}

void ContactDO::removeArrayItemsFromInfo(const QString &key, const QStringList &items)
{
    Json document = getInfo();
    contact_lists::removeItems(document, key.toStdString(), items);
    setInfo(document);
}

void ContactDO::removeOption()
{
    Json document = getOptions();
    // An absent key is no error, but the document is still written back: options that were none
    // become "{}".
    document.erase("customAlias");
    setOptions(document);
}

std::optional<ContactType> ContactDO::typeValue() const
{
    // An unknown name gives none instead of an error, which makes all the checks below answer
    // false for such a row.
    return type ? enumFromName<ContactType>(QStringView(*type)) : std::nullopt;
}

bool ContactDO::typeIs(std::initializer_list<ContactType> types) const
{
    const std::optional<ContactType> value = typeValue();
    // The value is tested before it is dereferenced, so a contact without a type matches no list.
    return value && std::find(types.begin(), types.end(), *value) != types.end();
}

bool ContactDO::isGroup() const
{
    // Matches GROUP alone; an archived group is not a group by this check.
    return typeIs({ ContactType::GROUP });
}

bool ContactDO::isTemporary() const
{
    return typeIs({ ContactType::TEMPORARY });
}

bool ContactDO::isPersonInvite() const
{
    return typeIs({ ContactType::INVITE_SENT, ContactType::INVITE_RECEIVED });
}

bool ContactDO::isGroupArchivedExtended() const
{
    return typeIs({ ContactType::GROUP_ARCHIVED, ContactType::INVITE_GROUP_ARCHIVED });
}

bool ContactDO::orderPinned() const
{
    // The fallback covers an absent or null key; value_or only unwraps the optional. Each call
    // parses the options text, so one compareTo between two contacts parses two documents.
    return getOptionsOrDefault<bool>(QStringLiteral("isPined"), false).value_or(false);
}

} // namespace vx
