/*
 * Turns the XML text of a static MPD into at most one video and one audio track, each a flat list
 * of pieces with resolved addresses. readTree builds a small element tree; parse walks its periods
 * in order, picks a representation per track, merges the segment rules from the outer level
 * inwards and has addPeriodPieces append the pieces. Input that cannot be used ends in a
 * StreamError, while an unreadable number or duration mostly falls back to a default that the
 * later steps check.
 */
#include "streams/DashManifest.h"

#include "streams/QualityChoice.h"
#include "streams/StreamAddress.h"
#include "streams/StreamError.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>

namespace {

// A manifest deeper than this is not one.
constexpr int maxElementDepth = 32;

// One XML element, owning its children. Names are kept without their namespace prefix, and text
// gathers the element's own characters, not those of its children.
struct Element {
    QString name;
    std::map<QString, QString> attributes;
    QString text;
    std::vector<std::unique_ptr<Element>> children;

    // A missing attribute gives a null string, which callers test with isEmpty(), so absent and
    // empty count as the same.
    QString attribute(const char* key) const
    {
        const auto found = attributes.find(QLatin1String(key));
        return found == attributes.end() ? QString() : found->second;
    }
    // Looks at direct children only and returns the first match; the pointer is good as long as
    // the tree is.
    const Element* child(const char* childName) const
    {
        for (const auto& c : children) {
            if (c->name == QLatin1String(childName))
                return c.get();
        }
        return nullptr;
    }
    std::vector<const Element*> all(const char* childName) const
    {
        std::vector<const Element*> found;
        for (const auto& c : children) {
            if (c->name == QLatin1String(childName))
                found.push_back(c.get());
        }
        return found;
    }
};

// Keeps the path from the root to the current element in open, so its size is the current depth
// and its last entry is the parent of whatever comes next.
std::unique_ptr<Element> readTree(std::string_view text)
{
    QXmlStreamReader reader(QByteArray(text.data(), qsizetype(text.size())));
    std::unique_ptr<Element> root;
    std::vector<Element*> open;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // A manifest has no use for declarations of its own, which could only blow it up.
            throw StreamError(streamtexts::Unreadable);
        case QXmlStreamReader::StartElement: {
            // The root opens at size 0, so 32 nested levels pass and the 33rd is refused. The
            // bound also limits the recursion when the tree is destroyed, as each element deletes
            // its children.
            if (open.size() >= std::size_t(maxElementDepth))
                throw StreamError(streamtexts::Unreadable);
            auto element = std::make_unique<Element>();
            element->name = reader.name().toString();
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                element->attributes[attribute.name().toString()] = attribute.value().toString();
            Element* raw = element.get();
            if (open.empty())
                root = std::move(element);
            else
                open.back()->children.push_back(std::move(element));
            // The raw pointer survives the move and any growth of the children vector, because the
            // element itself stays where it is on the heap.
            open.push_back(raw);
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (!open.empty())
                open.back()->text += reader.text();
            break;
        default:
            break;
        }
    }
    // A syntax error or a text cut short also makes atEnd() true, so the loop ends normally and
    // the half-built tree has to be refused here.
    if (reader.hasError() || !root || root->name != QLatin1String("MPD"))
        throw StreamError(streamtexts::Unreadable);
    return root;
}

