/*
 * Collects the addresses in an HTML page that may be its video. libxml2 parses the page once and
 * calls back into a Reader, which sorts what it meets into one list for each kind of finding while
 * it gathers script and title text on the side. Text is only judged when its element closes: a
 * script is then read as JSON-LD or searched for quoted stream addresses, and the sources of a
 * video are ranked. After the parse the lists are walked in a fixed order, and each address is
 * resolved, filtered and stripped of duplicates. Resolving waits until then because a base element
 * may change what a relative address means.
 */
#include "resolve/VideoCandidates.h"

#include "resolve/MediaAnswer.h"
#include "transfer/text/AsciiCase.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <algorithm>
#include <array>
#include <charconv>
#include <libxml/HTMLparser.h>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_set>

namespace videocandidates {

namespace {

using Kind = VideoCandidate::Kind;

// JSON-LD deeper than this is no description of a video.
constexpr int MaxJsonDepth = 32;
// A quoted string longer than this in a script is data, not an address.
constexpr std::size_t MaxScriptString = 8 * 1024;

// The order is a ranking: Reader keeps one list per index and takes them in turn, so a secure_url
// late in the page still comes before a plain og:video at its top. The names must stay in lower
// case, because they are compared with a lowered key.
constexpr std::array<std::string_view, 4> VideoMetaNames { "og:video:secure_url", "og:video:url", "og:video",
    "twitter:player:stream" };

// JSON-LD as page templates write it, made JSON: the CDATA section or comment it is wrapped
// in taken off, line breaks and tabs inside strings made spaces, a comma before a closing
// bracket dropped.
std::string tidiedJson(std::string_view text)
{
    // Takes one mark off one end, together with the blanks outside it. A text without the mark
    // keeps its blanks.
    const auto strip = [&text](std::string_view mark, bool atStart) {
        const std::size_t at = atStart ? text.find_first_not_of(" \t\r\n") : text.find_last_not_of(" \t\r\n");
        if (at == std::string_view::npos)
            return;
        if (atStart && text.substr(at).starts_with(mark))
            text.remove_prefix(at + mark.size());
        else if (!atStart && text.substr(0, at + 1).ends_with(mark))
            text.remove_suffix(text.size() - (at + 1) + mark.size());
    };
    // Each mark is tried once, in this order, so a comment inside a CDATA section is unwrapped
    // too.
    for (const std::string_view start : { "//<![CDATA[", "<![CDATA[", "<!--" })
        strip(start, true);
    // The longer mark has to come first: taking off "]]>" alone would leave its "//" behind in the
    // JSON.
    for (const std::string_view end : { "//]]>", "]]>", "-->" })
        strip(end, false);
    std::string out;
    out.reserve(text.size());
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // An escape is copied as a pair, so that the quote in \" is not mistaken for the end
            // of the string.
            if (c == '\\' && i + 1 < text.size()) {
                out += c;
                out += text[++i];
                continue;
            }
            inString = c != '"';
            out += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
            continue;
        }
        if (c == ',') {
            // Looks past blanks for the bracket, so "[1, ]" becomes "[1 ]". Commas inside strings
            // never get here.
            const std::size_t next = text.find_first_not_of(" \t\r\n", i + 1);
            if (next != std::string_view::npos && (text[next] == '}' || text[next] == ']'))
                continue;
        }
        inString = c == '"';
        out += c;
    }
    return out;
}

// As found in the page, before it is resolved against the page's address.
struct Found {
    Kind kind;
    std::string where;
    // For findings in a script this is counted from the line of the script element.
    int line;
    std::string value;
};

// One <video> element and what it offers.
struct VideoElement {
    struct Source {
        Found found;
        // Lower is better; it decides only between sources with equal size hints.
        int typeRank = 0;
        // Larger is better; 0 means that the page names no size.
        long long sizeHint = 0;
    };
    std::optional<Found> src;
    std::vector<Source> sources;
};

// The view borrows the parser's memory, so whatever outlives the callback has to be copied into a
// std::string. Null becomes an empty view, since a string_view must not be built from a null
// pointer.
std::string_view text(const xmlChar* value)
{
    return value ? std::string_view(reinterpret_cast<const char*>(value)) : std::string_view();
}

