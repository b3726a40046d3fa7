#pragma once

// The local files of a run's items, each with its item's address: those the run
// finished, and those its items under way write. Two items of one name never
// write into one file, and no item replaces a file that another one owns.

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class DownloadList;

class RunFiles {
public:
    // The download folder and a file name, joined.
    using LocalPath = std::function<std::string(const std::string& fileName)>;

    RunFiles(const DownloadList& list, LocalPath localPath);

    // The download folder and fileName, joined.
    std::string localPath(const std::string& fileName) const { return m_localPath(fileName); }

    // The files an item writes under name: the name's own, or for a stream of many pieces
    // each file that its pieces may become.
    std::vector<std::string> filesWrittenUnder(const std::string& name, bool stream) const;
    // name, or name numbered " (2)", " (3)"... when a file written under that name in the folder
    // is another item's (see fileOfAnotherItem).
    std::string nameFreeOfOtherItems(const std::string& name, const std::string& address, bool stream) const;
    // The files written under name are the item of address's until release.
    void take(const std::string& name, const std::string& address, bool stream);
    void release(const std::string& address);
    // The run finished path for the item of address.
    void finished(const std::string& path, const std::string& address);

private:
    // Whether path is a file that this program finished or is writing for an item other than the
    // one at address, or the file of a complete item of the list (one kept from an earlier run too).
    bool fileOfAnotherItem(const std::string& path, const std::string& address) const;

    const DownloadList& m_list;
    LocalPath m_localPath;
    // The local paths that items under way write, with their items' addresses.
    std::unordered_map<std::string, std::string> m_underWay;
    // Local path of every file that a run finished, with the address of its item.
    std::unordered_map<std::string, std::string> m_finished;
};
