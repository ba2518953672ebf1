#pragma once

namespace vx {

// The theme in use, by its index in the theme list; the interface layer implements it and the
// settings actions change it. The index lives in memory only: the settings decide it at start.
class ThemeSwitcher
{
public:
    virtual ~ThemeSwitcher() = default;

    virtual int themeIndex() const = 0;
    // An index outside the list shows the fallback theme (the one the program started with).
    virtual void setThemeIndex(int index) = 0;
};

} // namespace vx
