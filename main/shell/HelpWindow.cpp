#include "shell/HelpWindow.h"

#include "shell/WindowPlacement.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {
const QSize DefaultSize(640, 560);
const QMargins FrameRoom(4, 32, 4, 4);
} // namespace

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
    resize(DefaultSize);
    for (const QKeySequence& keys : { QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W) }) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
}

bool HelpWindow::showAt(const QString& fragment, const QRect& over)
{
    if (!QFileInfo(m_document.toLocalFile()).isReadable())
        return false;
    if (!m_placed) {
        m_placed = true;
        const QScreen* screen = over.isValid() ? QGuiApplication::screenAt(over.center()) : nullptr;
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        // The window manager's frame is not known before the first show: room for a usual one.
        if (screen)
            setGeometry(
                windowplacement::besideWithin(screen->availableGeometry(), over, DefaultSize, FrameRoom));
    }
    QUrl place = m_document;
    place.setFragment(fragment.isEmpty() ? QString() : fragment);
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
    const QUrl target = m_browser->source().resolved(link);
    if (target.adjusted(QUrl::RemoveFragment) == m_document) {
        m_browser->scrollToAnchor(target.fragment());
        return;
    }
    if (target.scheme() == QLatin1String("http") || target.scheme() == QLatin1String("https")
        || target.scheme() == QLatin1String("mailto"))
        m_openUrl(target);
}