// libxml2 passes attributes as a flat array of name, value, name, value, closed by a null name, or
// as a null pointer when there are none. An attribute without a value gives an empty view, which
// callers can tell from nullopt, so a bare "src" still counts as present.
std::optional<std::string_view> attribute(const xmlChar** attributes, std::string_view name)
{
    if (!attributes)
        return std::nullopt;
    for (const xmlChar** a = attributes; a[0]; a += 2) {
        if (text(a[0]) == name)
            return text(a[1]);
    }
    return std::nullopt;
}

std::string trimmedText(std::string_view value)
{
    const auto first = value.find_first_not_of(" \t\r\n\f");
    if (first == std::string_view::npos)
        return {};
    // Cannot fail here: the search above has already found a character that is not blank.
    const auto last = value.find_last_not_of(" \t\r\n\f");
    return std::string(value.substr(first, last - first + 1));
}

// Blanks of every kind run together into one space.
std::string collapsedBlanks(std::string_view value)
{
    // Trimming first means that the result neither starts nor ends with a blank; " a \n b " gives
    // "a b".
    std::string result;
    bool blank = false;
    for (const char c : trimmedText(value)) {
        const bool isBlank = c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
        if (isBlank && blank)
            continue;
        result += isBlank ? ' ' : c;
        blank = isBlank;
    }
    return result;
}

// video/mp4 plays nearly everywhere and webm almost as widely; a stream needs more than a
// file; a type that is no media at all comes last.
int typeRank(std::string_view declared)
{
    const std::string type = MediaAnswer::bareType(declared);
    if (type == "video/mp4")
        return 0;
    if (type == "video/webm")
        return 1;
    // A missing type shares rank 2 with the other file types: it may well be a file, so it goes
    // before streams but after the two types known to play widely.
    const MediaAnswer answer = MediaAnswer::of(type, {});
    if (type.empty() || answer.kind() == MediaAnswer::Kind::File)
        return 2;
    if (answer.isStream())
        return 3;
    return 4;
}

// The first number in a size, res or label ("720p", "1080", "HD 720"); 0 when none.
long long firstNumber(std::string_view value)
{
    const auto digit = value.find_first_of("0123456789");
    if (digit == std::string_view::npos)
        return 0;
    // Reading stops at the first character that is no digit, so "1920x1080" gives 1920. A number
    // too large for long long leaves this at 0, the same as no number.
    long long number = 0;
    std::from_chars(value.data() + digit, value.data() + value.size(), number);
    return number;
}

// Expects a code point up to 0x10FFFF that is no surrogate; callers replace surrogates beforehand.
// The leading byte carries the length and the top bits, each later byte six bits more: 0xE9
// becomes C3 A9, and 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Accepts the digits only when all of them are hexadecimal. from_chars alone would be content with
// the "12" of "12G4", hence the check that it reached the end.
std::optional<char32_t> hexValue(std::string_view digits)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return static_cast<char32_t>(value);
}

// A script's string literal as its program sees it: \/, \uXXXX (with surrogate pairs),
// \xHH and the one-letter escapes undone.
std::string unescapedScriptString(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A backslash that ends the text has nothing to escape and is kept as it is.
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char e = s[++i];
        // Here i stands on the "u", so the four digits are at i + 1 to i + 4.
        if (e == 'u' && i + 4 < s.size()) {
            const auto code = hexValue(s.substr(i + 1, 4));
            if (!code) {
                // Without four hex digits only the backslash is dropped; what follows the letter
                // is copied by the next rounds.
                out += e;
                continue;
            }
            i += 4;
            char32_t value = *code;
            if (value >= 0xD800 && value < 0xDC00 && i + 6 < s.size() && s.substr(i + 1, 2) == "\\u") {
                if (const auto low = hexValue(s.substr(i + 3, 4)); low && *low >= 0xDC00 && *low < 0xE000) {
                    value = 0x10000 + ((value - 0xD800) << 10) + (*low - 0xDC00);
                    i += 6;
                }
            }
            // Half a pair stands for no character and has no valid UTF-8 form, so the replacement
            // character takes its place.
            if (value >= 0xD800 && value < 0xE000)
                value = 0xFFFD;
            appendUtf8(out, value);
        } else if (e == 'x' && i + 2 < s.size()) {
            // The two digits are a code point and not a raw byte, so \xE9 becomes two bytes of
            // UTF-8.
            if (const auto code = hexValue(s.substr(i + 1, 2))) {
                appendUtf8(out, *code);
                i += 2;
            } else {
                out += e;
            }
        } else if (e == 'n' || e == 'r' || e == 't') {
            // A line break is never part of an address; it ends up refused as a blank.
            out += ' ';
        } else {
            out += e;
        }
    }
    return out;
}

