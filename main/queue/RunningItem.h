#pragma once

// What the run knows of one item while it works on it: which item it is (by
// its id), what its requests carry, what its resolution found, and what was
// prepared for it. One object for each item under way; the run starts it at
// the item's turn and lets it go when the item has ended.

#include "queue/CurrentItem.h"
#include "queue/FileNameInfo.h"
#include "queue/NextItemPreparer.h"
#include "resolve/MediaAnswer.h"
#include "resolve/SiteTable.h"
#include "transfer/TransferRequest.h"

#include <QtGlobal>
#include <memory>
#include <optional>
#include <string>

class Download;
class DownloadList;
struct RequestHeaders;

struct RunningItem {
    explicit RunningItem(DownloadList& list)
        : current(list)
    {
    }

    // From now on the item at position is under way, with nothing known of it yet.
    void begin(int position);
    // A request for url that carries what the item's requests carry.
    TransferRequest request(const std::string& url) const;
    // What the answer about its video at link (a HEAD's, or its transfer's own) makes of it.
    enum class Video { File, NotThere, Stream };
    // Names it info's name where it names no file yet and gives it info's size, whatever facts
    // (that answer's) say of the file then; nullopt when the item has left the list.
    std::optional<Video> takeVideoFacts(
        const FileNameInfo& info, const FileInformation& facts, const std::string& link);
    // Its status while its page comes ("Preparing (n%)", "Preparing..."), and while its video
    // comes: the percentage done, or the bytes so far where the server gave no size. An
    // unchanged text is not written again.
    void showPreparing(qint64 lProgress);
    void showTransferred(qint64 lProgress);

    CurrentItem current;
    // The agent text and the browser headers of the item's requests.
    std::string agent;
    std::shared_ptr<const RequestHeaders> headers;
    // The page its media was found in (the Referer of the media's requests), and whether its
    // answer is a stream.
    std::string referer;
    std::optional<MediaAnswer> stream;
    // The page and HEAD prepared for it while the item before it transferred, while its
    // link is resolved.
    std::optional<NextItemPreparer::Prepared> prepared;
    // Its video is not asked about before its transfer: the head of the transfer's answer
    // names its file and tells its size. The SiteId of its address, for the name.
    std::optional<SiteId> describedByHead;
    // Its part, when the item was removed from the list while it was worked on: it goes when
    // the transfer has let go of it.
    std::string droppedPart;
    // Its video is being transferred.
    bool transferring = false;
    // A failure to show its progress was written down already.
    bool progressFailureLogged = false;
};
