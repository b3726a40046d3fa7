#pragma once

// The settings that the window's fields change: the settings card's proxy and speed limit,
// and the settings view's downloads at once, connections, theme and stream quality. Each
// takes the field's text, refuses with a word what names no such setting, holds what it
// takes as soon as it can and saves it, and gives the field back what holds now. A proxy's
// password is used until the program ends, shown as ***, and never saved.

#include "settings/CountSetting.h"
#include "settings/ThemeSetting.h"
#include "transfer/http/ProxyChoice.h"

#include <functional>
#include <optional>
#include <string>

class ColourScheme;
class DownloadQueue;
class SpeedLimitSwitch;
struct QueueConfig;

class SettingsFields {
public:
    using VariableWriter = std::function<void(const std::string& name, const std::string& value)>;

    SettingsFields(DownloadQueue& queue, SpeedLimitSwitch& speedLimit, VariableWriter SetMovieVariable,
        std::function<void(const std::string&)> showNotice);

    // The proxy in use, as the start read it.
    void setProxy(ProxyChoice proxy) { m_proxy = std::move(proxy); }
    void showProxy();
    void showSpeedLimit();
    // The settings view's choices as the start read them; the theme through scheme, which
    // follows every change of it.
    void showChoices(const QueueConfig& config, ColourScheme& scheme, themesetting::Choice theme);

    // Takes text as the Proxy setting, as the face's proxy field gave it.
    void useProxy(const std::string& text);
    // Takes text as the Speed Limit setting in KB/s, as the face's speed field gave it.
    void useSpeedLimit(const std::string& text);
    // Takes text as the Simultaneous Downloads setting: from the next run on.
    void useSimultaneousDownloads(const std::string& text);
    // Takes text as the Connections setting: from the next transfer on.
    void useConnections(const std::string& text);
    // Takes text as the Theme setting: the face follows at once.
    void useTheme(const std::string& text);
    // Takes text as the Quality setting: from the next stream on.
    void useQuality(const std::string& text);

private:
    // The proxy field's text for the choice in use.
    std::string proxyFieldText() const;
    void showSimultaneousDownloads();
    void showConnections();
    void showTheme();
    void showQuality();
    void warnUnsaved(const char* setting);

    DownloadQueue& m_queue;
    SpeedLimitSwitch& m_speedLimit;
    VariableWriter m_setVariable;
    std::function<void(const std::string&)> m_showNotice;
    // The Proxy setting in use; its password, if any, only here.
    ProxyChoice m_proxy;
    // What the settings view shows: what holds now, or from the next run.
    int m_simultaneous = countsetting::SimultaneousDownloads.defaultCount();
    int m_connections = countsetting::Connections.defaultCount();
    themesetting::Choice m_theme = themesetting::Choice::System;
    std::optional<int> m_quality;
    ColourScheme* m_colourScheme = nullptr;
};