// An ISO 8601 duration ("PT1H2M3.5S", "P1DT2H"), in seconds; 0 when there is none.
double secondsOf(const QString& text)
{
    // The groups are days, hours, minutes and seconds; one that is absent converts to 0.
    // "PT1H2M3.5S" gives 3600 + 120 + 3.5 = 3723.5. Years and months are not matched, so such a
    // text gives 0, which parse treats as not stated.
    static const QRegularExpression pattern(
        QStringLiteral("^P(?:(\\d+(?:\\.\\d+)?)D)?(?:T(?:(\\d+(?:\\.\\d+)?)H)?(?:(\\d+(?:\\.\\d+)?)M)?(?:("
                       "\\d+(?:\\.\\d+)?)S)?)?$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return 0;
    return match.captured(1).toDouble() * 86400 + match.captured(2).toDouble() * 3600
        + match.captured(3).toDouble() * 60 + match.captured(4).toDouble();
}

// The whole trimmed text must be an integer that fits: an empty text, "2.5" or an overflowing
// number all give the fallback.
qint64 numberOf(const QString& text, qint64 fallback)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : fallback;
}

// "FIRST-LAST" (inclusive) as [from, to).
std::pair<qint64, qint64> rangeOf(const QString& text)
{
    // Without a dash, left(-1) and mid(0) both return the whole text, so "5" would pass as 5 to 5;
    // hence the separate test for dash < 0. "0-99" becomes {0, 100}, and an open end such as
    // "500-" is refused.
    const auto dash = text.indexOf(QLatin1Char('-'));
    bool okFirst = false;
    bool okLast = false;
    const qint64 first = text.left(dash).trimmed().toLongLong(&okFirst);
    const qint64 last = text.mid(dash + 1).trimmed().toLongLong(&okLast);
    if (dash < 0 || !okFirst || !okLast || first < 0 || last < first)
        throw StreamError(streamtexts::Unreadable);
    return { first, last + 1 };
}

// Meant to be nested from the manifest down to the representation, each result being the parent of
// the next level. Only the first BaseURL of a level counts; a level without one passes its
// parent's on.
std::string baseOf(const Element& element, const std::string& parentBase)
{
    if (const Element* base = element.child("BaseURL"))
        return streamaddress::resolve(parentBase, base->text.trimmed().toStdString());
    return parentBase;
}

// The segment rules of a representation: its own over its adaptation set's.
struct SegmentRules {
    // Pointers here lead into the element tree, which must outlive the rules.
    std::map<QString, QString> templateAttributes;
    const Element* timeline = nullptr;
    const Element* list = nullptr;
    const Element* base = nullptr;
    bool hasTemplate = false;
};

// Call it from the outermost level inwards, as later calls win. Template attributes are replaced
// one by one: a set's media and timescale remain when the representation's template states only
// startNumber. A timeline or list is replaced whole.
void mergeRules(SegmentRules& rules, const Element& level)
{
    if (const Element* segmentTemplate = level.child("SegmentTemplate")) {
        rules.hasTemplate = true;
        for (const auto& [key, value] : segmentTemplate->attributes)
            rules.templateAttributes[key] = value;
        if (const Element* timeline = segmentTemplate->child("SegmentTimeline"))
            rules.timeline = timeline;
    }
    if (const Element* list = level.child("SegmentList"))
        rules.list = list;
    if (const Element* base = level.child("SegmentBase"))
        rules.base = base;
}

// Tries contentType, then the part of mimeType before the slash ("video/mp4" gives "video"), then
// the first representation that has a mimeType. An empty result matches neither kind, so setsOf
// leaves the set out.
QString kindOf(const Element& set)
{
    QString type = set.attribute("contentType");
    if (type.isEmpty())
        type = set.attribute("mimeType").section(QLatin1Char('/'), 0, 0);
    if (type.isEmpty()) {
        for (const Element* representation : set.all("Representation")) {
            type = representation->attribute("mimeType").section(QLatin1Char('/'), 0, 0);
            if (!type.isEmpty())
                break;
        }
    }
    return type;
}

// An empty value accepts the property whatever its value is; the trick mode test relies on that.
bool hasProperty(const Element& element, const char* kind, const QString& scheme, const QString& value = {})
{
    for (const Element* property : element.all(kind)) {
        if (property->attribute("schemeIdUri") == scheme
            && (value.isEmpty() || property->attribute("value") == value))
            return true;
    }
    return false;
}

// The adaptation sets of a kind ("video", "audio") that a file can be made of: not a set of
// key frames only, which a player offers for seeking fast.
std::vector<const Element*> setsOf(const Element& period, QLatin1String kind)
{
    static const QString trickMode = QStringLiteral("http://dashif.org/guidelines/trickmode");
    std::vector<const Element*> sets;
    for (const Element* set : period.all("AdaptationSet")) {
        if (kindOf(*set) == kind && !hasProperty(*set, "EssentialProperty", trickMode))
            sets.push_back(set);
    }
    return sets;
}

// The set whose role is "main", else the first; nullptr when there is none.
const Element* mainSet(const std::vector<const Element*>& sets)
{
    static const QString roles = QStringLiteral("urn:mpeg:dash:role:2011");
    const auto main = std::ranges::find_if(
        sets, [](const Element* set) { return hasProperty(*set, "Role", roles, QStringLiteral("main")); });
    return main != sets.end() ? *main : sets.empty() ? nullptr : sets.front();
}

// One protected representation marks the whole set, even when the others carry no
// ContentProtection.
bool isProtected(const Element& set)
{
    if (set.child("ContentProtection"))
        return true;
    for (const Element* representation : set.all("Representation")) {
        if (representation->child("ContentProtection"))
            return true;
    }
    return false;
}

// The limit is tested at each piece, so a timeline entry with an enormous repeat count stops soon
// after the limit instead of filling memory first.
void addPiece(StreamTrack& track, StreamPiece piece)
{
    track.pieces.push_back(std::move(piece));
    if (track.pieces.size() > streamlimits::maxPieces)
        throw StreamError(streamtexts::TooManyPieces);
}

// The pieces of one representation in one period, appended to track.
void addPeriodPieces(StreamTrack& track, const Element& representation, const SegmentRules& rules,
    const std::string& base, double periodSeconds, int group)
{
    const std::string id = representation.attribute("id").toStdString();
    const qint64 bandwidth = numberOf(representation.attribute("bandwidth"), 0);
    // An index into track.pieces, which already holds the earlier periods' pieces; -1 means the
    // media pieces need no initialization. With 10 pieces present, this period's initialization
    // gets index 10, so it must be added before the media that refer to it.
    int initPiece = -1;
    const auto addInit = [&](StreamPiece init) {
        init.init = true;
        init.group = group;
        initPiece = int(track.pieces.size());
        addPiece(track, std::move(init));
    };

    if (rules.hasTemplate) {
        const auto get = [&](const char* key) {
            const auto found = rules.templateAttributes.find(QLatin1String(key));
            return found == rules.templateAttributes.end() ? QString() : found->second;
        };
        // At least 1, since the durations below are divided by it.
        const qint64 timescale = std::max<qint64>(1, numberOf(get("timescale"), 1));
        const qint64 startNumber = numberOf(get("startNumber"), 1);
        const std::string media = get("media").toStdString();
        if (media.empty())
            throw StreamError(streamtexts::Unreadable);
        if (const QString initialization = get("initialization"); !initialization.isEmpty()) {
            StreamPiece init;
            // An initialization piece has no number or time of its own, so both are filled in as
            // 0.
            init.url = streamaddress::resolve(
                base, dashmanifest::fillTemplate(initialization.toStdString(), id, bandwidth, 0, 0));
            addInit(std::move(init));
        }
        const auto addMedia = [&](qint64 number, qint64 time, double seconds) {
            StreamPiece piece;
            piece.url = streamaddress::resolve(
                base, dashmanifest::fillTemplate(media, id, bandwidth, number, time));
            piece.duration = seconds;
            piece.group = group;
            piece.initPiece = initPiece;
            addPiece(track, std::move(piece));
        };
        if (rules.timeline) {
            // The end in timescale units, on the same axis as the entries' t, which starts at the
            // presentation offset. 10 seconds at timescale 1000 with an offset of 5000 end at
            // 15000.
            const qint64 periodEnd = qint64(std::llround(periodSeconds * double(timescale)))
                + numberOf(get("presentationTimeOffset"), 0);
            qint64 time = 0;
            qint64 number = startNumber;
            const std::vector<const Element*> entries = rules.timeline->all("S");
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const Element& s = *entries[i];
                // An entry without t goes on where the previous one ended, which is where the loop
                // below leaves time.
                time = numberOf(s.attribute("t"), time);
                const qint64 d = numberOf(s.attribute("d"), 0);
                qint64 repeat = numberOf(s.attribute("r"), 0);
                // A zero duration would divide by zero in the repeat count.
                if (d <= 0)
                    throw StreamError(streamtexts::Unreadable);
                if (repeat < 0) {
                    // Up to the next entry's start, or to the period's end.
                    const qint64 until = i + 1 < entries.size()
                        ? numberOf(entries[i + 1]->attribute("t"), periodEnd)
                        : periodEnd;
                    // Rounds up, so that the last piece may reach past the end rather than leave a
                    // gap. From 0 until 25 with d = 10 this is 34 / 10 - 1 = 2 repeats: pieces at
                    // 0, 10 and 20. An end already reached still leaves one piece.
                    repeat = until > time ? (until - time + d - 1) / d - 1 : 0;
                }
                // r counts the repeats after the first piece, hence <=: r = 2 makes three pieces.
                // The number runs on across entries.
                for (qint64 k = 0; k <= repeat; ++k) {
                    addMedia(number++, time, double(d) / double(timescale));
                    time += d;
                }
            }
        } else {
            // Without a timeline the pieces are equally long and their count follows from the
            // period, so both lengths must be known.
            const qint64 duration = numberOf(get("duration"), 0);
            if (duration <= 0 || periodSeconds <= 0)
                throw StreamError(streamtexts::Unreadable);
            // 10 seconds in pieces of 4 give 2.5, so 3 pieces. The small subtraction keeps a
            // rounding error from adding an empty one: 3.0000000002 still counts as 3.
            const double count = std::ceil(periodSeconds * double(timescale) / double(duration) - 1e-9);
            // Compared as a double, before the cast below, because a value too large for qint64
            // has no defined conversion.
            if (count > double(streamlimits::maxPieces))
                throw StreamError(streamtexts::TooManyPieces);
            for (qint64 k = 0; k < qint64(count); ++k) {
                const double left = periodSeconds - double(k * duration) / double(timescale);
                // The last piece gets what is left of the period: 10 seconds in pieces of 4 last
                // 4, 4 and 2.
                addMedia(startNumber + k, k * duration, std::min(left, double(duration) / double(timescale)));
            }
        }
        return;
    }

    if (rules.list) {
        const qint64 timescale = std::max<qint64>(1, numberOf(rules.list->attribute("timescale"), 1));
        // A list without a duration gives its pieces 0 seconds; unlike in a template, the count
        // comes from the entries, so this is no error.
        const double seconds = double(numberOf(rules.list->attribute("duration"), 0)) / double(timescale);
        if (const Element* initialization = rules.list->child("Initialization")) {
            StreamPiece init;
            const QString source = initialization->attribute("sourceURL");
            // Without a sourceURL the initialization lies in the representation's own file,
            // usually picked out by the range. The SegmentURL entries below treat a missing media
            // the same way.
            init.url = source.isEmpty() ? base : streamaddress::resolve(base, source.toStdString());
            if (const QString range = initialization->attribute("range"); !range.isEmpty())
                std::tie(init.from, init.to) = rangeOf(range);
            addInit(std::move(init));
        }
        for (const Element* segment : rules.list->all("SegmentURL")) {
            StreamPiece piece;
            const QString media = segment->attribute("media");
            piece.url = media.isEmpty() ? base : streamaddress::resolve(base, media.toStdString());
            if (const QString range = segment->attribute("mediaRange"); !range.isEmpty())
                std::tie(piece.from, piece.to) = rangeOf(range);
            piece.duration = seconds;
            piece.group = group;
            piece.initPiece = initPiece;
            addPiece(track, std::move(piece));
        }
        return;
    }

    // SegmentBase, or nothing at all: the representation is its BaseURL, one file.
    StreamPiece whole;
    whole.url = base;
    whole.duration = periodSeconds;
    whole.group = group;
    addPiece(track, std::move(whole));
    // The template and list branches return earlier, so they do not set this mark.
    track.singleFile = true;
}

} // namespace

