#pragma once

#include <QObject>

#include <memory>

namespace vx {

// Cancels the requests it was given to; shared by the one who cancels and the transfer.
class CancelToken : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    static std::shared_ptr<CancelToken> create() { return std::make_shared<CancelToken>(); }

    bool isCancelled() const { return _cancelled; }
    // Idempotent.
    void cancel()
    {
        if (_cancelled)
            return;
        _cancelled = true;
        Q_EMIT cancelled();
    }

Q_SIGNALS:
    void cancelled();

private:
    bool _cancelled = false;
};

} // namespace vx
