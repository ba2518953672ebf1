#pragma once

#include <QObject>

#include <optional>

namespace vx {

// The percent of an upload: sent × 100 / total, truncated and kept within 0 to 100; none while
// the total is unknown or 0.
std::optional<int> uploadPercent(qint64 sent, qint64 total);

// The progress of one upload in percent, for any number of listeners. Stays open until the
// upload has ended, whatever the percent says (a retry starts again from 0).
class UploadProgressStream : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void report(qint64 sent, qint64 total)
    {
        if (auto percent = uploadPercent(sent, total))
            Q_EMIT progress(*percent);
    }
    void close()
    {
        if (_closed)
            return;
        _closed = true;
        Q_EMIT closed();
    }
    bool isClosed() const { return _closed; }

Q_SIGNALS:
    void progress(int percent);
    void closed();

private:
    bool _closed = false;
};

} // namespace vx
