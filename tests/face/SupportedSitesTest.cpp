// The face's list of supported services and the program's site table speak of
// the same services: a service the face shows is one whose addresses the
// program recognises, and the reverse, in the same order.
#include "resolve/SiteTable.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

struct Service {
    std::string name;
    std::string address;
};

// The face's list, as the face's own QML reads it.
std::vector<Service> faceServices(std::string& error)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQml\n"
                      "import \"views\"\n"
                      "QtObject { readonly property var services: SupportedSites.services }\n",
        QUrl::fromLocalFile(QStringLiteral(TARVIK_FACE_DIR "/SupportedSitesProbe.qml")));
    std::unique_ptr<QObject> probe(component.create());
    if (!probe) {
        error = component.errorString().toStdString();
        return {};
    }
    std::vector<Service> services;
    for (const QVariant& entry : probe->property("services").toList()) {
        const QVariantMap map = entry.toMap();
        services.push_back({ map.value(QStringLiteral("name")).toString().toStdString(),
            map.value(QStringLiteral("address")).toString().toStdString() });
    }
    return services;
}

TEST(SupportedSitesTest, TheFaceListsTheServicesOfTheSiteTableInItsOrder)
{
    std::string error;
    const std::vector<Service> services = faceServices(error);
    ASSERT_TRUE(error.empty()) << error;

    std::vector<std::string> shown;
    shown.reserve(services.size());
    for (const Service& service : services)
        shown.push_back(service.address);
    std::vector<std::string> known;
    known.reserve(site::Table.size());
    for (const site::Entry& entry : site::Table)
        known.emplace_back(entry.matchText);
    EXPECT_EQ(shown, known);

    // Each address shown is recognised as its service's, and each has a name of its own.
    std::set<std::string> names;
    for (const Service& service : services) {
        EXPECT_NE(GetSiteId("http://www." + service.address + "/video/1"), site::Unsupported)
            << service.address;
        EXPECT_FALSE(service.name.empty()) << service.address;
        EXPECT_TRUE(names.insert(service.name).second) << service.name << " is listed twice";
    }
}

} // namespace
