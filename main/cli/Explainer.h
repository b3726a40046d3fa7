#pragma once

// tarvik-get --explain: how an address is read. For a known service's address,
// which service matched and by which text, then each step of its rule as the
// text primitives ran it, and the result or the step where it failed. For any
// other address, the answer of the address itself, each candidate its page
// offers (where it stands and what it is) and the answer to each one asked,
// and which one won and why. A page saved beforehand can be read instead of
// fetching one: then nothing goes over the network.

#include <optional>
#include <string>

class Download;
class LinkResolver;

class Explainer {
public:
    Explainer(LinkResolver& resolver, Download& download);

    // The explanation of address, its page read from page when given (the page's bytes),
    // else fetched. Returns the text; found() then says whether a video was found.
    std::string explain(const std::string& address, const std::optional<std::string>& page);
    bool found() const { return m_found; }

    // The agent text of an any-site request, when the user set one.
    void setUserAgent(std::string agent) { m_userAgent = std::move(agent); }
    // Whether a download would take an address of no known service; said when it would not.
    void setAnySite(bool on) { m_anySite = on; }

private:
    std::string explainService(const std::string& address, const std::optional<std::string>& page);
    std::string explainAnySite(const std::string& address, const std::optional<std::string>& page);

    LinkResolver& m_resolver;
    Download& m_download;
    std::string m_userAgent;
    bool m_anySite = false;
    bool m_found = false;
};
