#pragma once

#include "actions/contacts/contact_list_hooks.h"
#include "actions/contacts/file_sharing_hooks.h"

namespace vx {

// The contact-list actions, dispatched through the store.
class DispatchingContactListHooks : public ContactListHooks
{
public:
    QCoro::Task<> confirmReadMessages() override;
    void selectContact(ContactState contact) override;
};

// The media helpers and SendFileMessageAction.
class DispatchingFileSharingHooks : public FileSharingHooks
{
public:
    QCoro::Task<> thumbnailImage(QString file) override;
    QCoro::Task<> thumbnailVideo(QString file, QString name) override;
    QCoro::Task<> sendFiles(std::optional<QString> text, QList<ContactState> receivers,
                            QList<FileData> files) override;
};

} // namespace vx
