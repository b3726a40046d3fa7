#pragma once

// Which certificate authorities vouch for a TLS server: the system's, unless the
// user's environment names others the way curl's own tool reads it.
// CURL_CA_BUNDLE names a bundle file; otherwise SSL_CERT_FILE names a bundle
// file and SSL_CERT_DIR a folder of hashed certificates, each where set.

#include <curl/curl.h>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The value of an environment variable; nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;
// The process's own environment.
std::optional<std::string> processEnvironment(std::string_view name);

struct CertificateAuthorities {
    // Empty: libcurl's default.
    std::string bundleFile;
    std::string folder;

    static CertificateAuthorities fromEnvironment(const EnvironmentLookup& lookup);
    void applyTo(CURL* handle) const;
};
