/*
 * Builds exceptions that carry their message and, unless made without a trace, the names of the
 * calling frames. The text for what() is converted once at construction, so that what() can return
 * a pointer without allocating.
 */
#include "utils/exception.h"

#include <boost/stacktrace.hpp>

#include <sstream>

namespace vx {

Exception::Exception(QString message)
    : _message(std::move(message))
    , _frames(captureStackFrames(1))
    , _what(_message.toStdString())
{
}

Exception::Exception(QString message, WithoutTrace)
    : _message(std::move(message))
    , _what(_message.toStdString())
{
}

QString Exception::toString() const
{
    return typeName() + QStringLiteral(": ") + _message;
}

QStringList captureStackFrames(int skip, int maxFrames)
{
    QStringList frames;
    // The extra one skips this function's own frame.
    boost::stacktrace::stacktrace trace(static_cast<std::size_t>(skip + 1),
                                        static_cast<std::size_t>(maxFrames));
    for (const auto &frame : trace) {
        std::string name = frame.name();
        // A frame without a symbol name is listed by its address.
        if (name.empty()) {
            std::ostringstream out;
            out << frame.address();
            name = out.str();
        }
        frames << QString::fromStdString(name);
    }
    return frames;
}

} // namespace vx
