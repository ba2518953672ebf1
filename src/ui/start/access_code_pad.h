#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace vx {

// The four-digit code pad. In check mode a full entry is checked 700 ms after its 4th digit; in
// set mode the code is typed twice and both entries must match. The pad never sees a stored
// code: it asks `check` and reports through its signals.
class AccessCodePad : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // A code-check connector: its check answers in check mode.
    Q_PROPERTY(QObject *checker READ checker WRITE setChecker NOTIFY changed)
    Q_PROPERTY(bool setMode READ setMode WRITE setSetMode NOTIFY changed)
    Q_PROPERTY(QString enterTitle MEMBER _enterTitle NOTIFY changed)
    Q_PROPERTY(QString setUpTitle MEMBER _setUpTitle NOTIFY changed)
    Q_PROPERTY(QString repeatTitle MEMBER _repeatTitle NOTIFY changed)
    Q_PROPERTY(QString prompt READ prompt NOTIFY changed)
    Q_PROPERTY(int length READ length NOTIFY changed)
    Q_PROPERTY(bool secondAttempt READ secondAttempt NOTIFY changed)
    // One turn per digit typed since the last reset (radians): the first entry's, then the
    // second's.
    Q_PROPERTY(QList<qreal> angles READ angles NOTIFY changed)
    Q_PROPERTY(bool processing READ processing NOTIFY changed)
    // The last full entry was right (or, in set mode, both entries matched).
    Q_PROPERTY(bool accepted READ accepted NOTIFY changed)
    // A full entry that is known to be right: accepted, or in set mode equal to the first one.
    Q_PROPERTY(bool success READ success NOTIFY changed)
public:
    using Check = std::function<QCoro::Task<bool>(QString code)>;

    explicit AccessCodePad(QObject *parent = nullptr);
    ~AccessCodePad() override;

    QObject *checker() const { return _checker; }
    void setChecker(QObject *checker);
    void setCheck(Check check) { _check = std::move(check); }
    bool setMode() const { return _setMode; }
    void setSetMode(bool setMode);

    QString prompt() const;
    int length() const { return static_cast<int>(_code.size()); }
    bool secondAttempt() const { return !_firstCode.isEmpty(); }
    QList<qreal> angles() const { return _angles; }
    bool processing() const { return _code.size() == 4 && (!_setMode || _firstCode.size() == 4); }
    bool accepted() const { return _accepted; }
    bool success() const
    {
        return processing() && (_accepted || (_setMode && _code == _firstCode));
    }

    // The side of a drop at the animation value `v` (0 to 1, over the 600 ms of a full entry): 16
    // empty, 28 filled; a right entry grows to 32 in its last quarter, any other swells towards
    // 38 and then shrinks to 8.
    Q_INVOKABLE static double dropSize(bool filled, bool processing, bool success, double v);

    Q_INVOKABLE void pressDigit(int digit);
    Q_INVOKABLE void backspace();
    // A key of the main keyboard or the numeric keypad; true when the pad took it.
    Q_INVOKABLE bool pressKey(int key);

Q_SIGNALS:
    void changed();
    // Check mode: the code was right.
    void succeeded();
    // Set mode: both entries matched.
    void codeSet(const QString &code);
    // A wrong code, or two entries that differ: the entries were cleared.
    void refused();

private:
    void runCheck();
    void compare();

    QObject *_checker = nullptr;
    Check _check;
    bool _setMode = false;
    QString _enterTitle;
    QString _setUpTitle;
    QString _repeatTitle;
    QString _code;
    QString _firstCode;
    QList<qreal> _angles;
    bool _checking = false;
    bool _accepted = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace vx
