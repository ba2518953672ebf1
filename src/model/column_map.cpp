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
        return QString::number(real(), 'g', 17);
    case Type::Text:
        return text();
    case Type::Bytes:
        return QString::fromUtf8(bytes());
    }
    return {};
}

ColumnMap::ColumnMap(std::initializer_list<Entry> entries)
{
    _entries.reserve(entries.size());
    for (const Entry &entry : entries) {
        set(entry.first, entry.second);
    }
}

void ColumnMap::set(const QString &column, ColumnValue value)
{
    for (Entry &entry : _entries) {
        if (entry.first == column) {
            entry.second = std::move(value);
            return;
        }
    }
    _entries.emplace_back(column, std::move(value));
}

bool ColumnMap::remove(QStringView column)
{
    for (auto it = _entries.begin(); it != _entries.end(); ++it) {
        if (it->first == column) {
            _entries.erase(it);
            return true;
        }
    }
    return false;
}

const ColumnValue *ColumnMap::find(QStringView column) const
{
    for (const Entry &entry : _entries) {
        if (entry.first == column) {
            return &entry.second;
        }
    }
    return nullptr;
}

ColumnValue ColumnMap::value(QStringView column) const
{
    const ColumnValue *found = find(column);
    return found ? *found : ColumnValue();
}

QStringList ColumnMap::columns() const
{
    QStringList names;
    names.reserve(size());
    for (const Entry &entry : _entries) {
        names.append(entry.first);
    }
    return names;
}

Json toJson(const ColumnMap &map)
{
    Json object = Json::object();
    for (const auto &[column, value] : map) {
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
                member.push_back(int(static_cast<unsigned char>(byte)));
            }
            break;
        }
        }
    }
    return object;
}

} // namespace vx
