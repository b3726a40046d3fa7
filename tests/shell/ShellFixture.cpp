#include "tests/shell/ShellFixture.h"

#include "queue/DownloadList.h"
#include "shell/FlashHost.h"
#include "shell/FolderChooser.h"
#include "shell/modhook.h"

#include <QCoreApplication>
#include <QDir>
#include <QQuickItem>
#include <QSettings>
#include <QTest>

std::vector<std::string> addresses(const DownloadList& list)
{
    std::vector<std::string> urls;
    for (const DownloadItem& item : list.items())
        urls.push_back(item.Video_URL);
    return urls;
}

// Clicks a control of the face where a person would, through the window.
void clickFace(frmMain& window, const char* objectName)
{
    QQuickItem* item = window.flash().rootObject()->findChild<QQuickItem*>(QString::fromLatin1(objectName));
    ASSERT_NE(item, nullptr) << objectName;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&window.flash(), Qt::LeftButton, {}, centre.toPoint());
}

void RecordingMonitor::Monitor(bool bState)
{
    // The pointer is null until the first makeWindow() has finished constructing, so a switch made
    // during that constructor records both flags as false.
    calls.push_back({ bState, window && window->menuLoaded(), window && window->hooks().installed() });
}

void ShellTest::SetUp()
{
    ASSERT_TRUE(m_home.isValid());
    // The path reaches only QSettings objects created later, so this comes before any window.
    QSettings::setPath(
        QSettings::NativeFormat, QSettings::UserScope, m_home.filePath(QStringLiteral("config")));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_home.filePath(QStringLiteral("config")));
    m_prompt.setShowing(false);
}

void ShellTest::TearDown()
{
    m_window.reset();
    settle();
}

std::unique_ptr<frmMain> ShellTest::makeWindow(const QString& programDir)
{
    auto window = std::make_unique<frmMain>(frmMain::Desktop {
        programDir.isEmpty() ? QStringLiteral(TARVIK_PROGRAM_DIR) : programDir,
        m_prompt,
        m_agent ? *m_agent : m_monitor,
        [this](QWidget* owner, const QString& title, const QString& startFolder,
            const std::function<void(const QString&)>& chosen) {
            m_browseStarts.push_back(startFolder);
            m_browseTitles.push_back(title);
            if (m_realChooser) {
                FolderChooser::choose(owner, title, startFolder, chosen);
                return;
            }
            if (m_onBrowse)
                m_onBrowse();
            chosen(m_nextFolder);
        },
        [this](const QUrl& url) {
            m_opened.push_back(url);
            return m_openAnswers;
        },
        [this] { return m_connected; },
        m_home.filePath(QStringLiteral("Parse.qpx")).toStdString(),
        m_txtMonitor,
        [this] { ++m_quits; },
        m_home.filePath(QStringLiteral("data/Quillon Tarvik")),
        m_bus ? *m_bus : QDBusConnection(QStringLiteral("tarvik-test-no-bus")),
    });
    m_monitor.window = window.get();
    // As the program's own boxes are, modal to the window.
    m_prompt.setWindow(window.get());
    return window;
}

frmMain& ShellTest::start()
{
    loadAndShow();
    settle();
    return *m_window;
}

frmMain& ShellTest::loadAndShow()
{
    m_window = makeWindow();
    QString error;
    EXPECT_TRUE(m_window->Load(error)) << error.toStdString();
    m_window->show();
    return *m_window;
}

void ShellTest::settle()
{
    // A zero timer started in one pass may fire only in the next.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void ShellTest::storeSetting(const QString& key, const QString& value) const
{
    // Destroying this local object writes the value to disk before returning.
    QSettings raw(
        m_home.filePath(QStringLiteral("config/Quillon Tarvik/Settings.conf")), QSettings::IniFormat);
    raw.setValue(key, value);
}

QString ShellTest::storedSetting(const QString& key) const
{
    return QSettings(
        m_home.filePath(QStringLiteral("config/Quillon Tarvik/Settings.conf")), QSettings::IniFormat)
        .value(key)
        .toString();
}

bool ShellTest::settingsFileExists() const
{
    return QFile::exists(m_home.filePath(QStringLiteral("config/Quillon Tarvik/Settings.conf")));
}

std::string ShellTest::faceVariable(const char* name) const
{
    // An unknown name gives an empty string, not a failure.
    return m_window->flash().rootObject()->property(name).toString().toStdString();
}
