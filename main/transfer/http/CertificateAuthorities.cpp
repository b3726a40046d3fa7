#include "transfer/http/CertificateAuthorities.h"

#include <QByteArray>
#include <QtGlobal>

std::optional<std::string> processEnvironment(std::string_view name)
{
    const QByteArray key(name.data(), static_cast<qsizetype>(name.size()));
    if (!qEnvironmentVariableIsSet(key.constData()))
        return std::nullopt;
    return qgetenv(key.constData()).toStdString();
}

CertificateAuthorities CertificateAuthorities::fromEnvironment(const EnvironmentLookup& lookup)
{
    // A variable set to nothing names no file: it leaves the default, rather than
    // making every TLS connection fail for want of an authority.
    const auto named = [&](std::string_view name) { return lookup(name).value_or(std::string()); };
    CertificateAuthorities authorities;
    authorities.bundleFile = named("CURL_CA_BUNDLE");
    if (authorities.bundleFile.empty()) {
        authorities.bundleFile = named("SSL_CERT_FILE");
        authorities.folder = named("SSL_CERT_DIR");
    }
    return authorities;
}

void CertificateAuthorities::applyTo(CURL* handle) const
{
    // An https proxy is trusted as the servers are.
    if (!bundleFile.empty()) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, bundleFile.c_str());
        curl_easy_setopt(handle, CURLOPT_PROXY_CAINFO, bundleFile.c_str());
    }
    if (!folder.empty()) {
        curl_easy_setopt(handle, CURLOPT_CAPATH, folder.c_str());
        curl_easy_setopt(handle, CURLOPT_PROXY_CAPATH, folder.c_str());
    }
}
