#pragma once

// The user's operations on the download list.

#include <string>

class DownloadList;
class QueueRunner;
class QueueScreen;

class ListCommands {
public:
    ListCommands(DownloadList& list, QueueScreen& screen, QueueRunner& runner);

    // Appends the address as it is: "Waiting" for a supported service, "Link is not
    // supported" otherwise. An address already in the list is not added again.
    void AddUrlToList(const std::string& address);

private:
    DownloadList& m_list;
    QueueScreen& m_screen;
    QueueRunner& m_runner;
};
