/*
 * Picks a colour from one fixed palette, either at random or by hashing a seed. The position of an
 * entry matters: reordering or resizing the palette changes the colour a given seed yields.
 */
#include "model/contact_color.h"

#include <QRandomGenerator>

namespace vx {

const std::array<quint32, 51> kContactColors {
    0xFF981950, 0xFFA43C76, 0xFFAC4D90, 0xFF86207C, 0xFF883880, 0xFF8B4F85, 0xFF641997, 0xFF754099,
    0xFF7B5397, 0xFF35319C, 0xFF504DA3, 0xFF6B68AA, 0xFF0F5492, 0xFF3770A4, 0xFF5F8DB5, 0xFF167494,
    0xFF39869F, 0xFF5C97AA, 0xFF168D90, 0xFF419B9E, 0xFF6DAAAC, 0xFF159776, 0xFF38957D, 0xFF5B9284,
    0xFF0A994E, 0xFF2E925E, 0xFF538B6E, 0xFF1D8921, 0xFF3A8C3D, 0xFF569059, 0xFF42830D, 0xFF55882C,
    0xFF688D4A, 0xFF72840E, 0xFF7D8B2E, 0xFF87914E, 0xFF9E8108, 0xFF9D872C, 0xFF9C8E50, 0xFFA9630B,
    0xFFA16F31, 0xFF997C58, 0xFF9C390C, 0xFF9A5130, 0xFF986954, 0xFFA7220B, 0xFFA4412F, 0xFFA06054,
    0xFFB10A0A, 0xFFAB2C2C, 0xFFA54E4E
};

quint32 randomContactColor()
{
    // bounded(50u) yields 0 to 49, so the last entry never comes up here.
    return kContactColors[QRandomGenerator::global()->bounded(50u)];
}

quint32 randomContactColor(const QString &seed)
{
    // FNV-1a over the UTF-16 code units: fixed across processes, unlike qHash's seeded hash.
    quint32 hash = 2166136261u;
    // The unsigned product wraps modulo 2^32 by design. An empty seed skips the loop, and
    // 2166136261 % 51 = 1 selects the second entry.
    for (QChar c : seed) {
        hash ^= c.unicode();
        hash *= 16777619u;
    }
    return kContactColors[hash % kContactColors.size()];
}

} // namespace vx