// Stops at the first start tag, so cutting the text at 4096 bytes does no harm as long as that tag
// is complete by then; otherwise the reader reports an error and the answer is false.
bool dashmanifest::isManifest(std::string_view text)
{
    QXmlStreamReader reader(QByteArray(text.data(), qsizetype(std::min<std::size_t>(text.size(), 4096))));
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            return reader.name() == QLatin1String("MPD");
    }
    return false;
}

// Copies the text between identifiers and replaces each $...$ pair.
// "$RepresentationID$/$Number%05d$.m4s" with id "v1" and number 7 becomes "v1/00007.m4s". "$$"
// stands for one dollar sign; a dollar sign without a partner or an unknown identifier is refused.
std::string dashmanifest::fillTemplate(std::string_view pattern, const std::string& representationId,
    qint64 bandwidth, qint64 number, qint64 time)
{
    std::string out;
    std::size_t at = 0;
    while (at < pattern.size()) {
        const auto open = pattern.find('$', at);
        if (open == std::string_view::npos) {
            out += pattern.substr(at);
            break;
        }
        out += pattern.substr(at, open - at);
        const auto close = pattern.find('$', open + 1);
        if (close == std::string_view::npos)
            throw StreamError(streamtexts::Unreadable);
        const std::string_view name = pattern.substr(open + 1, close - open - 1);
        at = close + 1;
        if (name.empty()) {
            out += '$';
            continue;
        }
        const auto percent = name.find('%');
        // Without a percent sign the position is npos, and substr then takes the whole name.
        const std::string_view identifier = name.substr(0, percent);
        if (identifier == "RepresentationID") {
            out += representationId;
            continue;
        }
        qint64 value = 0;
        if (identifier == "Number")
            value = number;
        else if (identifier == "Time")
            value = time;
        else if (identifier == "Bandwidth")
            value = bandwidth;
        else
            throw StreamError(streamtexts::Unreadable);
        std::string digits = std::to_string(value);
        if (percent != std::string_view::npos) {
            // "%0Nd": at least N digits, zeros before.
            const std::string_view format = name.substr(percent + 1);
            // The width stands between the leading 0 and the final d: "05d" gives 5, while "0d"
            // has no digits and is refused. The cap of 32 bounds the padding a manifest can ask
            // for.
            int width = 0;
            if (format.size() < 2 || format.front() != '0' || format.back() != 'd'
                || std::from_chars(format.data() + 1, format.data() + format.size() - 1, width).ec
                    != std::errc()
                || width > 32)
                throw StreamError(streamtexts::Unreadable);
            // Only pads, never cuts: 123456 at width 5 keeps its six digits.
            if (int(digits.size()) < width)
                digits.insert(0, std::size_t(width) - digits.size(), '0');
        }
        out += digits;
    }
    return out;
}

