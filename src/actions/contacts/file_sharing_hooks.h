#pragma once

#include "model/dto/file_data.h"
#include "redux/state/contact_state.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace vx {

// What sharing needs of the media helpers and the file messages, which are built elsewhere:
// bound by a small implementation over them.
class FileSharingHooks
{
public:
    virtual ~FileSharingHooks() = default;

    // The image's thumbnail in the "thumb" directory beside it.
    virtual QCoro::Task<> thumbnailImage(QString file) = 0;
    // The video's thumbnail, named `name`.
    virtual QCoro::Task<> thumbnailVideo(QString file, QString name) = 0;
    // SendFileMessageAction with the text, the receivers and the files, awaited.
    virtual QCoro::Task<> sendFiles(std::optional<QString> text, QList<ContactState> receivers,
                                    QList<FileData> files)
        = 0;
};

} // namespace vx
