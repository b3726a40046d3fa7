#pragma once

// What the program reads of a web address, through libcurl's URL parser: the
// address a request opens, the host it names, the path a file name is taken
// from, a proxy's address. SplitUrl stays the information request's own split.

#include <curl/curl.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class ParsedUrl {
public:
    // url as libcurl's parser reads it with flags (CURLU_...); nullopt when it cannot,
    // or when url holds a NUL, at which libcurl would see a shorter address end.
    static std::optional<ParsedUrl> read(std::string_view url, unsigned int flags = 0);
    // One part of it (CURLUPART_...), read with flags (CURLU_DEFAULT_PORT...); "" when the
    // address has none.
    std::string part(CURLUPart which, unsigned int flags = 0) const;
    // Becomes reference, read relative to the address held (as a redirection's Location is);
    // false, and unchanged, when it cannot.
    bool moveTo(std::string_view reference, unsigned int flags = 0);

private:
    struct Cleanup {
        void operator()(CURLU* url) const { curl_url_cleanup(url); }
    };
    std::unique_ptr<CURLU, Cleanup> m_url;
};

namespace webaddress {

// An address as typed or found in a page, ready to be opened; "" when it is not an
// http or https address (libcurl would guess a scheme for one without; we don't).
// Blanks and control characters around it (a line end copied with it) are dropped,
// as a browser does. Spaces and bytes beyond ASCII, which may not stand in a
// request, are percent-encoded; a space becomes %20 in the query too, where libcurl
// would write a "+" that many servers read as a plus. Control characters inside
// stay refused.
std::string forRequest(std::string_view url);
// True when url names exactly host (and its port, if written) as its host, without
// regard to case: a text such as "ftp:" or "user@name" is no host to connect to.
bool namesHost(std::string_view url, std::string_view host);
// The path of an address as written (percent-encoding kept), without its query and
// fragment: "/v/clip.mp4" of "https://h.example/v/clip.mp4?s=1"; "" when it has none
// or cannot be read. A text without a scheme is a path already: all of it before
// any "?" or "#".
std::string pathOf(std::string_view url);
// The address that a redirection from "from" to location leads to, as libcurl follows it;
// "" when it is not an http or https address.
std::string followed(std::string_view from, std::string_view location);

} // namespace webaddress
