// Times reading a large page of any site for its video candidates, as a real
// page of today is built: markup, styles and scripts all around, and the
// candidates spread through it in every shape (video sources, meta tags,
// JSON-LD, links, a player's playlist in a script). The goal: a 2 MB page with
// 500 candidates read in 20 ms at most.
//
//   tarvik-bench-page-read [KIB [CANDIDATES [ROUNDS [nogoal]]]]    (default 2048 500 20)

#include "resolve/VideoCandidates.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double GoalMs = 20;

// One of the shapes, the i-th candidate of the page.
std::string candidate(int i)
{
    const std::string n = std::to_string(i);
    switch (i % 5) {
    case 0:
        return "<video controls poster=\"/p/" + n + ".jpg\"><source src=\"/v/" + n
            + ".webm\" type=\"video/webm\"><source src=\"/v/" + n + ".mp4\" type=\"video/mp4\"></video>\n";
    case 1:
        return "<meta property=\"og:video:url\" content=\"https://cdn.example/v/" + n
            + ".mp4?a=1&amp;b=2\">\n";
    case 2:
        return "<script "
               "type=\"application/ld+json\">{\"@context\":\"https://schema.org\",\"@graph\":[{\"@type\":"
               "\"WebPage\"},{\"@type\":\"VideoObject\",\"name\":\"Clip "
            + n + "\",\"contentUrl\":\"https:\\/\\/cdn.example\\/j\\/" + n + ".mp4\"}]}</script>\n";
    case 3:
        return "<li><a class=\"dl\" href=\"/files/" + n + ".mkv\">Download " + n + "</a></li>\n";
    default:
        return "<script>window.player" + n
            + " = {\"autoplay\":false,\"sources\":[{\"file\":\"https:\\/\\/cdn.example\\/hls\\/" + n
            + "\\/master.m3u8\",\"type\":\"hls\"}]};</script>\n";
    }
}

// Filler as pages carry it: nested blocks of text and links, and a script of no interest.
std::string filler(int i)
{
    const std::string n = std::to_string(i);
    return "<div class=\"card\"><div class=\"card-body\"><h3 class=\"title\">Item " + n
        + " &amp; more</h3><p class=\"text\">Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do "
          "eiusmod tempor incididunt ut labore et dolore magna aliqua. <a href=\"/page/"
        + n + ".html\">Read more</a></p><script>track('view', " + n
        + ", {\"x\": 'y'});</script></div></div>\n";
}

std::string page(std::size_t bytes, int candidates)
{
    std::string html
        = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Bench page</title>"
          "<style>body{margin:0} .card{padding:4px}</style></head><body>\n";
    std::vector<std::string> pieces;
    pieces.reserve(std::size_t(candidates));
    for (int i = 0; i < candidates; ++i)
        pieces.push_back(candidate(i));
    std::size_t candidateBytes = 0;
    for (const std::string& piece : pieces)
        candidateBytes += piece.size();
    // The filler spread evenly between the candidates, the whole page about bytes long.
    const std::size_t spread
        = (bytes > candidateBytes + html.size() ? bytes - candidateBytes - html.size() : 0)
        / std::size_t(std::max(1, candidates));
    int fill = 0;
    for (const std::string& piece : pieces) {
        html += piece;
        for (const std::size_t target = html.size() + spread; html.size() + 300 < target;)
            html += filler(fill++);
    }
    while (html.size() < bytes)
        html += filler(fill++);
    return html + "</body></html>\n";
}

} // namespace

int main(int argc, char** argv)
{
    const std::size_t kib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2048;
    const int candidates = argc > 2 ? std::atoi(argv[2]) : 500;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 20;
    const bool checkGoal = !(argc > 4 && std::string(argv[4]) == "nogoal");
    const std::string html = page(kib * 1024, candidates);

    std::vector<double> times;
    std::size_t found = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        const PageVideos videos = videocandidates::read(html, "https://www.example.org/watch/1");
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        found = videos.candidates.size();
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    // Each <video> offers two sources.
    const std::size_t expected = std::size_t(candidates) + std::size_t(candidates + 4) / 5;
    std::printf(
        "page of %zu bytes, %d candidates placed, %zu found: best %.2f ms, median %.2f ms (goal %.0f ms)\n",
        html.size(), candidates, found, times.front(), median, GoalMs);
    if (found != std::min(expected, videocandidates::MaxCandidates)) {
        std::fprintf(stderr, "expected %zu candidates\n", expected);
        return 1;
    }
    return checkGoal && median > GoalMs ? 1 : 0;
}
