/*
 * Runs the audio of one SIP call over a peer connection and writes the gathered ICE candidates
 * into the SDP offer. createOffer comes first: it opens the microphone, sets up the connection and
 * waits for gathering; applyAnswer, sendDtmf and remoteAudioLevel then work on what it stored. The
 * Shared block links the session to the connection's callbacks and to a pending createOffer, and
 * its closed flag tells them that the session has ended.
 */
#include "sip/sip_engine_media.h"

#include "utils/clock.h"

#include <QStringList>

namespace vx::sip {

using namespace std::chrono_literals;

struct EngineMediaSession::Shared
{
    QList<Candidate> candidates;
    bool gathered = false;
    bool closed = false;
};

EngineMediaSession::EngineMediaSession(std::shared_ptr<MediaEngine> engine, Json configuration,
                                       std::chrono::milliseconds iceTimeout)
    : _engine(std::move(engine))
    , _configuration(std::move(configuration))
    , _iceTimeout(iceTimeout)
    , _shared(std::make_shared<Shared>())
{
}

EngineMediaSession::~EngineMediaSession()
{
    close();
}

QCoro::Task<QString> EngineMediaSession::createOffer()
{
    // Local copies outlive the session while an await is pending. Closing or destroying it sets
    // shared->closed, which is tested before _stream and _peer are stored.
    const auto shared = _shared;
    const auto engine = _engine;
    Json constraints = { { "audio", true } };
    StreamPtr stream = co_await engine->getUserMedia(constraints);
    if (!stream || shared->closed || stream->audioTracks().isEmpty())
        co_return QString();
    _stream = stream;
    Json peerConstraints = Json::object();
    PeerConnectionPtr peer = co_await engine->createPeerConnection(_configuration, peerConstraints);
    if (!peer || shared->closed)
        co_return QString();
    _peer = peer;
    PeerConnection::Handlers handlers;
    // The handlers hold the shared block, not the session, so a late callback never reaches a
    // destroyed object. They are set before setLocalDescription, which starts gathering, so that
    // early candidates are not lost.
    handlers.onIceCandidate = [shared](Candidate candidate) {
        shared->candidates.append(std::move(candidate));
    };
    handlers.onIceGatheringState = [shared](IceGatheringState state) {
        if (state == IceGatheringState::Complete)
            shared->gathered = true;
    };
    peer->setHandlers(std::move(handlers));
    _sender = peer->addTrack(stream->audioTracks().first(), stream);
    Json offerConstraints = Json::object();
    RtcSessionDescription offer = co_await peer->createOffer(offerConstraints);
    if (shared->closed || !offer.sdp)
        co_return QString();
    co_await peer->setLocalDescription(offer);
    // Polls every 20 ms until gathering completes, the session closes or the time is up. Running
    // out of time is no failure: the offer goes out with the candidates so far and without the end
    // mark.
    const qint64 until = Clock::instance().monotonicMs() + _iceTimeout.count();
    while (!shared->gathered && !shared->closed && Clock::instance().monotonicMs() < until)
        co_await sleepFor(20ms);
    if (shared->closed)
        co_return QString();
    co_return withCandidates(*offer.sdp, shared->candidates, shared->gathered);
}

QCoro::Task<bool> EngineMediaSession::applyAnswer(QString sdp)
{
    // The copy keeps the connection object alive if close() resets _peer during the await.
    const auto peer = _peer;
    if (!peer || _shared->closed)
        co_return false;
    RtcSessionDescription answer { sdp, QStringLiteral("answer") };
    try {
        co_await peer->setRemoteDescription(answer);
    } catch (const std::exception &) {
        co_return false;
    }
    co_return true;
}

bool EngineMediaSession::sendDtmf(QChar tone)
{
    // Before createOffer has added the track, and after close(), there is no sender, so the result
    // is false.
    const DtmfSenderPtr dtmf = _sender && !_shared->closed ? _sender->dtmf() : nullptr;
    return dtmf && dtmf->canInsertDtmf()
        && dtmf->insertDtmf(QString(tone), kDtmfDuration, kDtmfGap);
}

QCoro::Task<double> EngineMediaSession::remoteAudioLevel()
{
    const auto peer = _peer;
    if (!peer || _shared->closed)
        co_return 0.0;
    const QList<StatsReport> reports = co_await peer->getStats();
    double level = 0;
    for (const auto &report : reports) {
        if (report.values.contains("audioLevel") && report.values["audioLevel"].is_number())
            level = std::max(level, report.values["audioLevel"].get<double>());
    }
    co_return level;
}

void EngineMediaSession::setMuted(bool muted)
{
    // Without a stream the request is dropped, not kept for later.
    if (!_stream)
        return;
    for (const auto &track : _stream->audioTracks())
        track->setEnabled(!muted);
}

void EngineMediaSession::close()
{
    if (_shared->closed)
        return;
    // Set before the teardown so that a waiting createOffer gives up, and a second close(), such
    // as the destructor's, does nothing.
    _shared->closed = true;
    _sender.reset();
    if (_peer) {
        _peer->close();
        _peer->dispose();
        _peer.reset();
    }
    if (_stream) {
        for (const auto &track : _stream->tracks())
            track->stop();
        _stream->dispose();
    }
}

QString withCandidates(const QString &sdp, const QList<Candidate> &candidates, bool complete)
{
    const QString eol = QStringLiteral("\r\n");
    QStringList lines = sdp.split(eol);
    // The final line break leaves an empty last element; added lines must not land behind it. The
    // return puts one break back.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // The index of each media section's first line, and the end.
    QList<int> sections;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(QStringLiteral("m=")))
            sections.append(i);
    }
    sections.append(int(lines.size()));
    // Goes from the last section to the first, so an insertion never shifts an index still needed.
    // With sections at 4 and 9 and the end at 14, lines go in at 14, then at 9. Without an "m="
    // line the loop does not run.
    for (int s = int(sections.size()) - 2; s >= 0; --s) {
        QStringList added;
        for (const auto &candidate : candidates) {
            if (candidate.sdpMLineIndex != s)
                continue;
            QString line = candidate.candidate;
            if (line.startsWith(QStringLiteral("a=")))
                line = line.mid(2);
            if (line.startsWith(QStringLiteral("candidate:")))
                line = line.mid(10);
            if (!line.isEmpty())
                added.append(QStringLiteral("a=candidate:") + line);
        }
        if (complete)
            added.append(QStringLiteral("a=end-of-candidates"));
        // Inserting backwards at one fixed index leaves the lines in their original order.
        for (int k = int(added.size()) - 1; k >= 0; --k)
            lines.insert(sections[s + 1], added[k]);
    }
    return lines.join(eol) + eol;
}

} // namespace vx::sip
