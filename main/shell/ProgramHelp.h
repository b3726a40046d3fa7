#pragma once

// The program's help and its web site, as the face's buttons ask for them: the help
// in a window of its own over the program's, the web site in the user's browser.
// Where the web site setting names no web page, the help's About section stands in.
// What cannot be shown is said in the status line.

#include <QCoreApplication>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <string>

class HelpWindow;
class QWidget;

class ProgramHelp {
    Q_DECLARE_TR_FUNCTIONS(ProgramHelp)

public:
    // window: the program's, whose icon the help takes and over which it opens.
    ProgramHelp(QWidget& window, const QString& programDir, std::function<bool(const QUrl&)> openUrl,
        std::function<void(const std::string&)> showNotice);
    ~ProgramHelp();

    void openHelp();
    void openWebSite();
    // The face's theme, which the help window wears, now or when it opens.
    void setDarkFace(bool dark);
    // The help window once it has been opened; null before.
    HelpWindow* window() const { return m_help.get(); }

private:
    // The help window, at section when one is named.
    void showHelp(const QString& section);

    QWidget& m_window;
    QString m_document;
    std::function<bool(const QUrl&)> m_openUrl;
    std::function<void(const std::string&)> m_showNotice;
    std::unique_ptr<HelpWindow> m_help;
    bool m_dark = false;
};
