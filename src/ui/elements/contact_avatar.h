#pragma once

#include "model/app_enums.h"
#include "model/model_enums.h"
#include "redux/state/contact_state.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vx {

class AppContextHolder;

// What an avatar of a contact is drawn from.
struct ContactAvatarInputs
{
    ContactState contact;
    // The members of a group, for its composite.
    QList<ContactState> members;
    std::optional<MemberType> memberType;
    std::optional<OnlineStatusType> onlineStatus;
    double size = 40;
    bool hideStatus = false;
    std::optional<QString> avatarId;
};

// The avatar of one contact of the list: its cached picture "<avatar id>.jpg" in the avatars
// directory, asked for (`request`) when the file is missing. Until the answer the previous
// picture stays; an answer without the contact's id leaves the initials. An avatar id that is no
// safe file name shows the initials and asks for nothing. At 50 or less the picture is drawn from
// its thumbnail.
class ContactAvatarState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Avatars of contacts are made by their connector")
    Q_PROPERTY(double size READ size NOTIFY changed)
    Q_PROPERTY(QString imagePath READ imagePath NOTIFY changed)
    Q_PROPERTY(QString thumbnailPath READ thumbnailPath NOTIFY changed)
    Q_PROPERTY(QByteArray imageBytes READ imageBytes NOTIFY changed)
    Q_PROPERTY(QString initials READ initials NOTIFY changed)
    Q_PROPERTY(QColor color READ color NOTIFY changed)
    // Per member of a composite: `color`, `initials`, `filePath`, `bytes`, `picture` (whether a
    // picture is drawn rather than the initials).
    Q_PROPERTY(QVariantList members READ members NOTIFY changed)
    Q_PROPERTY(int memberCount READ memberCount NOTIFY changed)
    Q_PROPERTY(QString memberType READ memberType NOTIFY changed)
    Q_PROPERTY(bool online READ online NOTIFY changed)
    Q_PROPERTY(bool hideStatus READ hideStatus NOTIFY changed)
    Q_PROPERTY(Stage stage READ stage NOTIFY changed)
public:
    // None: no picture (no avatar id, a refused one, or none written); Waiting: the file was asked
    // for; Set: the file is there.
    enum class Stage { None, Waiting, Set };
    Q_ENUM(Stage)
    using Completion = std::function<void(QStringList writtenIds)>;
    using Request = std::function<void(Completion)>;

    ContactAvatarState(std::shared_ptr<AppContextHolder> context, ContactAvatarInputs inputs,
                       Request request, QObject *parent = nullptr);

    // New inputs from the screen: the picture is looked for again.
    void update(ContactAvatarInputs inputs);

    double size() const { return _inputs.size; }
    QString imagePath() const { return _imagePath.value_or(QString()); }
    QString thumbnailPath() const { return _thumbnailPath; }
    QByteArray imageBytes() const { return _inputs.contact.avatar.value_or(QByteArray()); }
    QString initials() const;
    QColor color() const;
    QVariantList members() const;
    int memberCount() const { return int(_inputs.members.size()); }
    QString memberType() const;
    bool online() const { return _inputs.onlineStatus == OnlineStatusType::ONLINE; }
    bool hideStatus() const { return _inputs.hideStatus; }
    Stage stage() const { return _stage; }
    const ContactAvatarInputs &inputs() const { return _inputs; }

Q_SIGNALS:
    void changed();

private:
    void updateImagePath();
    void updateThumbnail();
    std::optional<QString> pathOf(const QString &avatarId) const;

    std::shared_ptr<AppContextHolder> _context;
    ContactAvatarInputs _inputs;
    Request _request;
    std::optional<QString> _imagePath;
    QString _thumbnailPath;
    Stage _stage = Stage::None;
    quint64 _generation = 0;
};

} // namespace vx
