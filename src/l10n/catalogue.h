#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vx::l10n {

// One compiled text: UTF-16 with the arguments marked by U+FDD1, U+FDD2 and U+FDD3, `size` units
// at `offset` in its catalogue's block of texts. Offsets, not pointers, keep the generated tables
// free of relocations: they stay in read-only pages, and only the catalogue in use is read.
struct EntryData
{
    std::uint32_t offset;
    std::uint32_t size;
};
// The offset of a key the catalogue does not have.
inline constexpr std::uint32_t kAbsentEntry = 0xFFFFFFFF;

// The compiled table of one locale file, indexed by Key.
struct CatalogueData
{
    const char *localeName;
    // The catalogue's texts back to back; null for a catalogue without texts.
    const char16_t *texts;
    const EntryData *entries;
};

struct CatalogueTable
{
    const CatalogueData *items;
    std::size_t count;
};

// The generated tables of data/l10n/.
const CatalogueTable &builtInCatalogues();

// Puts the arguments into a compiled text at their marks; a mark past the end of `args`
// stays out of the result.
QString applyEntry(QStringView entry, const QStringList &args);

// One catalogue instance: its texts are made once, when it is created, and never change.
class Catalogue
{
public:
    explicit Catalogue(const CatalogueData &data);

    const QString &localeName() const { return _localeName; }
    bool has(std::size_t key) const { return key < _texts.size() && !_texts[key].isNull(); }
    // The key's text with the arguments in place; the key must be present.
    QString text(std::size_t key, const QStringList &args) const;

private:
    QString _localeName;
    std::vector<QString> _texts;
};

} // namespace vx::l10n
