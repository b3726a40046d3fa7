#pragma once

// One sample page per service (two for Google Video), the page address it was
// served at and the video address its extractor finds in it.

#include "resolve/SiteTable.h"

#include <array>
#include <ostream>
#include <string>

struct ServicePage {
    const char* fixture;
    const char* address;
    SiteId site;
    const char* expected;
};

inline constexpr std::array<ServicePage, 13> ServicePages { {
    // The iPod link wins although a "videoUrl" stands earlier in the page.
    { "googlevideo-ipod.html", "http://video.google.com/videoplay?docid=42", site::GoogleVideo,
        "http://vp.video.google.com/videodownload?version=0&secureurl=uAAAA&sigh=k9x&begin=0" },
    { "googlevideo-flash.html", "http://video.google.com/videoplay?docid=42", site::GoogleVideo,
        "http://vp.video.google.com/videodownload?version=0&docid=42" },
    { "youtube.html", "http://www.youtube.com/watch?v=x", site::YouTube,
        "http://v1.lscache.youtube.com/videoplayback?id=0123abcd&itag=5" },
    // The page shows its own address; a page served elsewhere must show that address instead.
    { "bolt.html", "http://www.bolt.com/video/12345", site::Bolt,
        "http://images.bolt.com/movie/v/12345.flv" },
    { "myspace.html", "http://vids.myspace.com/index.cfm?fuseaction=vids.individual&videoid=1234567890",
        site::MySpace, "http://content.movies.myspace.com/0012345/09/87/1234567890.flv" },
    { "angryalien.html", "http://www.angryalien.com/0206/titanicbunnies.asp", site::AngryAlien,
        "http://www.angryalien.com/0206/titanicbunnies.swf" },
    { "thatvideosite.html", "http://www.thatvideosite.com/video/7781", site::ThatVideoSite,
        "http://www.thatvideosite.com/videos/7781.flv" },
    { "ifilm.html", "http://www.ifilm.com/video/2745123", site::IFilm,
        "http://video.ifilm.com/flv/2745123.flv?c=9&e=1" },
    { "break.html", "http://www.break.com/index/funny-cat.html", site::Break,
        "http://media1.break.com/dnet/media/2007/3/Funny_Cat_Video.flv" },
    { "blip.html", "http://someone.blip.tv/file/12/", site::Blip,
        "http://blip.tv/file/get/Someone-Episode12.flv" },
    { "dailymotion.html", "http://www.dailymotion.com/video/x1234", site::DailyMotion,
        "http://www.dailymotion.com/get/14/320x240/flv/1234.flv?key=abc" },
    { "putfile.html", "http://media.putfile.com/Funny-Cat", site::PutFile,
        "http://media.putfile.com/flv/abc123.flv" },
    { "zippyvideos.html", "http://www.zippyvideos.com/9988770000000000/cat/", site::ZippyVideos,
        "http://stream.zippyvideos.com/videos/a1b2/someone/998877" },
} };

// A test name made of the fixture's name: "googlevideo-ipod.html" gives "googlevideoipod".
inline std::string servicePageName(const ServicePage& page)
{
    std::string name = page.fixture;
    name = name.substr(0, name.find('.'));
    std::erase(name, '-');
    return name;
}

// Test listings name the page rather than dumping the case's bytes.
inline void PrintTo(const ServicePage& page, std::ostream* out)
{
    *out << page.fixture;
}
