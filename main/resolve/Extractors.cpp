#include "resolve/Extractors.h"

#include "resolve/TextPrimitives.h"
#include "resolve/UnescapeUrl.h"

#include <exception>
#include <string>

using namespace text;

namespace {

constexpr std::string_view Quote = "\"";

// The boundary of every extractor: a position that a recipe cannot use ends
// it with "", and so does a page that holds nothing.
template <typename Recipe> std::string guarded(std::string_view page, Recipe recipe) noexcept
{
    if (page.empty())
        return {};
    try {
        return recipe();
    } catch (const std::exception&) {
        return {};
    }
}

Pos length(std::string_view s)
{
    return static_cast<Pos>(s.size());
}

// The value between an embed marker and its closing delimiter, when it is an address at all.
std::string embeddedAddress(std::string_view c, std::string_view marker, std::string_view delimiter)
{
    const Pos p = find(c, marker, 1);
    const Pos q = find(c, delimiter, p + 12);
    std::string r = cut(c, p + 12, q - p - 12);
    return contains(r, "http") ? r : std::string();
}

} // namespace

std::string GetGoogleVideoLink(std::string_view c, std::string_view)
{
    return guarded(c, [&] {
        const Pos p = find(c, "ipoddownloadlink", 1);
        if (p != 0) {
            const Pos h = findLast(c, "href=", p);
            const Pos q = find(c, Quote, h + 7);
            return replaceAll(cut(c, h + 6, q - h - 6), "&amp;", "&");
        }
        const Pos a = find(c, "videoUrl", 1);
        const Pos b = find(c, "http", a);
        const Pos q = find(c, Quote, b);
        return UnescapeUrl(cut(c, b, q - b));
    });
}

std::string GetYoutubeLink(std::string_view c, std::string_view)
{
    return guarded(c, [&] {
        const Pos p = find(c, "%2C5%7C", 1);
        // The closing quote is looked for only from 8 characters behind the marker on.
        const Pos q = find(c, Quote, p + 15);
        return UnescapeUrl(cut(c, p + 7, q - p - 7));
    });
}

std::string GetBoltLink(std::string_view c, std::string_view u)
{
    return guarded(c, [&] {
        // The page shows its own address in a forum-code snippet around the preview picture.
        const std::string m = "Value=\"[url=" + std::string(u) + "][IMG]";
        const Pos s = find(c, m, 1) + length(m);
        const Pos q = find(c, "[/IMG]", s);
        std::string r = cut(c, s, q - s);

        // The movie lies beside the picture under the same name, without the picture's size
        // suffix ("_2.jpg") or, lacking one, its extension.
        if (const Pos k = findLast(r, "_", -1); k > 0) {
            r = left(r, k - 1);
        } else if (const Pos d = findLast(r, ".", -1); d > 0) {
            r = left(r, d - 1);
        }
        r = replaceAll(r, "/image/", "/movie/");
        if (!contains(r, ".flv"))
            r += ".flv";
        return r;
    });
}

std::string GetMyspaceLink(std::string_view c, std::string_view u)
{
    return guarded(c, [&] {
        // Built from the address alone: the movie host files a video under its zero-padded
        // id prefix and two folders made of the id's last four digits.
        const Pos p = find(u, "videoid=", 1);
        const std::string v = cut(u, p + 8);
        std::string a = "/" + reverse(right(v, 2));
        a += "/" + right(reverse(right(v, 4)), 2);
        std::string t = left(v, length(v) - 5);
        if (t.size() < 7)
            t.insert(0, 7 - t.size(), '0');
        return std::string(extractor::MySpaceMovieHost) + t + a + "/" + v + ".flv";
    });
}

std::string GetAngryAlienLink(std::string_view c, std::string_view)
{
    return guarded(c, [&] { return embeddedAddress(c, "<embed src=\"", Quote); });
}

std::string GetThatVideoSiteLink(std::string_view c, std::string_view)
{
    return guarded(c, [&] { return embeddedAddress(c, "<embed src='", "'"); });
}

std::string GetIfilmLink(std::string_view c, std::string_view)
{
    return guarded(c, [&] {
        const Pos p = find(c, "*url* : *http://", 1);
        const Pos q = find(c, "*,", p);
        // The player's configuration writes "&" as "$".
        return replaceAll(cut(c, p + 9, q - p - 9), "$", "&", Case::Sensitive);
    });
}

std::string GetBreakLink(std::string_view c, std::string_view)
{
    return guarded(c, [&] {
        const Pos p = find(c, "sGlobalFileName='", 1);
        const Pos q = find(c, "'", p + 18);
        const std::string name = cut(c, p + 17, q - p - 17);
        // The content path is looked for only after the file name.
        const Pos p2 = find(c, "sGlobalContentFilePath='", q);
        const Pos q2 = find(c, "'", p2 + 24);
        const std::string path = cut(c, p2 + 24, q2 - p2 - 24);
        return std::string(extractor::BreakMediaAddress) + path + "/" + name + ".flv";
    });
}

std::string GetBlipLink(std::string_view c, std::string_view)
{
    return guarded(c, [&] {
        const Pos p = find(c, "readonly=\"readonly\" type=\"text\" class=\"permalink_input\" value=\"", 1);
        // The closing quote is looked for only from 9 characters into the value on.
        const Pos q = find(c, Quote, p + 72);
        return cut(c, p + 63, q - p - 63);
    });
}

std::string GetDailyMotionLink(std::string_view c, std::string_view)
{
    return guarded(c, [&] {
        // Behind the marker stand a blank and the value's opening quote, skipped unread.
        const Pos p = find(c, "addVariable(\"url\",", 1);
        const Pos q = find(c, Quote, p + 20);
        return UnescapeUrl(cut(c, p + 20, q - p - 20));
    });
}

std::string GetPutFileLink(std::string_view c, std::string_view)
{
    return guarded(c, [&] {
        Pos e = find(c, ".flv", 1);
        if (e == 0)
            e = find(c, ".wmv", 1);
        if (e == 0)
            return std::string();
        const Pos h = findLast(c, "http", e);
        if (h == 0)
            return std::string();
        return cut(c, h, e - h + 4);
    });
}

std::string GetZippyVideosLink(std::string_view c, std::string_view)
{
    return guarded(c, [&] {
        // Each value runs from behind its key to the first delimiter from the key on.
        const auto value = [&](std::string_view key, std::string_view delimiter) {
            const Pos k = find(c, key, 1);
            const Pos d = find(c, delimiter, k);
            return cut(c, k + length(key), d - k - length(key));
        };
        const std::string storage = value("storageId=", "&");
        const std::string user = value("userName=", "&");
        const std::string video = value("videoId=", "&");
        const std::string server = value("srvURL=", "'");
        return server + "/" + storage + "/" + user + "/" + video;
    });
}
