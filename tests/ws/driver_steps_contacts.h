#pragma once

#include "mappers/json_mapper.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace vx {

class AppStore;

namespace driver {

// The steps of the realtime client driver that start without the peer as a contact: they make
// it one through an invitation.
//
// "invite": sends the peer an invitation, waits for its acceptance and its first text, then
// sends two texts, edits the first and deletes the second. "accept": waits for the peer's
// invitation, accepts it, answers its first text and waits until the edit and the deletion are
// seen. "invite-paced": sends --count texts one at a time, each once the one before was read,
// telling when each is sent. "invite-texts-reply": sends --count texts and a reply quoting the
// third, then waits until the peer read them. Each reports the contact's type and the peer's texts
// as stored.
bool isContactsStep(const QString &step);
QCoro::Task<Json> runContactsStep(QString step, QString self, QString peer, int count,
                                  std::shared_ptr<AppStore> store);

} // namespace driver
} // namespace vx
