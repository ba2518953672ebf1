/*
 * Lets the message content tests run without a service, by recording what the connectors set off
 * and answering their fetches from preset values. The recorder appends one line per call to a
 * single list, so a test can compare the order of different actions. The loader notes the request
 * first, waits if a delay is set, and then returns the answer that is set at that moment, so a
 * test has to set the answer before the fetch gets that far. The builders at the end make channels
 * and messages with just the fields a test needs.
 */
#pragma once

#include "chat_fixture.h"
#include "mappers/enum_table.h"
#include "ui/connectors/message_content_connectors.h"

#include <QCoroTimer>

#include <chrono>

namespace vx::test {

// Records what the message contents set off, one line a call.
class RecordingContentActions : public MessageContentActions
{
public:
    void invite(QString id) override { calls << "invite " + id; }
    void selectContact(ContactState contact) override { calls << "chat " + contact.serverId; }
    void addContact(ContactState contact) override
    {
        calls << "addContact " + contact.serverId + " "
                + (contact.type ? enumText(*contact.type) : QStringLiteral("-"));
        // The line holds id and type alone, so the whole contact is kept too, for checks on its
        // other fields.
        added << contact;
    }
    void openProfile(ContactState contact) override { calls << "profile " + contact.serverId; }
    void selectChannel(ChannelState channel) override { calls << "channel " + channel.id; }
    void addTemporaryChannel(ChannelState channel) override
    {
        calls << "addChannel " + channel.id;
        channels << channel;
    }
    void loadAndRefreshChannels() override { calls << "loadChannels"; }
    void updateChannelAvatar(ChannelState channel) override { calls << "avatar " + channel.id; }
    // Writes for example "call bob AUDIO -", where "-" stands for a call without a chat id.
    // Several receivers are joined by commas in the order given.
    void startOutgoingCall(QList<ContactState> contacts, CallType type,
                           std::optional<QString> chatId) override
    {
        QStringList ids;
        for (const ContactState &c : contacts)
            ids << c.serverId;
        // All three values go in with one arg call, so a percent sign inside an id is not taken
        // for a placeholder.
        calls << QStringLiteral("call %1 %2 %3")
                     .arg(ids.join(','), enumText(type), chatId.value_or(QStringLiteral("-")));
    }
    void openStickerPack(QString packId) override { calls << "pack " + packId; }
    void loadStickerFile(QString stickerId, std::function<void(bool)> onDone) override
    {
        calls << "sticker file " + stickerId;
        // The callback is kept and not run, so the test chooses when the loading ends and whether
        // it succeeded.
        stickerLoads.append(std::move(onDone));
    }
    void toast(QString text) override { calls << "toast " + text; }
    void copyText(QString text) override { calls << "copy " + text; }

    QStringList calls;
    // The callbacks of the sticker files asked for, in order.
    QList<std::function<void(bool)>> stickerLoads;
    QList<ContactState> added;
    QList<ChannelState> channels;
};

// Answers the cards' fetches as told; `delay` keeps the answer back for a while, so that the
// card is seen loading.
class FakeLinkLoader : public LinkContentLoader
{
public:
    // The task starts running when it is called, so the request is in the list as soon as the call
    // returns, even with a delay.
    QCoro::Task<LinkFetch<ChannelState>> channel(QString id) override
    {
        asked << "channel " + id;
        // With a delay of 0 nothing is awaited and the task is finished on return. That is why
        // some tests can check a card right after making it.
        if (delay.count() > 0)
            co_await QCoro::sleepFor(delay);
        // Read after the wait and through the loader itself, so the loader has to live until its
        // last task has ended.
        co_return channelAnswer;
    }
    QCoro::Task<LinkFetch<ContactState>> contact(QString id) override
    {
        asked << "contact " + id;
        if (delay.count() > 0)
            co_await QCoro::sleepFor(delay);
        co_return contactAnswer;
    }

    LinkFetch<ChannelState> channelAnswer;
    LinkFetch<ContactState> contactAnswer;
    std::chrono::milliseconds delay { 0 };
    QStringList asked;
};

// An empty description leaves the field unset, so the channel counts as having none and not as
// having an empty one.
inline ChannelState channelNamed(const QString &id, const QString &alias,
                                 const QString &description = {})
{
    ChannelState channel;
    channel.id = id;
    channel.alias = alias;
    if (!description.isEmpty())
        channel.description = description;
    channel.color = 0xff5b8edcu;
    return channel;
}

// Adds metadata to a plain text message as JSON text. By default that is an empty object, "{}",
// and not an empty string, so it can still be parsed.
inline MessageState typedMessage(const QString &id, const QString &sender, MessageType type,
                                 const QString &content, const Json &metadata = Json::object(),
                                 QDateTime at = dayTime(17))
{
    MessageState m = textMessage(id, sender, at, content, type);
    m.metadata = QString::fromStdString(metadata.dump());
    return m;
}

} // namespace vx::test
