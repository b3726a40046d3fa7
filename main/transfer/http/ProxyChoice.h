#pragma once

// How requests reach the network: directly (the default), through the proxies
// that the environment names (http_proxy, https_proxy, all_proxy, no_proxy, as
// curl reads them), or through one proxy given by its address. A password in
// an address is never shown: shown() stands for it in logs and on the screen.

#include "transfer/http/CertificateAuthorities.h"

#include <curl/curl.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ProxyChoice {
public:
    enum class Kind { Direct, System, Address };

    ProxyChoice() = default;
    // "" (or blanks): Direct; "system", in any case: System; else an address with an http://,
    // https://, socks5:// or socks5h:// scheme (http:// when it has none), optionally with
    // user and password; nullopt for another scheme or no host.
    static std::optional<ProxyChoice> parse(std::string_view text);

    Kind kind() const { return m_kind; }
    // For Address: as given, scheme written out.
    const std::string& address() const { return m_address; }
    // "direct", "system", or the address with "***" for its password.
    std::string shown() const;
    // The text that names this choice again, with no password in it: for a settings file.
    std::string withoutPassword() const;
    bool hasPassword() const;

    // Sets the handle's proxy.
    void applyTo(CURL* handle) const;

private:
    Kind m_kind = Kind::Direct;
    std::string m_address;
};

// The proxy variables that curl would read and that are set, by name: why a direct
// connection may have failed where a proxy was meant to be used.
std::vector<std::string> proxyVariablesSet(const EnvironmentLookup& lookup);
