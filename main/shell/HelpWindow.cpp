/*
 * Shows one local document in a QTextBrowser and decides where each clicked link leads. showAt
 * loads the document when needed and moves to a section; clicks reach follow, which scrolls in
 * place or hands the address to the given function.
 */
#include "shell/HelpWindow.h"

#include <QFileInfo>
#include <QTextBrowser>
#include <QVBoxLayout>

HelpWindow::HelpWindow(QUrl document, std::function<bool(const QUrl&)> openUrl, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_document(std::move(document))
    , m_openUrl(std::move(openUrl))
    , m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(tr("Tarvik Help"));
    m_browser->setObjectName(QStringLiteral("HelpText"));
    // Links are ours to follow: the document's own in place, the web's in the browser.
    m_browser->setOpenLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpWindow::follow);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    resize(640, 560);
}

bool HelpWindow::showAt(const QString& fragment)
{
    // Checked at each call: if the file has become unreadable, the window stays as it was.
    if (!QFileInfo(m_document.toLocalFile()).isReadable())
        return false;
    QUrl place = m_document;
    place.setFragment(fragment.isEmpty() ? QString() : fragment);
    // Compared without the fragment, so an open document is not loaded again for another section.
    // Loading must precede the scrolling below.
    if (m_browser->source().adjusted(QUrl::RemoveFragment) != m_document)
        m_browser->setSource(m_document);
    if (!fragment.isEmpty())
        m_browser->scrollToAnchor(fragment);
    else
        m_browser->moveCursor(QTextCursor::Start);
    show();
    raise();
    activateWindow();
    return true;
}

void HelpWindow::follow(const QUrl& link)
{
    // A link "#about" resolves to the document's own address plus that fragment, so it counts as
    // internal. Links with other schemes, such as ftp, do nothing.
    const QUrl target = m_browser->source().resolved(link);
    if (target.adjusted(QUrl::RemoveFragment) == m_document) {
        m_browser->scrollToAnchor(target.fragment());
        return;
    }
    if (target.scheme() == QLatin1String("http") || target.scheme() == QLatin1String("https")
        || target.scheme() == QLatin1String("mailto"))
        m_openUrl(target);
}
