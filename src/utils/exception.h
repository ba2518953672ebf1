#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <string>

namespace vx {

// Base of the project's exceptions: keeps a message and the stack at the point of construction.
class Exception : public std::exception
{
public:
    explicit Exception(QString message);
    ~Exception() override = default;

    const char *what() const noexcept override { return _what.c_str(); }
    const QString &message() const { return _message; }
    // Frames of the stack captured when the exception was made, innermost first.
    const QStringList &stackFrames() const { return _frames; }
    // The exception's text form, e.g. "LocatorException: no home".
    virtual QString toString() const;
    virtual QString typeName() const { return QStringLiteral("Exception"); }

protected:
    // For an exception that stands for an expected state and is logged without its trace: no
    // stack is captured (naming the frames costs milliseconds).
    struct WithoutTrace
    {
    };
    Exception(QString message, WithoutTrace);

private:
    QString _message;
    QStringList _frames;
    std::string _what;
};

// Frames of the current stack, innermost first, skipping `skip` frames of the caller's own.
QStringList captureStackFrames(int skip = 0, int maxFrames = 32);

// Declares an exception class whose text form is "<Name>: <message>".
#define VX_DECLARE_EXCEPTION(Name, Base)                                                           \
    class Name : public Base                                                                       \
    {                                                                                              \
    public:                                                                                        \
        using Base::Base;                                                                          \
        QString typeName() const override { return QStringLiteral(#Name); }                        \
    };

VX_DECLARE_EXCEPTION(FormatException, Exception)
VX_DECLARE_EXCEPTION(ArgumentError, Exception)
VX_DECLARE_EXCEPTION(StateError, Exception)

} // namespace vx
