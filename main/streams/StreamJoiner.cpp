/*
 * Copies the packets of all tracks into one container without encoding anew. Each track becomes a
 * Source that reads its pieces as a series of stretches, and joinAs interleaves the sources by
 * decode time while shifting each stretch to follow the one before. join tries MP4 first and falls
 * back to Matroska when the codecs or the muxer rule MP4 out. The work goes to a temporary file in
 * the store's folder, which takes its final name only when complete.
 */
#include "streams/StreamJoiner.h"

#include "streams/PieceChainInput.h"
#include "streams/PieceStore.h"
#include "streams/StreamsLog.h"
#include "transfer/files/Trash.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

namespace {

constexpr AVRational microseconds { 1, AV_TIME_BASE };
// Turns of the copying loop between two calls of the pass callback.
constexpr int passEvery = 64;
// In lower case, because baseOf lowers the target's extension before it compares.
const char* const knownExtensions[]
    = { ".m3u8", ".m3u", ".mpd", ".mp4", ".m4v", ".mkv", ".ts", ".webm", ".mov" };

std::string errorText(int code)
{
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text {};
    av_strerror(code, text.data(), text.size());
    return text.data();
}

// One stretch of a track: the files that libavformat reads as one input.
struct Chain {
    std::vector<std::string> files;
};

// Splits a track wherever the group or the init piece changes, and puts the init piece at the head
// of each stretch that names one. With piece 0 as init, pieces 1 and 2 in group 0 and piece 3 in
// group 1, all naming piece 0, the stretches are 0, 1, 2 and 0, 3.
std::vector<Chain> chainsOf(const StreamTrack& track, int trackIndex, const PieceStore& store)
{
    std::vector<Chain> chains;
    std::optional<std::pair<int, int>> current;
    for (int i = 0; i < int(track.pieces.size()); ++i) {
        const StreamPiece& piece = track.pieces[std::size_t(i)];
        // Init pieces are no media of their own; they come in through the pieces that name them.
        if (piece.init)
            continue;
        const std::pair<int, int> key { piece.group, piece.initPiece };
        if (!current || *current != key) {
            current = key;
            chains.emplace_back();
            if (piece.initPiece >= 0)
                chains.back().files.push_back(store.donePath(trackIndex, piece.initPiece));
        }
        chains.back().files.push_back(store.donePath(trackIndex, i));
    }
    return chains;
}

struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};

// A track as it is read: its stretches one after another, and where it has come.
struct Source {
    std::vector<Chain> chains;
    std::size_t next = 0;
    // Declared before format so that it is destroyed after it: the format context reads through
    // this input.
    std::unique_ptr<PieceChainInput> input;
    std::unique_ptr<AVFormatContext, InputCloser> format;
    // The output streams it gives, -1 for none, and the output stream of each stream of
    // the current stretch.
    int videoOut = -1;
    int audioOut = -1;
    std::vector<int> outputOf;
    // Added to the timestamps of the current stretch, in microseconds.
    std::optional<std::int64_t> offset;
    // Where the track's written timestamps have come to, in microseconds.
    std::int64_t end = 0;
    // The latest decode time reached, by which the copying loop picks a track; end is the latest
    // moment at which shown or heard content stops, where the next stretch begins.
    std::int64_t position = 0;
    bool finished = false;
};

// Opens the source's next stretch; an error text when it cannot.
std::optional<std::string> openNext(Source& source)
{
    // The format goes before the input it reads from.
    source.format.reset();
    source.input.reset();
    // Running out of stretches is no error: the source is marked finished and its format stays
    // null.
    if (source.next >= source.chains.size()) {
        source.finished = true;
        return std::nullopt;
    }
    source.input = std::make_unique<PieceChainInput>(source.chains[source.next++].files);
    if (!source.input->open())
        return std::string("a piece is missing");
    AVFormatContext* context = avformat_alloc_context();
    if (!context)
        return std::string("out of memory");
    context->pb = source.input->context();
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    // On failure avformat_open_input frees the context itself, so source.format takes ownership
    // only after it succeeds.
    if (const int opened = avformat_open_input(&context, nullptr, nullptr, nullptr); opened < 0)
        return "the pieces are not media libavformat reads (" + errorText(opened) + ")";
    source.format.reset(context);
    if (const int found = avformat_find_stream_info(context, nullptr); found < 0)
        return "the pieces' streams cannot be read (" + errorText(found) + ")";
    // The next packet that is kept sets the offset anew; source.end carries over from the last
    // stretch.
    source.offset.reset();
    return std::nullopt;
}

