/*
 * Maps the program's icon names to code points of an embedded icon font and loads that font on
 * first use. A name may end in a size, which is split off before the base name is looked up by
 * binary search in a table fixed at build time. QML draws an icon by asking for the family, the
 * glyph and the size separately, with the same full name for the last two. The lookup holds only
 * while the table stays sorted by UTF-16 code units, so a new entry has to go in its exact place.
 */
#include "ui/elements/icon_table.h"

#include <QFontDatabase>
#include <QRegularExpression>
#include <QResource>

#include <algorithm>

namespace vx {

namespace {

// Icon names of the program (without their size) and the glyphs of the icon font that draw
// them; the middle column is the font's own name of the glyph. Sorted by name.
const IconEntry kIcons[] = {
    { u"add_contact", u"person_add", 0xe7fe },
    { u"arrow_bottom_left", u"south_west", 0xf1e5 },
    { u"arrow_collapse", u"close_fullscreen", 0xf1cf },
    { u"arrow_down_rounded", u"expand_circle_down", 0xe7cd },
    { u"arrow_down_simple", u"expand_more", 0xe5cf },
    { u"arrow_expand", u"open_in_full", 0xf1ce },
    { u"arrow_left", u"arrow_back", 0xe5c4 },
    { u"arrow_left_simple", u"chevron_left", 0xe5cb },
    { u"arrow_right", u"arrow_forward", 0xe5c8 },
    { u"arrow_right_exit", u"logout", 0xe9ba },
    { u"arrow_right_simple", u"chevron_right", 0xe5cc },
    { u"arrow_top_right", u"north_east", 0xf1e1 },
    { u"arrow_up_square", u"arrow_circle_up", 0xf182 },
    { u"bell", u"notifications", 0xe7f4 },
    { u"bell_crossed", u"notifications_off", 0xe7f6 },
    { u"biometrics", u"fingerprint", 0xe90d },
    { u"black_list", u"block", 0xe14b },
    { u"bot", u"smart_toy", 0xf06c },
    { u"call", u"call", 0xe0b0 },
    { u"call_cross", u"phone_disabled", 0xe9cc },
    { u"call_end", u"call_end", 0xe0b1 },
    { u"call_failed", u"phone_missed", 0xe61f },
    { u"call_missed", u"phone_callback", 0xe649 },
    { u"call_waves", u"phone_in_talk", 0xe61d },
    { u"camera", u"videocam", 0xe04b },
    { u"camera_crossed", u"videocam_off", 0xe04c },
    { u"chain", u"link", 0xe157 },
    { u"channels", u"campaign", 0xef49 },
    { u"check", u"check", 0xe5ca },
    { u"check_double", u"done_all", 0xe877 },
    { u"check_rounded", u"check_circle", 0xe86c },
    { u"circle_crossed", u"do_not_disturb_on", 0xe644 },
    { u"clear_history", u"auto_delete", 0xea4c },
    { u"clip", u"attach_file", 0xe226 },
    { u"clock", u"schedule", 0xe8b5 },
    { u"confirm_agreement_page_icon", u"assignment_turned_in", 0xe862 },
    { u"copy", u"content_copy", 0xe14d },
    { u"cross", u"close", 0xe5cd },
    { u"crown_king", u"workspace_premium", 0xe7af },
    { u"crown_king_solid", u"military_tech", 0xea3f },
    { u"crown_queen", u"star_outline", 0xf06f },
    { u"crown_queen_crossed", u"remove_moderator", 0xe9d4 },
    { u"crown_queen_solid", u"star", 0xe838 },
    { u"dial_pad", u"dialpad", 0xe0bc },
    { u"document_checked", u"task", 0xf075 },
    { u"download", u"download", 0xf090 },
    { u"edit", u"edit", 0xe3c9 },
    { u"edit_multiline", u"edit_note", 0xe745 },
    { u"eye", u"visibility", 0xe8f4 },
    { u"file", u"description", 0xe873 },
    { u"filter", u"filter_list", 0xe152 },
    { u"forward_message", u"forward", 0xe154 },
    { u"history", u"history", 0xe889 },
    { u"image", u"image", 0xe3f4 },
    { u"image_thumbnail_stub", u"broken_image", 0xe3ad },
    { u"incognito", u"visibility_off", 0xe8f5 },
    { u"landline_phone", u"phone", 0xe0cd },
    { u"like", u"favorite_border", 0xe87e },
    { u"like_solid", u"favorite", 0xe87d },
    { u"list_rounded", u"list", 0xe896 },
    { u"lock", u"lock", 0xe897 },
    { u"message", u"chat_bubble_outline", 0xe0cb },
    { u"message_notification", u"mark_chat_unread", 0xf189 },
    { u"messages_dialog", u"forum", 0xe0bf },
    { u"microphone", u"mic", 0xe029 },
    { u"microphone_crossed", u"mic_off", 0xe02b },
    { u"microphone_waves", u"record_voice_over", 0xe91f },
    { u"mirror", u"flip", 0xe3e8 },
    { u"moon", u"dark_mode", 0xe51c },
    { u"open", u"open_in_new", 0xe89e },
    { u"pause", u"pause", 0xe034 },
    { u"person", u"person", 0xe7fd },
    { u"person_list", u"contacts", 0xe0ba },
    { u"persons", u"group", 0xe7ef },
    { u"pin", u"push_pin", 0xf10d },
    { u"pin_crossed", u"do_not_disturb", 0xe612 },
    { u"pin_list", u"list_alt", 0xe0ee },
    { u"play", u"play_arrow", 0xe037 },
    { u"play_rounded", u"play_circle", 0xe1c4 },
    { u"plus", u"add", 0xe145 },
    { u"plus_rounded", u"add_circle_outline", 0xe148 },
    { u"pointer_left_cross", u"backspace", 0xe14a },
    { u"points_horizontal", u"more_horiz", 0xe5d3 },
    { u"points_vertical", u"more_vert", 0xe5d4 },
    { u"post", u"article", 0xef42 },
    { u"profile", u"account_circle", 0xe853 },
    { u"qr", u"qr_code", 0xef6b },
    { u"register_page_icon", u"person_add", 0xe7fe },
    { u"reply_message", u"reply", 0xe15e },
    { u"report_message", u"report", 0xe160 },
    { u"restore", u"restore", 0xe8b3 },
    { u"rotate_left", u"rotate_left", 0xe419 },
    { u"rotate_right", u"rotate_right", 0xe41a },
    { u"screen_share", u"screen_share", 0xe0e2 },
    { u"screen_sharing_stop", u"stop_screen_share", 0xe0e3 },
    { u"search", u"search", 0xe8b6 },
    { u"select_text", u"text_fields", 0xe262 },
    { u"send_rounded_1", u"send", 0xe163 },
    { u"settings", u"settings", 0xe8b8 },
    { u"share", u"share", 0xe80d },
    { u"shop", u"shopping_cart", 0xe8cc },
    { u"smartphone", u"smartphone", 0xe32c },
    { u"smile", u"sentiment_satisfied", 0xe813 },
    { u"sort_activity", u"sort", 0xe164 },
    { u"sort_alphabetically", u"sort_by_alpha", 0xe053 },
    { u"speaker", u"volume_up", 0xe050 },
    { u"speaker_crossed", u"volume_off", 0xe04f },
    { u"star", u"star", 0xe838 },
    { u"sticker_error", u"broken_image", 0xe3ad },
    { u"sticker_solid", u"emoji_emotions", 0xea22 },
    { u"sun", u"light_mode", 0xe518 },
    { u"timer", u"timer", 0xe425 },
    { u"trash", u"delete", 0xe872 },
    { u"video_gallery", u"video_library", 0xe04a },
    { u"voice", u"keyboard_voice", 0xe31d },
    { u"wallet", u"account_balance_wallet", 0xe850 },
    { u"welcome_dialog_icon", u"waving_hand", 0xe766 },
    { u"window_close", u"close", 0xe5cd },
    { u"window_maximize", u"crop_square", 0xe3c6 },
    { u"window_minimize", u"minimize", 0xe931 },
    { u"window_restore", u"filter_none", 0xe3e0 },
};

} // namespace

// A view of the static table, not a copy; it stays valid for the whole run. Glyphs are not unique
// in it: "add_contact" and "register_page_icon" both have 0xe7fe, so a glyph cannot be turned back
// into one name.
std::span<const IconEntry> iconEntries()
{
    return kIcons;
}

IconName splitIconName(const QString &name)
{
    // The first group is greedy, so only the last underscore with digits after it parts the size:
    // "send_rounded_1_20" gives "send_rounded_1" and 20. It also needs at least one character, so
    // "_20" does not match and counts as a name. The expression is static to be compiled once.
    static const QRegularExpression sized(QStringLiteral("^(.+)_(\\d+)$"));
    const QRegularExpressionMatch match = sized.match(name);
    // A name such as "arrow_left" has an underscore but no digits at its end; it is kept whole and
    // gets the default size.
    if (!match.hasMatch())
        return { name, kDefaultIconSize };
    return { match.captured(1), match.captured(2).toDouble() };
}

std::optional<char32_t> iconGlyph(const QString &name)
{
    const QString base = splitIconName(name).base;
    const auto *end = std::end(kIcons);
    // Finds the first entry not below the key, which is the named one if the table has it. The
    // comparison has to follow the order the table is sorted in: plain code units, where "_" comes
    // before the small letters, so "person_list" stands before "persons".
    const auto *found = std::lower_bound(std::begin(kIcons), end, base,
                                         [](const IconEntry &entry, const QString &key) {
                                             return QStringView(entry.name) < QStringView(key);
                                         });
    // The search stops at a neighbour when the name is unknown, so equality is checked too: "tray"
    // lands on "video_gallery" and gives nothing. A name past the last entry, such as "zoom",
    // lands on the end, which must not be read.
    if (found == end || QStringView(found->name) != QStringView(base))
        return std::nullopt;
    return found->glyph;
}

IconFont::IconFont(QObject *parent)
    : QObject(parent)
{
}

// The first call needs a running QGuiApplication, because the font database depends on it. The
// outcome is kept either way: after a failed load the empty family is returned from then on,
// without another try.
QString IconFont::family()
{
    // Loaded once, from the resource the build embeds. Stored uncompressed, the font is read in
    // place: given a resource path, the font database and FreeType would each keep a copy.
    static const QString loaded = [] {
        const QResource resource(QString::fromLatin1(kIconFontResource));
        // fromRawData only points at the resource's bytes, so they have to outlive the font; data
        // embedded in the program does. Compressed data cannot be used in place and is unpacked
        // into a buffer of its own.
        const QByteArray data = resource.compressionAlgorithm() == QResource::NoCompression
            ? QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()),
                                      qsizetype(resource.size()))
            : resource.uncompressedData();
        // The id is -1 when the data is no usable font. It has no families then, which the check
        // for an empty list below turns into an empty name.
        const int id = QFontDatabase::addApplicationFontFromData(data);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return loaded;
}

QString IconFont::glyph(const QString &name) const
{
    const std::optional<char32_t> glyph = iconGlyph(name);
    if (!glyph)
        return {};
    // The length has to be given, since the single code point has no terminating zero after it.
    // "check_20" gives the one character 0xe5ca.
    return QString::fromUcs4(&*glyph, 1);
}

// Reads the name alone and does not ask the table, so an unknown icon still has a size: "foo_16"
// gives 16.
double IconFont::size(const QString &name) const
{
    return splitIconName(name).size;
}

} // namespace vx
