/*
 * Turns the connection states into the names that the logs show, and picks a stream's tracks by
 * their kind. The switches have no default branch, so a compiler that warns about unhandled
 * enumerators can point out a new state that has no name yet.
 */
#include "rtc/media/media_engine.h"

namespace vx {

QString toString(SignalingState state)
{
    switch (state) {
    case SignalingState::Stable:
        return QStringLiteral("Stable");
    case SignalingState::HaveLocalOffer:
        return QStringLiteral("HaveLocalOffer");
    case SignalingState::HaveRemoteOffer:
        return QStringLiteral("HaveRemoteOffer");
    case SignalingState::Closed:
        return QStringLiteral("Closed");
    }
    // Reached only by a value outside the enumerators, for instance one cast from an integer; the
    // name is then an empty string.
    return {};
}

QString toString(PeerConnectionState state)
{
    switch (state) {
    case PeerConnectionState::New:
        return QStringLiteral("New");
    case PeerConnectionState::Connecting:
        return QStringLiteral("Connecting");
    case PeerConnectionState::Connected:
        return QStringLiteral("Connected");
    case PeerConnectionState::Disconnected:
        return QStringLiteral("Disconnected");
    case PeerConnectionState::Failed:
        return QStringLiteral("Failed");
    case PeerConnectionState::Closed:
        return QStringLiteral("Closed");
    }
    return {};
}

QString toString(IceGatheringState state)
{
    switch (state) {
    case IceGatheringState::New:
        return QStringLiteral("New");
    case IceGatheringState::Gathering:
        return QStringLiteral("Gathering");
    case IceGatheringState::Complete:
        return QStringLiteral("Complete");
    }
    return {};
}

QList<TrackPtr> MediaStream::tracksOf(const QString &kind) const
{
    // Keeps the order of tracks(), which matters to callers that take the first audio or video
    // track; the list is empty when no track is of that kind.
    QList<TrackPtr> out;
    for (const TrackPtr &track : tracks()) {
        if (track->kind() == kind)
            out.append(track);
    }
    return out;
}

} // namespace vx
