#pragma once

#include "db/crud_repository.h"
#include "model/dto/contact_change.h"
#include "model/dto/contact_do.h"
#include "model/dto/status_do.h"

#include <QHash>

#include <optional>
#include <vector>

namespace vx {

// The table "contacts" of the main database. Writing a contact whose avatar is none (a row read
// by getList, which skips the avatar) keeps the stored avatar; a stored avatar is removed with
// updateFields(id, {"avatar": null}) or a change that sets no avatar.
class ContactDAO : public BaseDAO<ContactDO>
{
public:
    explicit ContactDAO(std::shared_ptr<DBProvider> provider = registeredDbProvider());

    // The contact whose server id or personal id is `id`.
    QCoro::Task<std::optional<ContactDO>> findById(QString id) const;
    // Stamps the contact's lastActivityTime with now, then inserts or replaces the row.
    QCoro::Task<qint64> insert(ContactDO &contact) const;
    // Stamps lastActivityTime first unless `withActivity` is false.
    QCoro::Task<qint64> update(ContactDO &contact, bool withActivity = true) const;
    QCoro::Task<> updateActivityById(QString id) const;
    // Applies the change to the stored row in one job of the database worker, so the fields it
    // does not name keep what is stored then, whatever was written since the caller last read
    // the row; stamps lastActivityTime with now when `withActivity`. The row as changed, or none
    // when there is none (or the change does not fit it: logged).
    QCoro::Task<std::optional<ContactDO>> change(QString id, ContactChange change,
                                                 bool withActivity = false) const;
    // Every contact without its avatar.
    QCoro::Task<std::vector<ContactDO>> getList(QString orderBy = {}) const;
    // Contact id -> avatar bytes, for the listed contacts that have one.
    QCoro::Task<QHash<QString, QByteArray>> getAvatars(QStringList ids) const;
    QCoro::Task<> updateLastVisit(QHash<QString, StatusDO> statuses) const;

    // The list operations keep stored avatars the same way.
    QCoro::Task<> insertList(const std::vector<ContactDO> &contacts, bool withReplace = true) const;
    QCoro::Task<> updateList(const std::vector<ContactDO> &contacts) const;

    // The statement that writes a contact (exposed for the batch operations).
    static SqlStatement insertStatement(const ContactDO &contact, bool withReplace);
    static ColumnMap updateColumns(const ContactDO &contact);
};

} // namespace vx
