// The readers of HLS playlists and DASH manifests, on small texts that show
// what each rule does to the pieces.

#include "streams/DashManifest.h"
#include "streams/HlsPlaylist.h"
#include "streams/QualityChoice.h"
#include "streams/StreamError.h"

#include <gtest/gtest.h>

namespace {

const std::string base = "https://media.example/v/index.m3u8";

// Turns the sixteen bytes into 32 lower-case hex digits, first byte first, so that an IV can be
// compared as text and a failure prints something readable.
std::string ivHex(const std::array<unsigned char, 16>& iv)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : iv) {
        // The high half comes first and leading zeroes stay: a byte of 7 gives "07". The length is
        // therefore 32 whatever the value.
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

// BYTERANGE is written as length@offset, while a piece keeps from and to with to exclusive.
// 1000@700 gives 700 to 1700; the next range names only its length, 500, and so runs from 1700 to
// 2200; the last, 300, ends at 2500.
TEST(HlsPlaylist, ByteRangesWithoutAnOffsetFollowTheLastRangeOfTheSameFile)
{
    const StreamTrack track
        = hlsplaylist::parseMedia("#EXTM3U\n#EXT-X-MAP:URI=\"all.mp4\",BYTERANGE=\"700@0\"\n"
                                  "#EXTINF:4,\n#EXT-X-BYTERANGE:1000@700\nall.mp4\n"
                                  "#EXTINF:4,\n#EXT-X-BYTERANGE:500\nall.mp4\n"
                                  "#EXTINF:2.5,\n#EXT-X-BYTERANGE:300\nall.mp4\n#EXT-X-ENDLIST\n",
            base, StreamTrack::Kind::Muxed);
    // The map counts as a piece of its own, ahead of the three media pieces. This is an ASSERT
    // because the lines below index the vector.
    ASSERT_EQ(track.pieces.size(), 4u);
    EXPECT_TRUE(track.pieces[0].init);
    const std::vector<std::pair<qint64, qint64>> ranges { { 0, 700 }, { 700, 1700 }, { 1700, 2200 },
        { 2200, 2500 } };
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        EXPECT_EQ(track.pieces[i].url, "https://media.example/v/all.mp4");
        EXPECT_EQ(std::make_pair(track.pieces[i].from, track.pieces[i].to), ranges[i]) << i;
    }
    // initPiece is an index into the same pieces vector, here that of the map at the front.
    EXPECT_EQ(track.pieces[3].initPiece, 0);
    // 4 + 4 + 2.5 seconds: the map adds nothing to the length.
    EXPECT_DOUBLE_EQ(track.duration(), 10.5);
}

// One key line covers several pieces until the next one replaces it. Without an IV attribute, each
// piece takes its own media sequence number as a 16-byte big-endian value, so the numbering from 7
// gives a.ts the IV 7 and b.ts the IV 8 under the same key.
TEST(HlsPlaylist, TheIvComesFromTheAttributeElseFromTheMediaSequenceNumber)
{
    const StreamTrack track = hlsplaylist::parseMedia(
        "#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:7\n"
        "#EXT-X-KEY:METHOD=AES-128,URI=\"/keys/a\"\n#EXTINF:4,\na.ts\n#EXTINF:4,\nb.ts\n"
        "#EXT-X-KEY:METHOD=AES-128,URI=\"k2\",IV=0x0102\n#EXTINF:4,\nc.ts\n"
        "#EXT-X-KEY:METHOD=NONE\n#EXTINF:4,\nd.ts\n#EXT-X-ENDLIST\n",
        base, StreamTrack::Kind::Muxed);
    ASSERT_EQ(track.pieces.size(), 4u);
    // Checked before the keys are dereferenced below.
    ASSERT_TRUE(track.pieces[0].key && track.pieces[1].key && track.pieces[2].key);
    EXPECT_EQ(track.pieces[0].key->url, "https://media.example/keys/a");
    EXPECT_EQ(ivHex(track.pieces[0].key->iv), "00000000000000000000000000000007");
    EXPECT_EQ(ivHex(track.pieces[1].key->iv), "00000000000000000000000000000008");
    EXPECT_EQ(track.pieces[2].key->url, "https://media.example/v/k2");
    // The written IV is shorter than sixteen bytes and is filled with zeroes on the left. It wins
    // over the sequence number, which would have given 9 here.
    EXPECT_EQ(ivHex(track.pieces[2].key->iv), "00000000000000000000000000000102");
    // METHOD=NONE ends the encryption. If the key before it were carried on, a plain piece would
    // be put through decryption.
    EXPECT_FALSE(track.pieces[3].key);
}

