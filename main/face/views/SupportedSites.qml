// The video services Tarvik knows, by name, each with the part of an address
// that tells its pages apart. The program's site table recognises addresses by
// the same texts, in this order; a test holds the two together.
pragma Singleton

import QtQml

QtObject {
    readonly property var services: [
        { name: "Google Video", address: "google.com" },
        { name: "YouTube", address: "youtube.com" },
        { name: "Bolt", address: "bolt.com" },
        { name: "MySpace", address: "myspace.com" },
        { name: "AngryAlien", address: "angryalien.com" },
        { name: "ThatVideoSite", address: "thatvideosite.com" },
        { name: "iFilm", address: "ifilm.com" },
        { name: "Break", address: "break.com" },
        { name: "Blip.tv", address: "blip.tv" },
        { name: "DailyMotion", address: "dailymotion.com" },
        { name: "PutFile", address: "putfile.com" },
        { name: "ZippyVideos", address: "zippyvideos.com" }
    ]
}
