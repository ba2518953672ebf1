#pragma once

#include "model/app_enums.h"
#include "model/wire_enums.h"
#include "redux/state/contact_state.h"

#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vx {

// One participant of the current call. Records have no value equality: two are equal only when
// they are the same record, so replacing a member's record always makes the state differ.
struct CallMemberState
{
    CallMemberStatus status = CallMemberStatus::DIAL;
    bool isMutedLocally = false;
    bool hasVideoTrack = false;
    bool isPinned = false;
    bool isCaller = false;
    bool isAdmin = false;
    bool isMe = false;

    struct Changes
    {
        std::optional<bool> hasVideoTrack;
        std::optional<bool> isMutedLocally;
        std::optional<bool> isPinned;
        std::optional<CallMemberStatus> status;
    };
    // A new record; isCaller, isAdmin and isMe are always kept.
    std::shared_ptr<const CallMemberState> copy(const Changes &changes) const;
    // Pinned members first, then those with a video track; 0 within one group.
    int compareTo(const CallMemberState &other) const;
};

using CallMemberRef = std::shared_ptr<const CallMemberState>;

// An ordered map keyed by contacts, equal by server id; insertion order is the display order.
template<typename V> class ContactMap
{
public:
    using Entry = std::pair<ContactState, V>;

    bool empty() const { return _entries.empty(); }
    std::size_t size() const { return _entries.size(); }
    auto begin() const { return _entries.begin(); }
    auto end() const { return _entries.end(); }
    const Entry &operator[](std::size_t i) const { return _entries[i]; }

    std::ptrdiff_t indexOf(const QString &serverId) const
    {
        for (std::size_t i = 0; i < _entries.size(); ++i) {
            if (_entries[i].first.serverId == serverId)
                return static_cast<std::ptrdiff_t>(i);
        }
        return -1;
    }
    bool contains(const ContactState &key) const { return indexOf(key.serverId) >= 0; }
    const V *find(const ContactState &key) const
    {
        const std::ptrdiff_t i = indexOf(key.serverId);
        return i < 0 ? nullptr : &_entries[static_cast<std::size_t>(i)].second;
    }
    // Replaces the value in its place (the stored key stays), or appends.
    void set(const ContactState &key, V value)
    {
        const std::ptrdiff_t i = indexOf(key.serverId);
        if (i < 0)
            _entries.emplace_back(key, std::move(value));
        else
            _entries[static_cast<std::size_t>(i)].second = std::move(value);
    }
    void append(ContactState key, V value)
    {
        _entries.emplace_back(std::move(key), std::move(value));
    }
    void remove(const ContactState &key)
    {
        const std::ptrdiff_t i = indexOf(key.serverId);
        if (i >= 0)
            _entries.erase(_entries.begin() + i);
    }
    QStringList ids() const
    {
        QStringList out;
        for (const Entry &e : _entries)
            out.append(e.first.serverId);
        return out;
    }

    // Equal keys mapped to equal values, whatever the order.
    bool operator==(const ContactMap &other) const
    {
        if (_entries.size() != other._entries.size())
            return false;
        for (const Entry &e : _entries) {
            const V *value = other.find(e.first);
            if (!value || !(*value == e.second))
                return false;
        }
        return true;
    }

private:
    std::vector<Entry> _entries;
};

using CallMembers = ContactMap<CallMemberRef>;

// What the call screens show of the one current call; replaced as a whole on every change.
struct CallManagerState
{
    bool isMicrophoneMuted = false;
    bool isAdmin = false;
    CameraType cameraType = CameraType::NONE;
    bool isScreenSharing = false;
    CallMembers members;
    std::optional<std::pair<ContactState, CallMemberRef>> user;
    CallState callState = CallState::FREE;
    ContactMap<qint64> callbackRequests;

    // The members with the own tile placed among them, as the member grid shows them.
    CallMembers fullMembers() const;
    // Pinned first, then those with video, then the rest; each group keeps its order.
    static CallMembers sorted(const CallMembers &members);

    // The own entry is not compared.
    bool operator==(const CallManagerState &other) const;
};

// Stored call types back to values: only "AUDIO" is an audio call.
struct CallTypeHelper
{
    static CallType fromString(const QString &name);
};

} // namespace vx