// The list becomes i1, a, i2, b, c, at indexes 0 to 4. The third map names i1.mp4 again, so no new
// piece is added and c points back to index 0. Its group is still a new one, 2, because the
// discontinuity separates it from a.
TEST(HlsPlaylist, DiscontinuitiesAndNewMapsStartNewGroupsAndOneMapIsFetchedOnce)
{
    const StreamTrack track = hlsplaylist::parseMedia(
        "#EXTM3U\n#EXT-X-MAP:URI=\"i1.mp4\"\n#EXTINF:4,\na.m4s\n"
        "#EXT-X-DISCONTINUITY\n#EXT-X-MAP:URI=\"i2.mp4\"\n#EXTINF:4,\nb.m4s\n"
        "#EXT-X-DISCONTINUITY\n#EXT-X-MAP:URI=\"i1.mp4\"\n#EXTINF:4,\nc.m4s\n#EXT-X-ENDLIST\n",
        base, StreamTrack::Kind::Muxed);
    // Each piece becomes its file name, and a media piece also gets @group/initPiece, so one
    // comparison checks order, grouping and the link to the map together.
    std::vector<std::string> names;
    for (const StreamPiece& piece : track.pieces)
        names.push_back(piece.url.substr(piece.url.rfind('/') + 1)
            + (piece.init ? "" : "@" + std::to_string(piece.group) + "/" + std::to_string(piece.initPiece)));
    EXPECT_EQ(
        names, (std::vector<std::string> { "i1.mp4", "a.m4s@0/0", "i2.mp4", "b.m4s@1/2", "c.m4s@2/0" }));
}

// The quoted values hold commas, in NAME and in CODECS, so an attribute list must not be split at
// a comma inside quotes. If it were, the attributes after it would be misread.
TEST(HlsPlaylist, AMasterNamesItsVariantsAndTheirAudio)
{
    const hlsplaylist::Master master = hlsplaylist::parseMaster(
        "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"en, main\",DEFAULT=YES,URI=\"a/en.m3u8\"\n"
        "#EXT-X-STREAM-INF:BANDWIDTH=2000000,RESOLUTION=1280x720,CODECS=\"avc1.64001f,mp4a.40.2\",AUDIO="
        "\"aud\"\n720.m3u8\n"
        "#EXT-X-STREAM-INF:BANDWIDTH=64000,CODECS=\"mp4a.40.2\"\naudio.m3u8\n",
        base);
    ASSERT_EQ(master.variants.size(), 2u);
    EXPECT_EQ(master.variants[0].url, "https://media.example/v/720.m3u8");
    EXPECT_EQ(master.variants[0].height, 720);
    EXPECT_EQ(master.variants[0].bandwidth, 2000000);
    // The variant carries only the name of its audio group; the rendition with that GROUP-ID holds
    // the address of the sound.
    EXPECT_EQ(master.variants[0].audioGroup, "aud");
    EXPECT_FALSE(master.variants[0].audioOnly);
    // The second variant has no resolution and lists nothing but an audio codec.
    EXPECT_TRUE(master.variants[1].audioOnly);
    ASSERT_EQ(master.renditions.size(), 1u);
    EXPECT_EQ(master.renditions[0].url, "https://media.example/v/a/en.m3u8");
    EXPECT_TRUE(master.renditions[0].isDefault);
}

