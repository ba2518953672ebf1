#pragma once

#include "mappers/json_mapper.h"
#include "model/abstract_model.h"
#include "model/dto/comparable_contact_model.h"
#include "model/model_enums.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx {

struct ContactInfoResponse;

// One entry of the contact list as kept in the table "contacts": a person, a group, an
// invitation, a static, meta or temporary entry. Its options and info are JSON documents kept as
// text; the accessors below read and change single keys of them.
class ContactDO : public AbstractModel, public ComparableContactModel
{
public:
    ContactDO() = default;

    // Throws RowMappingException when "serverId" is missing or not text, or a column holds a
    // value of another type than its field. A missing colour is drawn at random.
    static ContactDO fromMap(const ColumnMap &map);
    // A person's data as the service sends it, with a random colour; the type, options and info
    // are left to the caller.
    static ContactDO fromResponse(const ContactInfoResponse &response);

    ColumnMap toMap() const override;
    QString getId() const override { return serverId; }

    // The decoded documents, each call decoding anew; an empty object when the text is none,
    // empty, not JSON or not an object.
    Json getOptions() const;
    Json getInfo() const;

    // One key's value, or `fallback` when the key is absent or null. A value of another type
    // than T throws JsonMappingException.
    template<typename T>
    std::optional<T> getOptionsOrDefault(const QString &key,
                                         std::optional<T> fallback = std::nullopt) const
    {
        return documentValue<T>(getOptions(), key, std::move(fallback));
    }
    template<typename T>
    std::optional<T> getInfoOrDefault(const QString &key,
                                      std::optional<T> fallback = std::nullopt) const
    {
        return documentValue<T>(getInfo(), key, std::move(fallback));
    }

    // Documents are stored as compact JSON text. A null value is stored as JSON null.
    void setOptions(const Json &options);
    void setInfo(const Json &info);
    void setOption(const QString &key, Json value);
    void setInfoItem(const QString &key, Json value);
    // Appends the items to the list under the key, each value kept once at its first place.
    void addArrayItemsToInfo(const QString &key, const QStringList &items);
    // Removes every occurrence of the items; the key then holds a list, possibly empty.
    void removeArrayItemsFromInfo(const QString &key, const QStringList &items);
    // Removes "customAlias" from the options.
    void removeOption();

    // The ContactType `type` names; none without one or for an unknown name.
    std::optional<ContactType> typeValue() const;
    bool isGroup() const;
    bool isTemporary() const;
    bool isPersonInvite() const;
    bool isGroupArchivedExtended() const;

    bool orderPinned() const override;
    qint64 orderActivityTime() const override { return lastActivityTime.value_or(0); }

    QString serverId;
    std::optional<QString> personalId;
    std::optional<QString> alias;
    // The name of a ContactType value; none until the builder of the row sets it.
    std::optional<QString> type;
    // The decimal text of the placeholder colour's 32-bit ARGB value.
    QString color;
    std::optional<QByteArray> avatar;
    std::optional<QString> options;
    std::optional<QString> info;
    std::optional<qint64> lastActivityTime;
    std::optional<qint64> lastVisitTime;

private:
    template<typename T>
    static std::optional<T> documentValue(const Json &document, const QString &key,
                                          std::optional<T> fallback)
    {
        const auto found = document.find(key.toStdString());
        if (found == document.end() || found->is_null()) {
            return fallback;
        }
        if constexpr (std::is_same_v<T, Json>) {
            return *found;
        } else {
            return json::read<T>(*found);
        }
    }
    bool typeIs(std::initializer_list<ContactType> types) const;
};

} // namespace vx
