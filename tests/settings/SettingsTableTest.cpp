#include "settings/SettingsTable.h"

#include "settings/AnySiteSetting.h"
#include "settings/CRegister.h"
#include "settings/CountSetting.h"
#include "settings/DownloadFolderSetting.h"
#include "settings/QualitySetting.h"
#include "settings/SpeedLimitSetting.h"
#include "settings/ThemeSetting.h"
#include "settings/modSettings.h"
#include "tests/support/SettingsHome.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

QString latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString kindWord(SettingEntry::Kind kind)
{
    switch (kind) {
    case SettingEntry::Kind::Truth:
        return QStringLiteral("truth");
    case SettingEntry::Kind::Number:
        return QStringLiteral("number");
    case SettingEntry::Kind::Text:
        return QStringLiteral("text");
    case SettingEntry::Kind::Folder:
        return QStringLiteral("folder");
    case SettingEntry::Kind::Size:
        return QStringLiteral("size");
    }
    return {};
}

struct Row {
    QString kind;
    QString defaultText; // "none" as written, or the text between backticks
};

// The README's "Settings" table: its rows by setting name.
std::map<QString, Row> readmeTable()
{
    QFile file(QStringLiteral(TARVIK_SOURCE_DIR "/README.md"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    const qsizetype heading = lines.indexOf(QStringLiteral("## Settings"));
    if (heading < 0)
        return {};
    static const QRegularExpression row(
        QString::fromUtf8(R"re(^\| "([^"]+)" \| (\w+) \| (none|`[^`]*`) \|)re"));
    std::map<QString, Row> rows;
    for (qsizetype i = heading + 1; i < lines.size() && !lines[i].startsWith(QLatin1String("## ")); ++i) {
        const QRegularExpressionMatch match = row.match(lines[i]);
        if (!match.hasMatch())
            continue;
        QString value = match.captured(3);
        if (value.startsWith(QLatin1Char('`')))
            value = value.mid(1, value.size() - 2);
        rows[match.captured(1)] = Row { match.captured(2), value };
    }
    return rows;
}

} // namespace

// What the README tells a user about the settings file is what the program reads.
TEST(SettingsTable, TheReadmeTableNamesEverySettingWithItsKindAndDefault)
{
    const std::map<QString, Row> readme = readmeTable();
    ASSERT_FALSE(readme.empty()) << "no \"## Settings\" table in README.md";
    std::map<QString, Row> program;
    for (const SettingEntry& setting : settingstable::All) {
        const QString shown
            = setting.defaultText.empty() ? QStringLiteral("none") : latin1(setting.defaultText);
        program[latin1(setting.name)] = Row { kindWord(setting.kind), shown };
    }
    for (const auto& [name, row] : program) {
        SCOPED_TRACE(name.toStdString());
        const auto found = readme.find(name);
        ASSERT_NE(found, readme.end()) << "missing from the README's table";
        EXPECT_EQ(found->second.kind, row.kind);
        EXPECT_EQ(found->second.defaultText, row.defaultText);
    }
    for (const auto& [name, row] : readme)
        EXPECT_TRUE(program.contains(name))
            << name.toStdString() << " is in the README but the program reads no such setting";
}

// The help window's "Settings and files" table: the setting names of its first column.
std::set<QString> helpTable()
{
    QFile file(QStringLiteral(TARVIK_SOURCE_DIR "/main/face/Help.html"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString help = QString::fromUtf8(file.readAll());
    const qsizetype start = help.indexOf(QStringLiteral("<section id=\"settings\">"));
    const qsizetype end = help.indexOf(QStringLiteral("</table>"), start);
    if (start < 0 || end < 0)
        return {};
    static const QRegularExpression row(QStringLiteral("<tr><td><code>([^<]+)</code></td>"));
    std::set<QString> names;
    for (const QRegularExpressionMatch& match : row.globalMatch(help.mid(start, end - start)))
        names.insert(match.captured(1).simplified());
    return names;
}

// The help a user reads in the window tells of every setting the program reads, and of no other.
TEST(SettingsTable, TheHelpTableNamesEverySetting)
{
    const std::set<QString> help = helpTable();
    ASSERT_FALSE(help.empty()) << "no settings table in Help.html";
    std::set<QString> program;
    for (const SettingEntry& setting : settingstable::All)
        program.insert(latin1(setting.name));
    for (const QString& name : program)
        EXPECT_TRUE(help.contains(name)) << name.toStdString() << " is missing from the help's table";
    for (const QString& name : help)
        EXPECT_TRUE(program.contains(name))
            << name.toStdString() << " is in the help but the program reads no such setting";
}

// A missing value reads as its default written out: no reader keeps a default of its own that
// differs from the table's.
TEST(SettingsTable, AMissingValueReadsAsItsDefaultStored)
{
    const SettingsHome home;
    ASSERT_TRUE(home.isValid());

    using Reader = std::function<QString(const CRegister&)>;
    const std::map<std::string_view, Reader> readers {
        { settingstable::DownloadDir.name,
            [](const CRegister& reg) { return downloadfolder::resolve(downloadfolder::load(reg)); } },
        { settingstable::UrlMon.name,
            [](const CRegister& reg) {
                const auto on = modSettings::readTruth(settingstable::text(reg, settingstable::UrlMon));
                return on ? QString::number(*on) : QStringLiteral("none");
            } },
        { settingstable::Connections.name,
            [](const CRegister& reg) { return QString::number(countsetting::Connections.load(reg)); } },
        { settingstable::Quality.name,
            [](const CRegister& reg) { return QString::number(qualitysetting::load(reg).value_or(-1)); } },
        { settingstable::AnySite.name,
            [](const CRegister& reg) { return QString::number(anysitesetting::load(reg)); } },
        { settingstable::SpeedLimit.name,
            [](const CRegister& reg) { return QString::number(speedlimitsetting::load(reg)); } },
        { settingstable::Theme.name,
            [](const CRegister& reg) { return QString::number(static_cast<int>(themesetting::load(reg))); } },
        { settingstable::SimultaneousDownloads.name,
            [](const CRegister& reg) {
                return QString::number(countsetting::SimultaneousDownloads.load(reg));
            } },
    };
    for (const SettingEntry& setting : settingstable::All) {
        if (setting.defaultText.empty())
            continue;
        SCOPED_TRACE(std::string(setting.name));
        const auto reader = readers.find(setting.name);
        ASSERT_NE(reader, readers.end()) << "a setting with a default and no reader in this test";
        home.clear();
        const QString missing = reader->second(CRegister());
        home.store(latin1(setting.name), latin1(setting.defaultText));
        EXPECT_EQ(reader->second(CRegister()), missing);
    }
}