// Candidates are written as bandwidth, then height, and the result is an index into them. With a
// limit of 720 both 720 entries fit, and 1500 beats 1200, so index 2 is chosen. With 719 only the
// 480 one fits. With 240 none fits, and the smallest picture is taken instead of nothing.
TEST(QualityChoice, TheBestBandwidthWithinTheHeightLimitElseTheSmallestPicture)
{
    const std::vector<QualityCandidate> candidates { { 800, 480 }, { 3000, 1080 }, { 1500, 720 },
        { 1200, 720 } };
    const std::vector<std::pair<std::optional<int>, int>> cases { { std::nullopt, 1 }, { 1080, 1 },
        { 720, 2 }, { 719, 0 }, { 480, 0 }, { 240, 0 } };
    // A failure prints the limit, with 0 standing for no limit.
    for (const auto& [limit, chosen] : cases)
        EXPECT_EQ(chooseQuality(candidates, limit), chosen) << limit.value_or(0);
    // Only an empty list gives -1 here, so a caller has to check for it before using the result as
    // an index.
    EXPECT_EQ(chooseQuality({}, std::nullopt), -1);
}

// The values filled in are id v1, bandwidth 500000, number 42 and time 90000. %05d pads 42 to
// 00042, while %01d sets a minimum width and cuts nothing off. A double dollar stands for one
// literal dollar, so cost$$$Number$ reads as cost, $, then the number.
TEST(DashManifest, TemplateIdentifiersAndWidths)
{
    const std::vector<std::tuple<const char*, const char*>> cases {
        { "$RepresentationID$/seg-$Number%05d$.m4s", "v1/seg-00042.m4s" },
        { "t$Time$-b$Bandwidth$.m4s", "t90000-b500000.m4s" },
        { "cost$$$Number$", "cost$42" },
        { "$Number%01d$", "42" },
    };
    for (const auto& [pattern, filled] : cases)
        EXPECT_EQ(dashmanifest::fillTemplate(pattern, "v1", 500000, 42, 90000), filled) << pattern;
    // An unknown identifier, one without its closing dollar and a width that does not end in d are
    // errors. Copying them through would produce addresses that merely look valid.
    for (const char* bad : { "$Unknown$", "$Number", "$Number%5x$" })
        EXPECT_THROW(dashmanifest::fillTemplate(bad, "v1", 1, 1, 1), StreamError) << bad;
}

// Wraps the given sets in a static manifest with a single period, whose length is therefore the
// whole duration. The BaseURL adds the folder x/, which is why expected addresses start with x/
// although the manifest itself is read from the root of the host.
std::string mpd(const std::string& inside, const std::string& duration = "PT10S")
{
    return "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" "
           "mediaPresentationDuration=\""
        + duration + "\"><BaseURL>https://cdn.example/x/</BaseURL><Period>" + inside + "</Period></MPD>";
}

// Lists the addresses without their host, to keep the expected values short. It cuts off a fixed
// number of characters and does not compare them, so it suits only tracks whose pieces all lie on
// cdn.example.
std::vector<std::string> urlsOf(const StreamTrack& track)
{
    std::vector<std::string> urls;
    for (const StreamPiece& piece : track.pieces)
        urls.push_back(piece.url.substr(std::string("https://cdn.example/").size()));
    return urls;
}

