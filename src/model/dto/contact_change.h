#pragma once

#include "mappers/json_mapper.h"
#include "model/model_enums.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

namespace vx {

class ContactDO;

// A change of single fields of one contact: its type, alias and avatar, keys of its options and
// of its info, and entries of the id lists in its info. It is applied to the row as stored and to
// the state as held when it lands (ContactDAO::change, ChangeContactReducer), never to a copy read
// before, so what another action changed meanwhile in other fields, or in other entries of the same
// list, stays. The steps apply in the order given.
class ContactChange
{
public:
    ContactChange &setType(ContactType type);
    ContactChange &setAlias(QString alias);
    // None removes the picture.
    ContactChange &setAvatar(std::optional<QByteArray> avatar);
    // A null value is kept as JSON null.
    ContactChange &setOption(const char *key, Json value);
    ContactChange &removeOption(const char *key);
    ContactChange &setInfoItem(const char *key, Json value);
    // Appends each id once, after the entries already there.
    ContactChange &addToInfoList(const char *key, const QStringList &ids);
    // Removes every occurrence of the ids; the key then holds a list, possibly empty.
    ContactChange &removeFromInfoList(const char *key, const QStringList &ids);

    const std::optional<ContactType> &type() const { return _type; }
    const std::optional<QString> &alias() const { return _alias; }
    bool changesAvatar() const { return _changesAvatar; }
    const std::optional<QByteArray> &avatar() const { return _avatar; }
    bool changesOptions() const;
    bool changesInfo() const;

    // The documents as this change leaves them. A list step on a key that holds no list throws
    // JsonMappingException.
    Json appliedToOptions(Json options) const;
    Json appliedToInfo(Json info) const;
    // Type, alias, avatar, options and info of the row as this change leaves them.
    void applyTo(ContactDO &row) const;

private:
    enum class Kind { Set, Remove, AddItems, RemoveItems };
    struct Step
    {
        bool info;
        Kind kind;
        std::string key;
        Json value;
        QStringList ids;
    };
    ContactChange &add(Step step);
    Json applied(Json document, bool info) const;

    std::optional<ContactType> _type;
    std::optional<QString> _alias;
    bool _changesAvatar = false;
    std::optional<QByteArray> _avatar;
    QList<Step> _steps;
};

// The list operations of the info documents, shared by ContactDO and ContactChange.
namespace contact_lists {
// Appends the items to the list under the key, each value kept once at its first place.
void addItems(Json &document, const std::string &key, const QStringList &items);
// Removes every occurrence of the items; the key then holds a list, possibly empty.
void removeItems(Json &document, const std::string &key, const QStringList &items);
} // namespace contact_lists

} // namespace vx