// Looks anywhere in the text and not just at its end, so that an address with a query after the
// extension still counts.
bool namesStream(std::string_view value)
{
    const std::string low = lowered(value);
    return low.find(".m3u8") != std::string::npos || low.find(".mpd") != std::string::npos;
}

// Holds the state of one parse. Nothing resets the lists, the titles or the count, so each page
// needs a Reader of its own.
class Reader {
public:
    explicit Reader(std::string_view pageAddress)
        : m_pageAddress(pageAddress)
    {
    }

    PageVideos read(std::string_view page);

private:
    // libxml2 calls plain C functions, so these static members turn its user pointer back into the
    // Reader. Names arrive ended by a NUL, while text arrives with a length.
    static void onStart(void* self, const xmlChar* name, const xmlChar** attributes)
    {
        static_cast<Reader*>(self)->start(text(name), attributes);
    }
    static void onEnd(void* self, const xmlChar* name) { static_cast<Reader*>(self)->end(text(name)); }
    static void onText(void* self, const xmlChar* characters, int length)
    {
        static_cast<Reader*>(self)->characters(
            std::string_view(reinterpret_cast<const char*>(characters), static_cast<std::size_t>(length)));
    }

    // The line the parser has reached when the event arrives; 0 when no parse is running.
    int line() const { return m_context && m_context->input ? m_context->input->line : 0; }
    void start(std::string_view name, const xmlChar** attributes);
    void end(std::string_view name);
    void characters(std::string_view text);
    void closeVideo();
    void endScript();
    void readJsonLd();
    void readJson(const QJsonValue& value, int depth);
    void readScriptStrings();
    void add(std::vector<Found>& list, Found found);

    std::string m_pageAddress;
    // Borrowed from read, which owns the context and sets this back to null before the context is
    // freed.
    htmlParserCtxtPtr m_context = nullptr;
    // The first base href as written, resolved only after the parse.
    std::optional<std::string> m_base;

    // Set while a video element is open; its sources wait here because they are sorted before they
    // join m_videoFound.
    std::optional<VideoElement> m_video;
    std::vector<Found> m_videoFound;
    std::array<std::vector<Found>, VideoMetaNames.size()> m_meta;
    std::vector<Found> m_jsonLd;
    std::vector<Found> m_links;
    std::vector<Found> m_scripts;

    // True only inside a script whose text is wanted, so the text of other scripts is never
    // stored.
    bool m_inScript = false;
    bool m_scriptIsJsonLd = false;
    int m_scriptLine = 0;
    std::string m_script;

    bool m_inTitle = false;
    bool m_titleSeen = false;
    std::string m_title;
    std::string m_ogTitle;
    // Counts what the bounds turned away and what had no usable web address; duplicates are not
    // counted.
    std::size_t m_passedOver = 0;
};

// The bound holds for each list by itself, so a page with thousands of links cannot push out its
// JSON-LD findings. The total is bounded again when read merges the lists.
void Reader::add(std::vector<Found>& list, Found found)
{
    if (list.size() >= MaxCandidates) {
        ++m_passedOver;
        return;
    }
    list.push_back(std::move(found));
}

