/*
 * Collects digits in one buffer and, once it holds four, either schedules a delayed check or
 * comparison, or moves the entry aside as the first of two. The checking flag is raised before the
 * delay starts, so one full entry schedules one evaluation. A refusal clears the digits and lowers
 * the flag for a new try; a match leaves both in place. The one notification signal covers all
 * properties, so each state change must emit it.
 */
#include "ui/start/access_code_pad.h"

#include "ui/connectors/code_connectors.h"
#include "utils/clock.h"

#include <QRandomGenerator>

#include <numbers>

namespace vx {

namespace {

constexpr std::chrono::milliseconds kCheckDelay(700);
constexpr int kDigits = 4;

} // namespace

AccessCodePad::AccessCodePad(QObject *parent)
    : QObject(parent)
{
}

AccessCodePad::~AccessCodePad() = default;

void AccessCodePad::setChecker(QObject *checker)
{
    // Compares the pointer only, so a check installed through setCheck() stays when the same
    // checker is set again.
    if (_checker == checker)
        return;
    _checker = checker;
    if (auto *connector = qobject_cast<CodeCheckConnector *>(checker)) {
        // The connector is not owned and may be gone by the time a code is checked; that counts as
        // a wrong code.
        QPointer<CodeCheckConnector> target(connector);
        _check = [target](QString code) -> QCoro::Task<bool> {
            if (!target)
                co_return false;
            const bool right = co_await target->check(std::move(code));
            co_return right;
        };
    } else {
        // Without a check, runCheck() refuses each entry.
        _check = nullptr;
    }
    Q_EMIT changed();
}

void AccessCodePad::setSetMode(bool setMode)
{
    if (_setMode == setMode)
        return;
    _setMode = setMode;
    Q_EMIT changed();
}

QString AccessCodePad::prompt() const
{
    if (!_setMode)
        return _enterTitle;
    return secondAttempt() ? _repeatTitle : _setUpTitle;
}

void AccessCodePad::pressDigit(int digit)
{
    if (digit < 0 || digit > 9)
        return;
    if (_code.size() < kDigits) {
        _code.append(QChar(u'0' + digit));
        // The upper bound is exclusive: k is 1 to 4, so a drop turns by a quarter to a full turn.
        const int k = QRandomGenerator::global()->bounded(1, 5);
        _angles.append(-std::numbers::pi / 2 * k);
        Q_EMIT changed();
    }
    if (_code.size() != kDigits || _checking)
        return;
    _checking = true;
    if (!_setMode) {
        Clock::instance().singleShot(kCheckDelay, this, [this] { runCheck(); });
    } else if (!_firstCode.isEmpty()) {
        Clock::instance().singleShot(kCheckDelay, this, [this] { compare(); });
    } else {
        // The first entry is complete: the second one follows.
        _checking = false;
        // The angles stay, so the second entry's turns follow at indexes 4 to 7.
        _firstCode = std::exchange(_code, QString());
        Q_EMIT changed();
    }
}

void AccessCodePad::backspace()
{
    if (!_code.isEmpty()) {
        _code.chop(1);
        if (!_angles.isEmpty())
            _angles.removeLast();
    } else if (!_firstCode.isEmpty()) {
        // Backspace on an empty second entry reopens the first one: with 1234 stored, the pad
        // returns to the first attempt showing 123.
        _code = std::exchange(_firstCode, QString());
        _code.chop(1);
        if (!_angles.isEmpty())
            _angles.removeLast();
    } else {
        return;
    }
    Q_EMIT changed();
}

double AccessCodePad::dropSize(bool filled, bool processing, bool success, double v)
{
    if (!filled)
        return 16;
    if (!processing)
        return 28;
    if (success)
        return v <= 0.75 ? 28 : 28 + 16 * (v - 0.75);
    // Just below 0.85 the side is about 38.2; from 0.85 it falls from 32 to 8 at v = 1.
    return v < 0.85 ? 28 + 12 * v : 32 - 160 * (v - 0.85);
}

bool AccessCodePad::pressKey(int key)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        pressDigit(key - Qt::Key_0);
        return true;
    }
    if (key == Qt::Key_Backspace) {
        backspace();
        return true;
    }
    return false;
}

void AccessCodePad::runCheck()
{
    std::weak_ptr<bool> alive = _alive;
    // The check and the code are copied into the coroutine's frame, so a new checker or further
    // key presses cannot change them during the await.
    [](AccessCodePad *self, std::weak_ptr<bool> alive, Check check, QString code) -> QCoro::Task<> {
        bool right = false;
        // A digit deleted during the delay leaves a short code, which is refused without asking.
        if (check && code.size() == kDigits) {
            try {
                right = co_await check(code);
            } catch (const std::exception &) {
                right = false;
            }
        }
        // The pad may be destroyed during the await, so self must not be touched before this test.
        if (alive.expired())
            co_return;
        if (right) {
            // Stays checking: further digits are ignored once the code was right.
            self->_accepted = true;
            Q_EMIT self->changed();
            Q_EMIT self->succeeded();
            co_return;
        }
        self->_checking = false;
        self->_code.clear();
        self->_angles.clear();
        Q_EMIT self->changed();
        Q_EMIT self->refused();
    }(this, alive, _check, _code);
}

void AccessCodePad::compare()
{
    if (_code == _firstCode) {
        _accepted = true;
        Q_EMIT changed();
        Q_EMIT codeSet(_code);
        return;
    }
    _checking = false;
    _code.clear();
    _firstCode.clear();
    _angles.clear();
    Q_EMIT changed();
    Q_EMIT refused();
}

} // namespace vx
