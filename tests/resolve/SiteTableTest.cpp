/*
 * Checks which service id GetSiteId gives for an address, with a hand-written table first and then
 * with the match texts of site::Table itself. The hand-written cases cover letter case, a name
 * standing anywhere in the text, two names in one text and text that names no service. Walking
 * site::Table ties the table to its own lookup: an entry whose text is claimed by another entry
 * shows up as a wrong id.
 */
#include "resolve/SiteTable.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct SiteCase {
    const char* address;
    SiteId expected;
};

// A match needs no boundary after it: "blip.tvx" still gives Blip, whereas "youtube.co" stops one
// letter short of "youtube.com" and gives Unsupported.
const SiteCase siteCases[] = {
    { "http://video.google.com/videoplay?docid=1", site::GoogleVideo },
    { "http://www.youtube.com/watch?v=abc", site::YouTube },
    { "http://www.bolt.com/v/1", site::Bolt },
    { "http://vids.myspace.com/index.cfm?v=1", site::MySpace },
    { "http://www.angryalien.com/0604/x.asp", site::AngryAlien },
    { "http://www.thatvideosite.com/view/1", site::ThatVideoSite },
    { "http://www.ifilm.com/video/1", site::IFilm },
    { "http://www.break.com/index/x.html", site::Break },
    { "http://blip.tv/file/1", site::Blip },
    { "http://www.dailymotion.com/video/x1", site::DailyMotion },
    { "http://media.putfile.com/x", site::PutFile },
    { "http://www.zippyvideos.com/1/x", site::ZippyVideos },
    { "HTTP://WWW.YouTube.COM/watch", site::YouTube }, // letter case ignored
    { "youtube.com", site::YouTube }, // nothing else needed around it
    { "watch youtube.com videos", site::YouTube }, // anywhere in the text
    { "http://www.youtube.com/?r=break.com", site::YouTube }, // two services: the lower id
    { "http://www.break.com/?r=youtube.com", site::YouTube },
    { "http://evil.example/?u=google.com", site::GoogleVideo }, // the query part counts as well
    { "http://www.youtube.co/watch", site::Unsupported },
    { "http://blip.tvx/", site::Blip },
    { "http://www.example.com/", site::Unsupported },
    { "", site::Unsupported },
};

TEST(SiteTable, GetSiteIdTable)
{
    for (const SiteCase& c : siteCases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(GetSiteId(c.address), c.expected);
    }
}

TEST(SiteTable, everyMatchTextNamesItsOwnService)
{
    for (const site::Entry& entry : site::Table) {
        SCOPED_TRACE(std::string(entry.matchText));
        EXPECT_EQ(GetSiteId(entry.matchText), entry.id);
        EXPECT_NE(entry.id, 7);
    }
}

} // namespace