// With a timescale of 10 the period of 10 s is 100 ticks. The first entry repeats by 20 until the
// next one starts at 60, giving 0, 20 and 40; the second has one repeat, giving 60 and 75; the
// third has no t, goes on at 90 and repeats to 100, which leaves room for one piece.
TEST(DashManifest, ATimelineRepeatsUpToTheNextEntryOrThePeriodsEnd)
{
    const auto tracks = dashmanifest::parse(
        mpd("<AdaptationSet mimeType=\"video/mp4\"><SegmentTemplate timescale=\"10\" "
            "media=\"$RepresentationID$/$Time$.m4s\" "
            "initialization=\"$RepresentationID$/init.mp4\" startNumber=\"5\"><SegmentTimeline><S t=\"0\" "
            "d=\"20\" r=\"-1\"/>"
            "<S t=\"60\" d=\"15\" r=\"1\"/><S d=\"10\" r=\"-1\"/></SegmentTimeline></SegmentTemplate>"
            "<Representation id=\"lo\" bandwidth=\"100\" height=\"360\"/><Representation id=\"hi\" "
            "bandwidth=\"900\" height=\"1080\"/>"
            "</AdaptationSet>"),
        "https://cdn.example/m.mpd", 720);
    ASSERT_EQ(tracks.size(), 1u);
    // The limit of 720 rules out hi, so the pieces are those of lo. startNumber leaves no trace,
    // because the template uses $Time$ alone.
    EXPECT_EQ(urlsOf(tracks[0]),
        (std::vector<std::string> { "x/lo/init.mp4", "x/lo/0.m4s", "x/lo/20.m4s", "x/lo/40.m4s",
            "x/lo/60.m4s", "x/lo/75.m4s", "x/lo/90.m4s" }));
    EXPECT_DOUBLE_EQ(tracks[0].duration(), 10.0);
}

// A piece lasts 4000 / 1000 = 4 s, and 10.5 / 4 is rounded up to three pieces, numbered from
// startNumber 0. The last one is shortened to 2.5 s, so the durations add up to the period.
TEST(DashManifest, ATemplateByDurationNumbersEveryPieceOfThePeriod)
{
    const auto tracks
        = dashmanifest::parse(mpd("<AdaptationSet contentType=\"audio\"><Representation id=\"a\" "
                                  "bandwidth=\"64000\"><SegmentTemplate "
                                  "timescale=\"1000\" duration=\"4000\" startNumber=\"0\" "
                                  "media=\"a-$Number%03d$.m4s\"/></Representation></AdaptationSet>",
                                  "PT0H0M10.5S"),
            "https://cdn.example/m.mpd", std::nullopt);
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].kind, StreamTrack::Kind::Audio);
    EXPECT_EQ(urlsOf(tracks[0]), (std::vector<std::string> { "x/a-000.m4s", "x/a-001.m4s", "x/a-002.m4s" }));
    EXPECT_NEAR(tracks[0].duration(), 10.5, 1e-9);
}

// A DASH range includes its last byte, while a piece's to is exclusive: 0-99 becomes 0 to 100, and
// 100-199 becomes 100 to 200. Confusing the two would lose one byte at the end of each range.
TEST(DashManifest, ASegmentListAndASingleFileWithTheirRanges)
{
    const auto tracks = dashmanifest::parse(
        mpd("<AdaptationSet contentType=\"video\"><Representation id=\"v\" bandwidth=\"1\"><SegmentList "
            "duration=\"5\">"
            "<Initialization sourceURL=\"v.mp4\" range=\"0-99\"/><SegmentURL media=\"v.mp4\" "
            "mediaRange=\"100-199\"/>"
            "<SegmentURL media=\"v2.mp4\"/></SegmentList></Representation></AdaptationSet>"
            "<AdaptationSet contentType=\"audio\"><Representation id=\"a\" "
            "bandwidth=\"1\"><BaseURL>audio/a.mp4</BaseURL>"
            "<SegmentBase indexRange=\"800-999\"><Initialization "
            "range=\"0-799\"/></SegmentBase></Representation></AdaptationSet>"),
        "https://cdn.example/m.mpd", std::nullopt);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(urlsOf(tracks[0]), (std::vector<std::string> { "x/v.mp4", "x/v.mp4", "x/v2.mp4" }));
    EXPECT_EQ(std::make_pair(tracks[0].pieces[0].from, tracks[0].pieces[0].to),
        std::make_pair(qint64(0), qint64(100)));
    EXPECT_EQ(std::make_pair(tracks[0].pieces[1].from, tracks[0].pieces[1].to),
        std::make_pair(qint64(100), qint64(200)));
    EXPECT_TRUE(tracks[0].pieces[0].init);
    // With SegmentBase the whole file is one piece marked singleFile. Its initialisation range
    // does not become a piece of its own, since those bytes come with the file.
    EXPECT_EQ(urlsOf(tracks[1]), (std::vector<std::string> { "x/audio/a.mp4" }));
    EXPECT_TRUE(tracks[1].singleFile);
}