void Reader::start(std::string_view name, const xmlChar** attributes)
{
    if (name == "base") {
        // The first base with an href wins, even for addresses that stand before it in the page.
        if (const auto href = attribute(attributes, "href"); href && !m_base)
            m_base = std::string(*href);
    } else if (name == "video") {
        // A video that starts while another is open ends that one, so its findings are kept and
        // not overwritten.
        closeVideo();
        m_video.emplace();
        if (const auto src = attribute(attributes, "src"))
            m_video->src = Found { Kind::VideoElement, "<video src>", line(), std::string(*src) };
    } else if (name == "source" && m_video) {
        // A source without src offers nothing and is skipped, as is one that stands where no video
        // is open.
        if (const auto src = attribute(attributes, "src")) {
            const std::string type(attribute(attributes, "type").value_or(""));
            VideoElement::Source source;
            source.found = Found { Kind::VideoElement,
                type.empty() ? std::string("<source src>")
                             : "<source src> type=" + MediaAnswer::bareType(type),
                line(), std::string(*src) };
            source.typeRank = typeRank(type);
            // The largest of the three hints counts: size="720" with label="1080p" gives 1080.
            for (const std::string_view hint : { "size", "res", "label" }) {
                if (const auto value = attribute(attributes, hint))
                    source.sizeHint = std::max(source.sizeHint, firstNumber(*value));
            }
            // These wait outside the lists that add bounds, so the same bound is applied here.
            if (m_video->sources.size() < MaxCandidates)
                m_video->sources.push_back(std::move(source));
            else
                ++m_passedOver;
        }
    } else if (name == "meta") {
        // When a tag has both attributes, property alone decides and name is not looked at.
        const auto key = attribute(attributes, "property").has_value() ? attribute(attributes, "property")
                                                                       : attribute(attributes, "name");
        const auto content = attribute(attributes, "content");
        if (key && content) {
            const std::string low = lowered(trimmedText(*key));
            // The first og:title with any text in it wins; a blank one leaves the place free for a
            // later one.
            if (low == "og:title" && m_ogTitle.empty())
                m_ogTitle = collapsedBlanks(*content);
            for (std::size_t i = 0; i < VideoMetaNames.size(); ++i) {
                if (low == VideoMetaNames[i]) {
                    const char* const by = attribute(attributes, "property") ? "property" : "name";
                    add(m_meta[i],
                        { Kind::MetaTag, "<meta " + std::string(by) + "=" + low + ">", line(),
                            std::string(*content) });
                }
            }
        }
    } else if (name == "a") {
        // Only links with a known media extension are kept; ordinary links are not counted as
        // passed over.
        if (const auto href = attribute(attributes, "href");
            href && !MediaAnswer::mediaExtensionOf(*href).empty())
            add(m_links, { Kind::Link, "<a href>", line(), std::string(*href) });
    } else if (name == "script") {
        const std::string type = MediaAnswer::bareType(attribute(attributes, "type").value_or(""));
        m_scriptIsJsonLd = type == "application/ld+json";
        // A script from elsewhere is not in the page; one that is data of another kind says no address.
        const bool program = type.empty() || type == "text/javascript" || type == "module"
            || type == "application/javascript" || type == "application/json";
        m_inScript = !attribute(attributes, "src") && (program || m_scriptIsJsonLd);
        // Noted now because the script is read only at its end, when the parser's own line has
        // moved on.
        m_scriptLine = line();
        m_script.clear();
    } else if (name == "title" && !m_titleSeen) {
        m_inTitle = true;
    }
}

void Reader::end(std::string_view name)
{
    if (name == "video") {
        closeVideo();
    } else if (name == "script") {
        endScript();
    } else if (name == "title" && m_inTitle) {
        m_inTitle = false;
        m_titleSeen = true;
        // Blanks are collapsed once the title is complete, since a run of them may be split
        // between two chunks.
        m_title = collapsedBlanks(m_title);
    }
}

// One text may arrive in several chunks, so they are appended. The title's limit is checked before
// appending, so it can be exceeded by one chunk but does not keep growing.
void Reader::characters(std::string_view chunk)
{
    if (m_inScript)
        m_script.append(chunk);
    else if (m_inTitle && m_title.size() < 4096)
        m_title.append(chunk);
}

// Hands the open video's findings over and closes it. It does nothing when none is open, so a new
// video, an end tag and the end of the page may all call it.
void Reader::closeVideo()
{
    if (!m_video)
        return;
    // The element's own src goes ahead of every source and takes no part in the sorting.
    if (m_video->src)
        add(m_videoFound, std::move(*m_video->src));
    // The largest that the page names, else the type that plays most widely; the page's order
    // among equals.
    std::stable_sort(m_video->sources.begin(), m_video->sources.end(),
        [](const VideoElement::Source& a, const VideoElement::Source& b) {
            // A source with a hint beats one without, as no hint is 0. A webm labelled 1080p
            // therefore precedes an mp4 labelled 720p, while without labels the mp4 comes first.
            if (a.sizeHint != b.sizeHint)
                return a.sizeHint > b.sizeHint;
            return a.typeRank < b.typeRank;
        });
    for (VideoElement::Source& source : m_video->sources)
        add(m_videoFound, std::move(source.found));
    m_video.reset();
}

