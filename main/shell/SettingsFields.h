#pragma once

// The settings card's fields that the window answers itself: the proxy and the speed
// limit. Each takes the field's text, refuses with a word what names no such setting,
// holds what it takes for the transfers at once and saves it, and gives the field back
// what holds now. A proxy's password is used until the program ends, shown as ***,
// and never saved.

#include "transfer/http/ProxyChoice.h"

#include <functional>
#include <string>

class Download;
class SpeedLimitSwitch;

class SettingsFields {
public:
    using VariableWriter = std::function<void(const std::string& name, const std::string& value)>;

    SettingsFields(Download& download, SpeedLimitSwitch& speedLimit, VariableWriter SetMovieVariable,
        std::function<void(const std::string&)> showNotice);

    // The proxy in use, as the start read it.
    void setProxy(ProxyChoice proxy) { m_proxy = std::move(proxy); }
    void showProxy();
    void showSpeedLimit();

    // Takes text as the Proxy setting, as the face's proxy field gave it.
    void useProxy(const std::string& text);
    // Takes text as the Speed Limit setting in KB/s, as the face's speed field gave it.
    void useSpeedLimit(const std::string& text);

private:
    // The proxy field's text for the choice in use.
    std::string proxyFieldText() const;

    Download& m_download;
    SpeedLimitSwitch& m_speedLimit;
    VariableWriter m_setVariable;
    std::function<void(const std::string&)> m_showNotice;
    // The Proxy setting in use; its password, if any, only here.
    ProxyChoice m_proxy;
};
