#include "shell/HelpWindow.h"

#include "face/ThemeColours.h"
#include "shell/SheetColour.h"
#include "shell/WindowPlacement.h"

#include <QColor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <utility>

namespace {
const QSize DefaultSize(640, 560);
const QMargins FrameRoom(4, 32, 4, 4);

// The document in the face's colours, in the part of CSS that the text view reads: headings
// and buttons' names in the words' green, code on the tint, table heads on the chrome.
QString documentStyle(const theme::Colours& c)
{
    return sheetWith(QStringLiteral("body { color: %1; }"
                                    "h1, h2 { color: %2; }"
                                    "a { color: %3; }"
                                    "code, kbd, .path { background-color: %4; color: %1; }"
                                    "pre { background-color: %4; color: %1; }"
                                    "th { background-color: %5; color: %6; }"
                                    "td { border-color: %7; }"
                                    ".note { background-color: %4; color: %1; }"
                                    "footer { color: %8; }"),
        { c.ink, c.buttonText, c.focusLight, c.tint, c.chrome, c.chromeText, c.cardLine, c.inkSoft });
}

// The view and its scroll bars on the face's surface. A selection, and a link taken with the
// keyboard, shows in the focus colour.
QPalette facePalette(QPalette palette, const theme::Colours& c)
{
    const std::pair<QPalette::ColorRole, QRgb> roles[] = {
        { QPalette::Window, c.surface },
        { QPalette::Base, c.surface },
        { QPalette::AlternateBase, c.surface },
        { QPalette::WindowText, c.ink },
        { QPalette::Text, c.ink },
        { QPalette::Button, c.card },
        { QPalette::ButtonText, c.buttonText },
        { QPalette::Mid, c.cardLineHover },
        { QPalette::Dark, c.trackOff },
        { QPalette::Light, c.tint },
        { QPalette::Link, c.focusLight },
        { QPalette::LinkVisited, c.focusLight },
        { QPalette::Highlight, c.focusLight },
        { QPalette::HighlightedText, c.surface },
    };
    for (const auto& [role, rgb] : roles)
        palette.setColor(role, QColor(rgb));
    return palette;
}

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
    // The page reaches the window's edges, with room round its text.
    m_browser->setFrameShape(QFrame::NoFrame);
    m_browser->document()->setDocumentMargin(14);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpWindow::follow);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    resize(DefaultSize);
    setDarkFace(false);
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

void HelpWindow::setDarkFace(bool dark)
{
    m_dark = dark;
    const theme::Colours& colours = dark ? theme::dark : theme::light;
    setPalette(facePalette(palette(), colours));
    m_browser->document()->setDefaultStyleSheet(documentStyle(colours));
    // The sheet is read as the document loads: a document shown already is read again, where
    // the reader was.
    if (!m_browser->source().isEmpty()) {
        const int at = m_browser->verticalScrollBar()->value();
        m_browser->reload();
        m_browser->verticalScrollBar()->setValue(at);
    }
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
