#pragma once

// The program's help, read inside the program: a window of its own that shows the
// help document beside the program, so that no browser is needed. Its links into
// the document are followed in place; links to the web go to the user's browser.
// Escape and Ctrl+W close it. It opens over the program's window, inside the screen's
// available area. It wears the face's colours, the light face's or the dark one's, as
// the window does: the document's own style is for a web browser, which the text
// view cannot read.

#include <QRect>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>

class QTextBrowser;

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    HelpWindow(QUrl document, std::function<bool(const QUrl&)> openUrl, QWidget* parent = nullptr);

    // Shows the document, at the section named by fragment when one is given; false when the
    // document cannot be read. The first show places the window over the place given.
    bool showAt(const QString& fragment = {}, const QRect& over = {});

    QTextBrowser& browser() const { return *m_browser; }
    // The face's theme, which the window wears from now on.
    void setDarkFace(bool dark);
    bool darkFace() const { return m_dark; }

private:
    void follow(const QUrl& link);

    QUrl m_document;
    std::function<bool(const QUrl&)> m_openUrl;
    QTextBrowser* m_browser;
    bool m_placed = false;
    bool m_dark = false;
};
