#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace vx {

// Describes an icon button or a menu entry for the shared interface elements. Built with
// designated initialisers: ButtonEntity {.asset = ..., .tapHandler = ...}.
struct ButtonEntity
{
    // Path of the icon asset; none for a text-only entry.
    std::optional<QString> asset;
    // The label beside or instead of the icon.
    std::optional<QString> title;
    std::function<void()> tapHandler;
    // Empty when the button has no long-press action.
    std::function<void()> longTapHandler;
    // Shown when the pointer rests on an icon-only button.
    std::optional<QString> tooltip;

    void tap() const
    {
        if (tapHandler) {
            tapHandler();
        }
    }
    // Does nothing without a long-press action.
    void longTap() const
    {
        if (longTapHandler) {
            longTapHandler();
        }
    }
};

} // namespace vx