// The second period gives no duration and gets the rest, 7 - 3 = 4 s. Its numbers begin at 1
// again, and the BaseURL of the first period does not reach it. Both periods end up in one track,
// where initPiece counts over the whole list: m-init.mp4 is index 3.
TEST(DashManifest, EachPeriodIsAGroupOfItsOwnWithItsOwnInitialisation)
{
    const auto tracks = dashmanifest::parse(
        "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" "
        "mediaPresentationDuration=\"PT7S\">"
        "<Period id=\"ad\" duration=\"PT3S\"><BaseURL>https://ads.example/</BaseURL><AdaptationSet "
        "contentType=\"video\">"
        "<SegmentTemplate media=\"a$Number$.m4s\" initialization=\"a-init.mp4\" duration=\"2\"/>"
        "<Representation id=\"a\" bandwidth=\"1\"/></AdaptationSet></Period>"
        "<Period id=\"main\"><AdaptationSet contentType=\"video\"><SegmentTemplate media=\"m$Number$.m4s\" "
        "initialization=\"m-init.mp4\" duration=\"2\"/><Representation id=\"m\" "
        "bandwidth=\"1\"/></AdaptationSet></Period></MPD>",
        "https://cdn.example/x/m.mpd", std::nullopt);
    ASSERT_EQ(tracks.size(), 1u);
    // Full addresses are kept here, because the two hosts have names of equal length and urlsOf
    // would hide which one a piece comes from.
    std::vector<std::string> pieces;
    for (const StreamPiece& piece : tracks[0].pieces)
        pieces.push_back(piece.url
            + (piece.init ? "" : " @" + std::to_string(piece.group) + "/" + std::to_string(piece.initPiece)));
    EXPECT_EQ(pieces,
        (std::vector<std::string> { "https://ads.example/a-init.mp4", "https://ads.example/a1.m4s @0/0",
            "https://ads.example/a2.m4s @0/0", "https://cdn.example/x/m-init.mp4",
            "https://cdn.example/x/m1.m4s @1/3", "https://cdn.example/x/m2.m4s @1/3" }));
    // The last piece of each period is as long as what is left of it.
    EXPECT_DOUBLE_EQ(tracks[0].pieces[2].duration, 1.0);
    EXPECT_DOUBLE_EQ(tracks[0].duration(), 7.0);
}

