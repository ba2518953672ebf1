/*
 * Renders single column values as text and whole rows as JSON. Both functions switch on the stored
 * type first, because each typed accessor is valid only for its own alternative. The two forms
 * treat bytes differently: text decodes them as UTF-8, while JSON keeps every byte as a number.
 */
#include "model/column_map.h"

namespace vx {

QString ColumnValue::textForm() const
{
    switch (type()) {
    case Type::Null:
        return QStringLiteral("null");
    case Type::Integer:
        return QString::number(integer());
    case Type::Real:
        // Seventeen significant digits let a double be read back exactly, so 0.1 is written as
        // 0.10000000000000001.
        return QString::number(real(), 'g', 17);
    case Type::Text:
        return text();
    case Type::Bytes:
        return QString::fromUtf8(bytes());
    }
    return {};
}

QStringList ColumnMap::columns() const
{
    QStringList names;
    names.reserve(size());
    for (const auto &[column, value] : _entries) {
        names.append(column);
    }
    return names;
}

Json toJson(const ColumnMap &map)
{
    Json object = Json::object();
    for (const auto &[column, value] : map) {
        // operator[] creates the member as JSON null, so the Null case can leave it alone and the
        // column still appears.
        Json &member = object[column.toStdString()];
        switch (value.type()) {
        case ColumnValue::Type::Null:
            break;
        case ColumnValue::Type::Integer:
            member = value.integer();
            break;
        case ColumnValue::Type::Real:
            member = value.real();
            break;
        case ColumnValue::Type::Text:
            member = value.text().toStdString();
            break;
        case ColumnValue::Type::Bytes: {
            member = Json::array();
            for (char byte : value.bytes()) {
                // Going through unsigned char keeps high bytes positive: 0xFF becomes 255, not -1
                // where char is signed.
                member.push_back(int(static_cast<unsigned char>(byte)));
            }
            break;
        }
        }
    }
    return object;
}

} // namespace vx
