/*
 * Records edits to a contact and replays them later on whatever row or documents are current. The
 * setters only store values or append steps; nothing is changed until one of the apply methods
 * runs. Option and info steps share one queue and are told apart by a flag, so each document sees
 * its own steps in the order they were added. The list helpers also serve direct edits of a
 * contact's info.
 */
#include "model/dto/contact_change.h"

#include "model/dto/contact_do.h"

#include <algorithm>

namespace vx {

namespace {

// The list under the key, or a new one when the key is absent or null.
Json listUnder(const Json &document, const std::string &key)
{
    const auto found = document.find(key);
    if (found == document.end() || found->is_null()) {
        return Json::array();
    }
    if (!found->is_array()) {
        json::throwMappingError(
            QStringLiteral("info \"%1\" is not a list").arg(QString::fromStdString(key)));
    }
    // Returned as a copy, so the callers build a new list and store it only when complete; the
    // error above leaves the document untouched.
    return *found;
}

} // namespace

namespace contact_lists {

void addItems(Json &document, const std::string &key, const QStringList &items)
{
    Json list = listUnder(document, key);
    for (const QString &item : items) {
        list.push_back(item.toStdString());
    }
    // The whole list is filtered, not just the new items, so older duplicates vanish too: [a, b,
    // a] plus b and c becomes [a, b, c]. Each entry is searched for among those kept, so the cost
    // grows with the square of the length.
    Json unique = Json::array();
    for (const Json &entry : list) {
        if (std::find(unique.begin(), unique.end(), entry) == unique.end()) {
            unique.push_back(entry);
        }
    }
    document[key] = std::move(unique);
}

void removeItems(Json &document, const std::string &key, const QStringList &items)
{
    Json kept = Json::array();
    for (const Json &entry : listUnder(document, key)) {
        // The string check must come first, because get_ref throws on another JSON type. Entries
        // that are not strings therefore never match and are kept.
        const bool removed = entry.is_string()
            && items.contains(QString::fromStdString(entry.get_ref<const std::string &>()));
        if (!removed) {
            kept.push_back(entry);
        }
    }
    document[key] = std::move(kept);
}

} // namespace contact_lists

ContactChange &ContactChange::add(Step step)
{
    _steps.append(std::move(step));
    return *this;
}

ContactChange &ContactChange::setType(ContactType type)
{
    // Type and alias are single values rather than steps, so a repeated call replaces the earlier
    // one.
    _type = type;
    return *this;
}

ContactChange &ContactChange::setAlias(QString alias)
{
    _alias = std::move(alias);
    return *this;
}

ContactChange &ContactChange::setAvatar(std::optional<QByteArray> avatar)
{
    // The flag is needed because an empty optional already means removing the picture; without it,
    // that could not be told from leaving the picture alone.
    _changesAvatar = true;
    _avatar = std::move(avatar);
    return *this;
}

ContactChange &ContactChange::setOption(const char *key, Json value)
{
    // The first member selects the document: false for options, true for info.
    return add({ false, Kind::Set, key, std::move(value), {} });
}

ContactChange &ContactChange::removeOption(const char *key)
{
    return add({ false, Kind::Remove, key, {}, {} });
}

ContactChange &ContactChange::setInfoItem(const char *key, Json value)
{
    return add({ true, Kind::Set, key, std::move(value), {} });
}

ContactChange &ContactChange::addToInfoList(const char *key, const QStringList &ids)
{
    return add({ true, Kind::AddItems, key, {}, ids });
}

ContactChange &ContactChange::removeFromInfoList(const char *key, const QStringList &ids)
{
    return add({ true, Kind::RemoveItems, key, {}, ids });
}

bool ContactChange::changesOptions() const
{
    return std::any_of(_steps.begin(), _steps.end(), [](const Step &step) { return !step.info; });
}

bool ContactChange::changesInfo() const
{
    return std::any_of(_steps.begin(), _steps.end(), [](const Step &step) { return step.info; });
}

Json ContactChange::applied(Json document, bool info) const
{
    // A null or other non-object input counts as an empty document, since the keyed steps below
    // need an object.
    if (!document.is_object()) {
        document = Json::object();
    }
    for (const Step &step : _steps) {
        if (step.info != info) {
            continue;
        }
        switch (step.kind) {
        case Kind::Set:
            document[step.key] = step.value;
            break;
        case Kind::Remove:
            // Erasing an absent key does nothing, so the removal can be replayed.
            document.erase(step.key);
            break;
        case Kind::AddItems:
            contact_lists::addItems(document, step.key, step.ids);
            break;
        case Kind::RemoveItems:
            contact_lists::removeItems(document, step.key, step.ids);
            break;
        }
    }
    return document;
}

Json ContactChange::appliedToOptions(Json options) const
{
    return applied(std::move(options), false);
}

Json ContactChange::appliedToInfo(Json info) const
{
    return applied(std::move(info), true);
}

void ContactChange::applyTo(ContactDO &row) const
{
    if (_type) {
        row.type = enumText(*_type);
    }
    if (_alias) {
        row.alias = _alias;
    }
    if (_changesAvatar) {
        row.avatar = _avatar;
    }
    // Documents without steps are skipped, so their stored text stays exactly as it was. Decoding
    // and encoding it anyway would turn none, or text that is not a JSON object, into "{}".
    if (changesOptions()) {
        row.setOptions(appliedToOptions(row.getOptions()));
    }
    if (changesInfo()) {
        row.setInfo(appliedToInfo(row.getInfo()));
    }
}

} // namespace vx