// A manifest of today offers a picture in more than one set (other codecs, a set of key
// frames only for seeking) and its sound in several languages and roles.
TEST(DashManifest, ThePictureIsTheBestOfEverySetButKeyFramesOnlyAndTheSoundTheMainOne)
{
    // The wrong choices are made tempting: the key-frame set comes first with the highest
    // bandwidth, and the German sound comes before the English one with more bandwidth. Neither
    // order nor bandwidth alone gives the expected result.
    const std::string sets
        = "<AdaptationSet contentType=\"video\"><EssentialProperty "
          "schemeIdUri=\"http://dashif.org/guidelines/trickmode\" value=\"1\"/>"
          "<SegmentTemplate media=\"$RepresentationID$-$Number$.m4s\" duration=\"2\"/>"
          "<Representation id=\"trick\" bandwidth=\"9000000\" height=\"1080\"/></AdaptationSet>"
          "<AdaptationSet contentType=\"video\"><SegmentTemplate media=\"$RepresentationID$-$Number$.m4s\" "
          "duration=\"2\"/><Representation id=\"avc360\" bandwidth=\"400000\" height=\"360\"/>"
          "<Representation id=\"avc720\" bandwidth=\"1500000\" height=\"720\"/></AdaptationSet>"
          "<AdaptationSet contentType=\"video\"><SegmentTemplate media=\"$RepresentationID$-$Number$.m4s\" "
          "duration=\"2\"/><Representation id=\"hevc1080\" bandwidth=\"3000000\" height=\"1080\"/>"
          "</AdaptationSet>"
          "<AdaptationSet contentType=\"audio\" lang=\"de\"><Role schemeIdUri=\"urn:mpeg:dash:role:2011\" "
          "value=\"alternate\"/><SegmentTemplate media=\"$RepresentationID$-$Number$.m4s\" duration=\"2\"/>"
          "<Representation id=\"de\" bandwidth=\"128000\"/></AdaptationSet>"
          "<AdaptationSet contentType=\"audio\" lang=\"en\"><Role schemeIdUri=\"urn:mpeg:dash:role:2011\" "
          "value=\"main\"/><SegmentTemplate media=\"$RepresentationID$-$Number$.m4s\" duration=\"2\"/>"
          "<Representation id=\"en\" bandwidth=\"96000\"/></AdaptationSet>";
    // The choice runs over the representations of all ordinary picture sets together. No limit
    // takes the 1080 one from the last picture set; 240 fits none, so the smallest picture is
    // taken, from another set.
    const std::vector<std::pair<std::optional<int>, std::string>> cases {
        { std::nullopt, "x/hevc1080-1.m4s" },
        { 720, "x/avc720-1.m4s" },
        { 240, "x/avc360-1.m4s" },
    };
    for (const auto& [limit, picture] : cases) {
        const auto tracks = dashmanifest::parse(mpd(sets, "PT4S"), "https://cdn.example/m.mpd", limit);
        ASSERT_EQ(tracks.size(), 2u);
        EXPECT_EQ(urlsOf(tracks[0]).front(), picture) << limit.value_or(0);
        // The height limit has no effect on the sound. 4 s in pieces of 2 s make two.
        EXPECT_EQ(urlsOf(tracks[1]), (std::vector<std::string> { "x/en-1.m4s", "x/en-2.m4s" }));
    }
}

// 200 s in pieces of a millisecond would be 200,000 pieces, and r="100000" means one piece and
// 100,000 repeats, just one over the limit. The document with a DOCTYPE is refused although its
// root element is an MPD, and the page although it contains that word.
TEST(DashManifest, WhatIsNotAManifestOrHasNoBoundsIsRefused)
{
    const std::vector<std::pair<std::string, const char*>> cases {
        { "<html><body>MPD</body></html>", streamtexts::Unreadable },
        { "<?xml version=\"1.0\"?><!DOCTYPE MPD [<!ENTITY a \"aaaa\">]><MPD type=\"static\"/>",
            streamtexts::Unreadable },
        { mpd("<AdaptationSet contentType=\"video\"><Representation id=\"v\" "
              "bandwidth=\"1\"><SegmentTemplate "
              "media=\"$Number$\" duration=\"1\" timescale=\"1000\"/></Representation></AdaptationSet>",
              "PT200S"),
            streamtexts::TooManyPieces },
        { mpd("<AdaptationSet contentType=\"video\"><Representation id=\"v\" "
              "bandwidth=\"1\"><SegmentTemplate media=\"$Number$\">"
              "<SegmentTimeline><S d=\"1\" "
              "r=\"100000\"/></SegmentTimeline></SegmentTemplate></Representation></AdaptationSet>"),
            streamtexts::TooManyPieces },
        { mpd("<AdaptationSet contentType=\"video\"><Representation id=\"v\" "
              "bandwidth=\"1\"><BaseURL>ftp://cdn.example/v.mp4"
              "</BaseURL></Representation></AdaptationSet>"),
            streamtexts::BadAddress },
    };
    for (const auto& [text, reason] : cases) {
        try {
            dashmanifest::parse(text, "https://cdn.example/m.mpd", std::nullopt);
            // Reached only when parse returns normally, which is a failure in itself. A
            // StreamError with the wrong reason fails in the comparison below.
            ADD_FAILURE() << "taken: " << text;
        } catch (const StreamError& error) {
            EXPECT_STREQ(error.what(), reason) << text;
        }
    }
}

} // namespace
