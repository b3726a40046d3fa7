/*
 * Shows Help.html in a window of its own and opens the web site through the given openUrl
 * function. The help window is made on the first request and kept for later ones, with the theme
 * remembered in m_dark until then. A web site setting that is no http or https address leads to
 * the help instead, and a failure to show either goes to showNotice.
 */
#include "shell/ProgramHelp.h"

#include "settings/modSettings.h"
#include "shell/HelpWindow.h"
#include "shell/ShellLog.h"

#include <QDir>
#include <QWidget>

ProgramHelp::ProgramHelp(QWidget& window, const QString& programDir, std::function<bool(const QUrl&)> openUrl,
    std::function<void(const std::string&)> showNotice)
    : m_window(window)
    , m_document(QDir(programDir).filePath(QStringLiteral("Help.html")))
    , m_openUrl(std::move(openUrl))
    , m_showNotice(std::move(showNotice))
{
}

// Defined here because unique_ptr needs the complete HelpWindow to delete it, and the header only
// declares that class.
ProgramHelp::~ProgramHelp() = default;

void ProgramHelp::openHelp()
{
    showHelp({});
}

void ProgramHelp::showHelp(const QString& section)
{
    if (!m_help) {
        m_help = std::make_unique<HelpWindow>(QUrl::fromLocalFile(m_document), m_openUrl);
        m_help->setWindowIcon(m_window.windowIcon());
        m_help->setDarkFace(m_dark);
    }
    // A failed try keeps the window object, so the next request tries again with the same one.
    if (!m_help->showAt(section, m_window.frameGeometry())) {
        qCWarning(lcShell) << "The help cannot be read:" << m_document;
        m_showNotice(tr("The help cannot be read: Help.html is missing beside the program").toStdString());
    }
}

void ProgramHelp::setDarkFace(bool dark)
{
    m_dark = dark;
    if (m_help)
        m_help->setDarkFace(dark);
}

void ProgramHelp::openWebSite()
{
    const QUrl site(modSettings::webSite(), QUrl::StrictMode);
    // The setting names a web page; any other kind of address would start who knows what.
    if (!site.isValid()
        || (site.scheme() != QLatin1String("https") && site.scheme() != QLatin1String("http"))) {
        // An empty setting goes to the help without a warning in the log.
        if (!modSettings::webSite().isEmpty())
            qCWarning(lcShell) << "The web site setting is no web address:" << modSettings::webSite();
        showHelp(QStringLiteral("about"));
        return;
    }
    if (!m_openUrl(site)) {
        qCWarning(lcShell) << "The web site could not be opened:" << site;
        m_showNotice(tr("The web site %1 could not be opened: no web browser answered")
                         .arg(site.toDisplayString())
                         .toStdString());
    }
}