int firstStreamOf(const AVFormatContext& context, AVMediaType type)
{
    for (unsigned i = 0; i < context.nb_streams; ++i) {
        if (context.streams[i]->codecpar->codec_type == type)
            return int(i);
    }
    return -1;
}

// Each stretch of a track maps its streams afresh, by media type: the first video and the
// first audio stream.
void mapStreams(Source& source)
{
    // A finished source has no format to look into.
    if (source.finished)
        return;
    // Streams left at -1 have their packets dropped by the copying loop. This has to be redone
    // after every openNext, since stream numbers may differ between stretches.
    source.outputOf.assign(source.format->nb_streams, -1);
    for (const auto& [type, out] :
        { std::pair(AVMEDIA_TYPE_VIDEO, source.videoOut), std::pair(AVMEDIA_TYPE_AUDIO, source.audioOut) }) {
        const int index = firstStreamOf(*source.format, type);
        if (out >= 0 && index >= 0)
            source.outputOf[std::size_t(index)] = out;
    }
}

} // namespace

StreamJoiner::StreamJoiner(const StreamPlan& plan, const PieceStore& store, Pass pass)
    : m_plan(plan)
    , m_store(store)
    , m_pass(std::move(pass))
{
}

std::string StreamJoiner::baseOf(const std::string& target)
{
    const auto slash = target.rfind('/');
    const auto dot = target.rfind('.');
    // A dot before the last slash belongs to a folder: "/a.b/film" comes back whole.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return target;
    std::string extension = target.substr(dot);
    std::ranges::transform(
        extension, extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // Only extensions of streams and videos are cut: "film.M3U8" becomes "film", while
    // "film.part1" stays and later becomes "film.part1.mp4".
    for (const char* known : knownExtensions) {
        if (extension == known)
            return target.substr(0, dot);
    }
    return target;
}

StreamJoiner::End StreamJoiner::join(const std::string& base, bool trashReplaced)
{
    m_failure.clear();
    bool codecsDoNotFit = false;
    const std::string mp4 = m_store.folder() + "/joined.mp4";
    End end = joinAs(mp4, "mp4", codecsDoNotFit);
    std::string extension = ".mp4";
    std::string temporary = mp4;
    // Only a misfit with MP4 earns a second try, which opens all pieces again from the start. Read
    // errors and cancels would not be cured by another container.
    if (end == End::Failed && codecsDoNotFit) {
        ::unlink(mp4.c_str());
        // The first try may have left the muxer's refusal here, which must not outlive a
        // successful second try.
        m_failure.clear();
        temporary = m_store.folder() + "/joined.mkv";
        extension = ".mkv";
        end = joinAs(temporary, "matroska", codecsDoNotFit);
    }
    if (end != End::Complete) {
        ::unlink(temporary.c_str());
        return end;
    }
    m_file = base + extension;
    struct stat standing { };
    // Only a regular file is moved to the trash. If that fails the download still wins, and the
    // rename below replaces the old file.
    if (trashReplaced && ::lstat(m_file.c_str(), &standing) == 0 && S_ISREG(standing.st_mode)
        && !trash::moveToTrash(m_file))
        qCWarning(lcStreams) << "no trash for" << m_file.c_str() << "; it is replaced";
    // rename puts the finished file in place in one step, so no half-written video ever stands at
    // the final name.
    if (std::rename(temporary.c_str(), m_file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        m_failure = "The joined video could not be put in place at " + m_file;
        return End::Failed;
    }
    return End::Complete;
}

StreamJoiner::End StreamJoiner::joinAs(
    const std::string& temporary, const char* formatName, bool& codecsDoNotFit)
{
    codecsDoNotFit = false;
    const auto fail = [this](const std::string& why) {
        m_failure = "The stream's pieces could not be joined: " + why;
        qCWarning(lcStreams) << m_failure.c_str();
        return End::Failed;
    };
    std::vector<Source> sources;
    // The first stretch of every track is opened up front, because the output's streams are made
    // from its codec parameters.
    for (int t = 0; t < int(m_plan.tracks.size()); ++t) {
        Source source;
        source.chains = chainsOf(m_plan.tracks[std::size_t(t)], t, m_store);
        if (const auto problem = openNext(source))
            return fail(*problem);
        // Moving a Source is fine although libavformat holds a pointer into its input: the input
        // lives on the heap and does not move.
        sources.push_back(std::move(source));
    }

    AVFormatContext* output = nullptr;
    if (avformat_alloc_output_context2(&output, nullptr, formatName, temporary.c_str()) < 0 || !output)
        return fail("no muxer for " + std::string(formatName));
    // Closes the file if it is still open and then frees the context, on every way out. join
    // removes the temporary file only after this has run.
    const std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> outputOwner(
        output, [](AVFormatContext* context) {
            if (context->pb)
                avio_closep(&context->pb);
            avformat_free_context(context);
        });

    // The video from the first track that has one; the audio from a track of audio
    // apart, else from the first track that has some.
    const auto addStream = [&](Source& source, AVMediaType type) -> bool {
        const int index = firstStreamOf(*source.format, type);
        if (index < 0)
            return false;
        const AVCodecParameters* parameters = source.format->streams[index]->codecpar;
        // Matroska takes whatever MP4 does not.
        if (std::string_view(formatName) == "mp4"
            && avformat_query_codec(output->oformat, parameters->codec_id, FF_COMPLIANCE_NORMAL) != 1)
            codecsDoNotFit = true;
        // A stream is added even when its codec does not fit; the caller gives up on MP4 once all
        // streams are chosen.
        AVStream* stream = avformat_new_stream(output, nullptr);
        if (!stream || avcodec_parameters_copy(stream->codecpar, parameters) < 0)
            return false;
        // The tag belongs to the container read from; zero lets the muxer choose its own.
        stream->codecpar->codec_tag = 0;
        // This is only a wish: writing the header may change the time base, so packets are later
        // rescaled to whatever the stream holds by then.
        stream->time_base = source.format->streams[index]->time_base;
        (type == AVMEDIA_TYPE_VIDEO ? source.videoOut : source.audioOut) = stream->index;
        return true;
    };
    bool haveVideo = false;
    for (Source& source : sources) {
        if (!haveVideo)
            haveVideo = addStream(source, AVMEDIA_TYPE_VIDEO);
    }
    bool haveAudio = false;
    for (int t = 0; t < int(sources.size()) && !haveAudio; ++t) {
        if (m_plan.tracks[std::size_t(t)].kind == StreamTrack::Kind::Audio)
            haveAudio = addStream(sources[std::size_t(t)], AVMEDIA_TYPE_AUDIO);
    }
    for (Source& source : sources) {
        if (!haveAudio)
            haveAudio = addStream(source, AVMEDIA_TYPE_AUDIO);
    }
    if (!haveVideo && !haveAudio)
        return fail("they hold neither video nor audio");
    // No reason is set here, because only the MP4 try can get this far with the flag set, and join
    // then goes on to Matroska.
    if (codecsDoNotFit)
        return End::Failed;
    for (Source& source : sources)
        mapStreams(source);

    if (const int opened = avio_open(&output->pb, temporary.c_str(), AVIO_FLAG_WRITE); opened < 0)
        return fail("the joined file cannot be written (" + errorText(opened) + ")");
    if (const int written = avformat_write_header(output, nullptr); written < 0) {
        // MP4 may refuse a stream that passed the codec query, so this too leads to the second
        // try; a refusal by Matroska is final.
        codecsDoNotFit = std::string_view(formatName) == "mp4";
        return fail("the muxer refuses the streams (" + errorText(written) + ")");
    }

    // The last decode time written to each output stream, in that stream's time base.
    std::vector<std::int64_t> lastDts(output->nb_streams, AV_NOPTS_VALUE);
    const std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(
        av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
    if (!packet)
        return fail("out of memory");
    int count = 0;
    for (;;) {
        // The track that is furthest behind goes next, so that the muxer holds little.
        Source* source = nullptr;
        for (Source& candidate : sources) {
            // A source that feeds no output is never read. On equal positions the earlier track
            // goes first.
            if (!candidate.finished && (candidate.videoOut >= 0 || candidate.audioOut >= 0)
                && (!source || candidate.position < source->position))
                source = &candidate;
        }
        if (!source)
            break;
        if (++count % passEvery == 0 && m_pass && m_pass())
            return End::Cancelled;
        const int got = av_read_frame(source->format.get(), packet.get());
        if (got < 0) {
            if (got != AVERROR_EOF)
                return fail("a piece cannot be read (" + errorText(got) + ")");
            // The end that libavformat reports is not enough: the input must also have been read
            // whole, or the video would silently lack a part.
            if (!source->input->readWhole())
                return fail("a piece was not read to its end");
            // After the last stretch this marks the source finished, mapStreams does nothing, and
            // the loop stops choosing it.
            if (const auto problem = openNext(*source))
                return fail(*problem);
            mapStreams(*source);
            continue;
        }
        const int out = packet->stream_index < int(source->outputOf.size())
            ? source->outputOf[std::size_t(packet->stream_index)]
            : -1;
        // Packets of unmapped streams, and those with no timestamp to place them by, are released
        // so that the packet can be filled again.
        if (out < 0 || (packet->dts == AV_NOPTS_VALUE && packet->pts == AV_NOPTS_VALUE)) {
            av_packet_unref(packet.get());
            continue;
        }
        const AVRational inBase = source->format->streams[packet->stream_index]->time_base;
        if (packet->dts == AV_NOPTS_VALUE)
            packet->dts = packet->pts;
        if (packet->pts == AV_NOPTS_VALUE)
            packet->pts = packet->dts;
        // Makes the stretch's first kept packet land where the track has come to. If the first
        // stretch starts at 10 s, the offset is -10 s; if it ends at 6 s and the next one starts
        // at 0, that one's offset is +6 s. One offset serves both video and audio of the stretch,
        // which keeps them in step.
        if (!source->offset)
            source->offset = source->end - av_rescale_q(packet->dts, inBase, microseconds);
        // The offset is held in microseconds because streams differ in time base: -10 s is
        // -900,000 ticks at 1/90000.
        const std::int64_t shift = av_rescale_q(*source->offset, microseconds, inBase);
        packet->pts += shift;
        packet->dts += shift;
        // An unknown duration counts as 0.
        const std::int64_t endsAt
            = av_rescale_q(packet->pts + std::max<std::int64_t>(packet->duration, 0), inBase, microseconds);
        source->position = std::max(source->position, av_rescale_q(packet->dts, inBase, microseconds));
        source->end = std::max(source->end, endsAt);
        AVStream* stream = output->streams[out];
        av_packet_rescale_ts(packet.get(), inBase, stream->time_base);
        std::int64_t& last = lastDts[std::size_t(out)];
        // Decode times have to rise within a stream, but overlapping stretches can repeat them:
        // after 3000, another 3000 is written as 3001.
        if (last != AV_NOPTS_VALUE && packet->dts <= last)
            packet->dts = last + 1;
        // Raising the decode time may have carried it past the presentation time, which a muxer
        // does not accept.
        packet->pts = std::max(packet->pts, packet->dts);
        last = packet->dts;
        packet->stream_index = out;
        packet->pos = -1;
        if (const int written = av_interleaved_write_frame(output, packet.get()); written < 0)
            return fail("the joined file cannot be written (" + errorText(written) + ")");
    }
    if (const int written = av_write_trailer(output); written < 0)
        return fail("the joined file cannot be finished (" + errorText(written) + ")");
    // Closed by hand, since the last buffered bytes may fail to be written only now and the
    // owner's deleter ignores that result. The pointer is null afterwards, so the deleter does not
    // close it twice.
    if (avio_closep(&output->pb) < 0)
        return fail("the joined file cannot be written");
    return End::Complete;
}