std::vector<StreamTrack> dashmanifest::parse(
    std::string_view text, const std::string& address, std::optional<int> heightLimit)
{
    // Periods, sets, representations and rules below are raw pointers or references into this
    // tree, so it has to live until the pieces are made.
    const std::unique_ptr<Element> mpd = readTree(text);
    if (mpd->attribute("type") == QLatin1String("dynamic"))
        throw StreamError(streamtexts::Live);
    const std::string mpdBase = baseOf(*mpd, address);
    const double total = secondsOf(mpd->attribute("mediaPresentationDuration"));
    const std::vector<const Element*> periods = mpd->all("Period");
    if (periods.empty())
        throw StreamError(streamtexts::NoPieces);

    StreamTrack video;
    video.kind = StreamTrack::Kind::Video;
    StreamTrack audio;
    audio.kind = StreamTrack::Kind::Audio;
    double periodStart = 0;
    for (std::size_t p = 0; p < periods.size(); ++p) {
        const Element& period = *periods[p];
        // A stated start wins; otherwise periodStart still holds the end of the previous period,
        // added up at the foot of the loop.
        if (const QString start = period.attribute("start"); !start.isEmpty())
            periodStart = secondsOf(start);
        // The length is the period's own duration, else the distance to the next period's start,
        // else the rest of the total. With a total of 100 and starts at 0 and 30, the periods last
        // 30 and 70. It can stay 0 or less when nothing is stated; addPeriodPieces refuses that
        // where it has to count pieces.
        double seconds = secondsOf(period.attribute("duration"));
        if (seconds <= 0 && p + 1 < periods.size())
            seconds = secondsOf(periods[p + 1]->attribute("start")) - periodStart;
        if (seconds <= 0)
            seconds = total - periodStart;
        const std::string periodBase = baseOf(period, mpdBase);

        for (StreamTrack* track : { &video, &audio }) {
            const std::vector<const Element*> sets
                = setsOf(period, QLatin1String(track == &video ? "video" : "audio"));
            // The picture: the best of every set (each may hold other codecs); the sound: the
            // main set's, which commentaries and other languages are not.
            std::vector<std::pair<const Element*, const Element*>> representations;
            std::vector<QualityCandidate> candidates;
            for (const Element* set : sets) {
                if (track == &audio && set != mainSet(sets))
                    continue;
                for (const Element* representation : set->all("Representation")) {
                    representations.emplace_back(set, representation);
                    // Filled in step with representations, because the index that chooseQuality
                    // returns is used in both.
                    candidates.push_back({ numberOf(representation->attribute("bandwidth"), 0),
                        int(numberOf(representation->attribute("height"), 0)) });
                }
            }
            const int chosen = chooseQuality(candidates, track == &video ? heightLimit : std::nullopt);
            // Nothing to take for this track in this period; the other track and later periods go
            // on.
            if (chosen < 0)
                continue;
            const auto [set, representationPointer] = representations[std::size_t(chosen)];
            // Only the set of the chosen representation is tested, so a protected set that was not
            // picked does not stop the download.
            if (isProtected(*set))
                throw StreamError(streamtexts::Protected);
            const Element& representation = *representationPointer;
            SegmentRules rules;
            // Outer level first, so that the representation has the last word.
            mergeRules(rules, period);
            mergeRules(rules, *set);
            mergeRules(rules, representation);
            const std::string base = baseOf(representation, baseOf(*set, periodBase));
            // The track reports the highest bandwidth among the representations chosen for its
            // periods.
            track->bandwidth = std::max(track->bandwidth, candidates[std::size_t(chosen)].bandwidth);
            addPeriodPieces(*track, representation, rules, base, seconds, int(p));
            // addPiece limits each track alone; this limits the two together.
            if (video.pieces.size() + audio.pieces.size() > streamlimits::maxPieces)
                throw StreamError(streamtexts::TooManyPieces);
        }
        periodStart += seconds;
    }
    std::vector<StreamTrack> tracks;
    for (StreamTrack* track : { &video, &audio }) {
        // A track without pieces is left out, so a manifest with sound only gives audio as the
        // first entry: callers must go by kind, not by position.
        if (!track->pieces.empty())
            tracks.push_back(std::move(*track));
    }
    if (tracks.empty())
        throw StreamError(streamtexts::NoPieces);
    return tracks;
}
