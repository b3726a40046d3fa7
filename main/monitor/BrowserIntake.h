#pragma once

// The window's side of the browser road: an item that the browser's extension
// sent through Tarvik's host is added to the list as a typed address is, with
// the browser's agent, Referer and cookies for its requests, and a run starts
// 200 ms later when none is active, as for a copied address. The host is told
// what happened: "Added", "Already in the list", "Not a video Tarvik knows", or
// why the item could not be taken.

#include "platform/BrowserItem.h"

#include <QObject>
#include <QString>
#include <functional>
#include <string>

class DownloadList;
class ListCommands;
class QueueRunner;

class BrowserIntake : public QObject {
    Q_OBJECT
public:
    static constexpr char Added[] = "Added";
    static constexpr char AlreadyListed[] = "Already in the list";
    static constexpr char NotKnown[] = "Not a video Tarvik knows";

    // Sends an answer to the host's mailbox.
    using Reply = std::function<void(qint32 handle, const QString& answer)>;

    // reply: through the user's mailboxes when not given; anySite: whether the "Any Site"
    // switch is on, off when not given.
    BrowserIntake(ListCommands& commands, DownloadList& list, QueueRunner& runner, Reply reply = {},
        std::function<bool()> anySite = {}, QObject* parent = nullptr);

    // Takes the item and answers its host.
    void onItem(const platform::BrowserItem& item);
    // Answers the item's host without taking the item.
    void answer(const platform::BrowserItem& item, const QString& text);
    // Takes the item; the answer.
    QString take(const platform::BrowserItem& item);

    // The address that the item stands for: the clicked link or media when it is a supported
    // service's address, or a media file's with anySite; else the page's.
    static std::string addressOf(const platform::BrowserItem& item, bool anySite);

private:
    ListCommands& m_commands;
    DownloadList& m_list;
    QueueRunner& m_runner;
    Reply m_reply;
    std::function<bool()> m_anySite;
};