// Reads the gathered script by its kind. Clearing the flag first makes a second call harmless,
// which read relies on at the end of the page.
void Reader::endScript()
{
    if (!m_inScript)
        return;
    m_inScript = false;
    if (m_scriptIsJsonLd)
        readJsonLd();
    else
        readScriptStrings();
    m_script.clear();
}

void Reader::readJsonLd()
{
    QJsonParseError error;
    // fromRawData does not copy, so m_script must stay unchanged until the parse is done.
    QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(m_script.data(), qsizetype(m_script.size())), &error);
    // The text is tidied only after it failed as it stands, so valid JSON is never altered. What
    // still fails is dropped without being counted.
    if (error.error != QJsonParseError::NoError) {
        const std::string tidied = tidiedJson(m_script);
        document = QJsonDocument::fromJson(
            QByteArray::fromRawData(tidied.data(), qsizetype(tidied.size())), &error);
        if (error.error != QJsonParseError::NoError)
            return;
    }
    readJson(document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()), 0);
}

// Walks the whole JSON tree, since a VideoObject may sit inside a graph, a list or another object.
// An object's own addresses are added before those nested in it.
void Reader::readJson(const QJsonValue& value, int depth)
{
    if (depth > MaxJsonDepth)
        return;
    if (value.isArray()) {
        for (const QJsonValue element : value.toArray())
            readJson(element, depth + 1);
        return;
    }
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    const QJsonValue type = object.value(QLatin1String("@type"));
    // The type may be one string or a list of them. Qt gives an empty string or an empty array for
    // a value of another kind, so both forms can be tested without asking first.
    bool isVideo = type.toString() == QLatin1String("VideoObject");
    for (const QJsonValue t : type.toArray())
        isVideo = isVideo || t.toString() == QLatin1String("VideoObject");
    if (isVideo) {
        for (const char* key : { "contentUrl", "embedUrl" }) {
            const QJsonValue address = object.value(QLatin1String(key));
            // A single address is wrapped in an array so that one loop serves both forms.
            const QJsonArray addresses = address.isArray() ? address.toArray() : QJsonArray { address };
            for (const QJsonValue one : addresses) {
                if (one.isString())
                    add(m_jsonLd,
                        { Kind::JsonLd, "JSON-LD VideoObject " + std::string(key), m_scriptLine,
                            one.toString().toStdString() });
            }
        }
    }
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isObject() || it.value().isArray())
            readJson(it.value(), depth + 1);
    }
}

// Searches for string literals without parsing the language, so an apostrophe in a comment opens a
// literal too. Because a plain string ends at its line, the scan recovers on the next one.
void Reader::readScriptStrings()
{
    const std::string_view s = m_script;
    int lineHere = m_scriptLine;
    std::size_t counted = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char quote = s[i];
        if (quote != '"' && quote != '\'' && quote != '`')
            continue;
        // The closing quote that no backslash escapes; a plain string ends at its line.
        std::size_t j = i + 1;
        for (; j < s.size() && s[j] != quote; ++j) {
            // Skips the escaped character. After a backslash at the very end j passes the size,
            // which is why the check below the loop tests the range before it reads s[j].
            if (s[j] == '\\')
                ++j;
            else if (s[j] == '\n' && quote != '`')
                break;
        }
        if (j >= s.size() || s[j] != quote) {
            i = j < s.size() ? j : s.size();
            continue;
        }
        const std::string_view literal = s.substr(i + 1, j - i - 1);
        // The raw literal is tested first so that only likely ones are decoded; the decoded value
        // is then tested again, as decoding may have changed it.
        if (literal.size() <= MaxScriptString && namesStream(literal)) {
            std::string value = unescapedScriptString(literal);
            if (value.find_first_of(" \t\r\n<>") == std::string::npos && namesStream(value)) {
                lineHere += static_cast<int>(
                    std::count(s.begin() + std::ptrdiff_t(counted), s.begin() + std::ptrdiff_t(i), '\n'));
                counted = i;
                add(m_scripts, { Kind::Script, "<script> string", lineHere, std::move(value) });
            }
        }
        // Moves to the closing quote, which the loop then steps over; otherwise it would be taken
        // for an opening one.
        i = j;
    }
}

