// A stream of many pieces through the window: its master playlist's address
// typed into the face, the run started, the variant that the "Quality"
// setting allows fetched with its audio, and the row ending Complete with the
// joined file's name.

#include "listview/DownloadGrid.h"
#include "listview/DownloadListController.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/FfmpegMedia.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MadeStreams.h"

#include <QAbstractItemModel>
#include <QDir>
#include <algorithm>

namespace {

using WindowStreamTest = ShellTest;

TEST_F(WindowStreamTest, AMasterPlaylistDownloadsCompleteInTheQualityAllowed)
{
    LoopbackServer server;
    const QString made = m_home.filePath(QStringLiteral("made"));
    ASSERT_TRUE(madestreams::make(made,
        QString::fromLatin1(
            "-map 0:v -map 0:v -map 1:a -s:v:1 160x90 -b:v:0 600k -b:v:1 200k -f hls -hls_time 1 "
            "-hls_playlist_type vod -master_pl_name master.m3u8")
                .split(QLatin1Char(' '))
            << QStringLiteral("-var_stream_map")
            << QStringLiteral("v:0,agroup:aud v:1,agroup:aud a:0,agroup:aud")
            << QStringLiteral("out_%v.m3u8")));
    madestreams::serve(server, made, "/s");
    storeSetting(QStringLiteral("Any Site"), QStringLiteral("True"));
    storeSetting(QStringLiteral("Quality"), QStringLiteral("120p"));

    frmMain& window = start();
    window.settings().ChooseDownloadFolder(m_home.filePath(QStringLiteral("videos")));
    window.SetMovieVariable("_root.video_url", server.url("/s/master.m3u8"));
    window.Flash_FSCommand(QStringLiteral("IDC_FS_addDownloadURL"), {});
    window.runner().ToggleDownloading();

    ASSERT_EQ(window.list().at(0).statusText(), "Complete");
    EXPECT_EQ(window.list().at(0).FileName, "master.mp4");
    const QAbstractItemModel* rows = window.view().grid()->model();
    EXPECT_EQ(rows->index(0, 3).data().toString(), QStringLiteral("Complete"));
    const auto probe = ffmpegmedia::probe(m_home.filePath(QStringLiteral("videos/master.mp4")));
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->videoStreams, 1);
    EXPECT_EQ(probe->audioStreams, 1);
    EXPECT_NEAR(probe->seconds, madestreams::sourceSeconds, 0.1);
    // The small picture and the audio apart; nothing of the large one.
    const auto requests = server.requests();
    EXPECT_TRUE(std::ranges::any_of(
        requests, [](const RecordedRequest& r) { return r.target.starts_with("/s/out_1"); }));
    EXPECT_TRUE(std::ranges::any_of(
        requests, [](const RecordedRequest& r) { return r.target.starts_with("/s/out_2"); }));
    EXPECT_TRUE(std::ranges::none_of(
        requests, [](const RecordedRequest& r) { return r.target.starts_with("/s/out_0"); }));
}

} // namespace
