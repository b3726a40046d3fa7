#pragma once

// The real window with the real face, offscreen, in a temporary home: a test
// answers its message boxes and folder chooser, sees what it would open, and
// records how it switches the clipboard agent.

#include "shell/MessageBoxPrompt.h"
#include "shell/MonitorPort.h"
#include "shell/frmMain.h"

#include <QDBusConnection>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DownloadList;

// The address of a page of a supported site.
inline const std::string Supported = "http://www.youtube.com/watch?v=abc";

// The addresses in the list, in its order.
std::vector<std::string> addresses(const DownloadList& list);
// Clicks a control of the face where a person would, through the window.
void clickFace(frmMain& window, const char* objectName);

class RecordingMonitor : public MonitorPort {
public:
    struct Call {
        bool bState;
        // What had been started when the agent was switched.
        bool menuLoaded;
        bool hooksInstalled;
    };

    void Monitor(bool bState) override;

    frmMain* window = nullptr;
    std::vector<Call> calls;
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the window over the face in programDir (the built program's folder when empty).
    std::unique_ptr<frmMain> makeWindow(const QString& programDir = {});
    // Builds and loads the window, which must succeed, and lets the face report its first view.
    frmMain& start();
    // The same before any queued event has run: what the agent or the face says comes later.
    frmMain& loadAndShow();
    // Lets queued events and zero timers run.
    static void settle();

    void storeSetting(const QString& key, const QString& value) const;
    QString storedSetting(const QString& key) const;
    bool settingsFileExists() const;

    // The face's variable, as the face holds it.
    std::string faceVariable(const char* name) const;

    QTemporaryDir m_home;
    MessageBoxPrompt m_prompt { nullptr, QStringLiteral("Tarvik") };
    RecordingMonitor m_monitor;
    QString m_nextFolder;
    // Runs while the folder chooser is open, as the user's other clicks would.
    std::function<void()> m_onBrowse;
    // The program's own chooser is shown instead, for the test to answer.
    bool m_realChooser = false;
    std::vector<QString> m_browseTitles;
    std::vector<QString> m_browseStarts;
    std::vector<QUrl> m_opened;
    // Whether a browser answers what is opened.
    bool m_openAnswers = true;
    bool m_connected = true;
    // How often the window ended the event loop.
    int m_quits = 0;
    // Where the window asks the notification server and the file manager; none by default,
    // so that no test reaches the desktop's own.
    std::optional<QDBusConnection> m_bus;
    // How the window switches the clipboard agent: m_monitor records it when none is given.
    MonitorPort* m_agent = nullptr;
    // The mailbox into which the agent hands addresses; none by default.
    platform::MailboxReceiver* m_txtMonitor = nullptr;
    std::unique_ptr<frmMain> m_window;
};
