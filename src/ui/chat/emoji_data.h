#pragma once

#include <array>

namespace vx {

// One category of the emoji picker, generated at build time from Unicode's emoji list.
struct EmojiCategoryData
{
    // "smileys", "animals", "food", "activities", "travel", "objects", "symbols", "flags".
    const char *name;
    // UTF-8 texts, in Unicode's order.
    const char *const *emoji;
    int count;
};

const std::array<EmojiCategoryData, 8> &emojiCategories();

} // namespace vx
