/*
 * Builds a queue's configuration from the stored settings; what is not read here, such as the
 * retry policy, keeps its member's default.
 */
#include "queue/QueueConfig.h"

#include "settings/AnySiteSetting.h"
#include "settings/ProxySetting.h"
#include "settings/QualitySetting.h"
#include "settings/SpeedLimitSetting.h"
#include "transfer/http/SpeedLimit.h"

QueueConfig QueueConfig::fromSettings(const CRegister& reg)
{
    QueueConfig config;
    config.connections = countsetting::Connections.load(reg);
    config.simultaneous = countsetting::SimultaneousDownloads.load(reg);
    // Each call makes a budget of its own, which copies of the returned value then share through
    // the pointer.
    config.speedLimit = std::make_shared<SpeedLimit>();
    config.speedLimit->setRate(speedlimitsetting::load(reg));
    config.streamHeightLimit = qualitysetting::load(reg);
    config.anySite = anysitesetting::load(reg);
    config.userAgent = anysitesetting::loadUserAgent(reg);
    const std::optional<ProxyChoice> proxy = ProxyChoice::parse(proxysetting::load(reg).toStdString());
    config.proxySettingRead = proxy.has_value();
    if (proxy)
        config.proxy = *proxy;
    return config;
}