// Parses the page into the lists, closes what the page left open, then merges the lists into the
// result. When no parser context can be made, the result is empty.
PageVideos Reader::read(std::string_view page)
{
    // Events left null are skipped by libxml2. Having no handler that builds nodes is what keeps
    // it from making a tree.
    htmlSAXHandler sax {};
    sax.startElement = &Reader::onStart;
    sax.endElement = &Reader::onEnd;
    sax.characters = &Reader::onText;
    // libxml2 delivers the content of script elements through this event, so without it no script
    // would be read.
    sax.cdataBlock = &Reader::onText;
    // A NUL would end libxml2's reading of the page; a browser reads it as a replacement
    // character, which for finding addresses is as good as a blank.
    std::string withoutNul;
    if (page.find('\0') != std::string_view::npos) {
        withoutNul.assign(page);
        std::replace(withoutNul.begin(), withoutNul.end(), '\0', ' ');
        // The view now points into withoutNul, which therefore has to live as long as the parse.
        page = withoutNul;
    }
    // libxml2 takes the length as an int; the page's own limit is far below that.
    const int size
        = static_cast<int>(std::min<std::size_t>(page.size(), std::size_t(std::numeric_limits<int>::max())));
    // Read in one pass from memory: the push parser would look ahead for the end of every tag.
    const std::unique_ptr<htmlParserCtxt, decltype(&htmlFreeParserCtxt)> context(
        htmlCreateMemoryParserCtxt(page.empty() ? " " : page.data(), page.empty() ? 1 : size),
        &htmlFreeParserCtxt);
    PageVideos result;
    if (!context || !context->sax)
        return result;
    m_context = context.get();
    *m_context->sax = sax;
    // This pointer comes back as self in every callback, so it must be set before parsing starts.
    m_context->userData = this;
    htmlCtxtUseOptions(
        m_context, HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    htmlParseDocument(m_context);
    // A page cut off inside a video or script may bring no end tag. Both calls must come before
    // the lists are taken, or those findings would be lost.
    closeVideo();
    endScript();
    m_context = nullptr;

    QUrl base(QString::fromStdString(m_pageAddress));
    // A base href may itself be relative, so it is resolved against the page's address first.
    if (m_base)
        base = base.resolved(QUrl(QString::fromStdString(trimmedText(*m_base))));
    // Shared by all lists, so an address found in several places keeps its first and highest
    // position.
    std::unordered_set<std::string> seen;
    const auto take = [&](const std::vector<Found>& list) {
        for (const Found& found : list) {
            const QString value = QString::fromStdString(trimmedText(found.value));
            // An empty reference would resolve to the base address, offering the page as its own
            // video; an invalid QUrl makes the check below refuse it.
            const QUrl address = value.isEmpty() ? QUrl() : base.resolved(QUrl(value));
            const QString scheme = address.scheme().toLower();
            // Turns away data:, blob: and javascript: addresses among others, after resolving, so
            // that relative ones have received their scheme.
            if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
                || address.host().isEmpty()) {
                ++m_passedOver;
                continue;
            }
            // A fragment is not sent to the server, so "a.mp4#t=10" and "a.mp4" are treated as one
            // address.
            std::string absolute = address.adjusted(QUrl::RemoveFragment).toEncoded().toStdString();
            if (!seen.insert(absolute).second)
                continue;
            // Checked after the duplicates, so an address beyond the bound is counted once however
            // often it recurs.
            if (result.candidates.size() >= MaxCandidates) {
                ++m_passedOver;
                continue;
            }
            result.candidates.push_back({ found.kind, found.where, found.line, std::move(absolute) });
        }
    };
    // The order of these calls is the order in which the candidates are offered.
    take(m_videoFound);
    for (const std::vector<Found>& meta : m_meta)
        take(meta);
    take(m_jsonLd);
    take(m_links);
    take(m_scripts);
    result.title = m_ogTitle.empty() ? m_title : m_ogTitle;
    result.passedOver = m_passedOver;
    return result;
}

} // namespace

PageVideos read(std::string_view page, std::string_view pageAddress)
{
    Reader reader(pageAddress);
    return reader.read(page);
}

} // namespace videocandidates
