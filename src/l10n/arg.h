#pragma once

#include <QString>

#include <concepts>
#include <type_traits>

namespace vx::l10n {

// One argument of a template: a text, inserted unchanged, or a whole number, inserted in
// decimal without grouping.
class Arg
{
public:
    Arg(const QString &text)
        : _text(text)
    {
    }
    Arg(QStringView text)
        : _text(text.toString())
    {
    }
    Arg(const char *utf8)
        : _text(QString::fromUtf8(utf8))
    {
    }
    Arg(const char16_t *utf16)
        : _text(QString::fromUtf16(utf16))
    {
    }
    template<std::integral T>
    requires(
        !std::same_as<
            T,
            bool> && !std::same_as<T, char> && !std::same_as<T, char8_t> && !std::same_as<T, char16_t> && !std::same_as<T, char32_t> && !std::same_as<T, wchar_t>)
        Arg(T number)
        : _text(QString::number(number))
    {
    }

    const QString &text() const { return _text; }

private:
    QString _text;
};

} // namespace vx::l10n
