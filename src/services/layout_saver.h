#pragma once

namespace vx {

// Keeps the width of the chat-list panel: in the store and in the service row "layout".
class LayoutSaver
{
public:
    virtual ~LayoutSaver() = default;
    virtual void saveNavPanelWidth(double width) = 0;
};

} // namespace vx
