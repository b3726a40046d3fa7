#include "shell/MessageBoxPrompt.h"

#include "face/ThemeColours.h"
#include "shell/BoxIcon.h"
#include "shell/ShellLog.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QPushButton>
#include <utility>

namespace {

QMessageBox::Icon boxIcon(Prompt::Icon icon)
{
    switch (icon) {
    case Prompt::Icon::Information:
        return QMessageBox::Information;
    case Prompt::Icon::Warning:
        return QMessageBox::Warning;
    case Prompt::Icon::Question:
        return QMessageBox::Question;
    case Prompt::Icon::Critical:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

struct Answers {
    const char* question;
    const char* yes;
    const char* no;
    // Asked by the close, where the answer also decides whether Tarvik quits.
    const char* yesAtClose;
    const char* noAtClose;
};

// The questions Tarvik asks, with buttons named for what each answer does; any
// other question keeps Yes and No.
constexpr Answers NamedAnswers[] = {
    { "Are you sure that you want to cancel downloading?", "Stop downloading", "Keep downloading",
        "Quit and cancel", "Keep downloading" },
};

QString colour(QRgb rgb)
{
    return QColor(rgb).name();
}

// The face's look: its surface, ink and buttons, whatever the desktop's palette, so that
// a box is readable under a dark one too. The default button is filled, as the face's
// main action is.
QString boxStyle()
{
    return QStringLiteral(
        "QMessageBox { background: %1; }"
        "QMessageBox QLabel { color: %2; font-size: 10pt; }"
        "QMessageBox QPushButton { background: %3; color: %4; border: 1px solid %5; border-radius: 8px;"
        " padding: 6px 16px; min-width: 72px; }"
        "QMessageBox QPushButton:hover { background: %6; border-color: %7; }"
        "QMessageBox QPushButton:pressed { background: %8; }"
        "QMessageBox QPushButton:focus { border: 2px solid %9; }"
        "QMessageBox QPushButton:default { background: %10; color: %11; border-color: %12; }"
        "QMessageBox QPushButton:default:hover { background: %13; }"
        "QMessageBox QPushButton:default:focus { border: 2px solid %9; }")
        .arg(colour(theme::surface), colour(theme::ink), colour(theme::card), colour(theme::chromeDeep),
            colour(theme::cardLine), colour(theme::tint), colour(theme::cardLineHover),
            colour(theme::tintPressed), colour(theme::focusLight))
        .arg(colour(theme::chrome), colour(theme::chromeText), colour(theme::chromeDeep),
            colour(theme::chromeTop));
}

} // namespace

QString MessageBoxPrompt::answerText(
    const QString& question, QMessageBox::StandardButton button, bool atClose)
{
    for (const Answers& answers : NamedAnswers) {
        if (question == QLatin1String(answers.question)) {
            if (button == QMessageBox::Yes)
                return QString::fromLatin1(atClose ? answers.yesAtClose : answers.yes);
            if (button == QMessageBox::No)
                return QString::fromLatin1(atClose ? answers.noAtClose : answers.no);
        }
    }
    return {};
}

MessageBoxPrompt::MessageBoxPrompt(QWidget* parent, QString title)
    : m_parent(parent)
    , m_title(std::move(title))
{
}

void MessageBoxPrompt::warn(const std::string& text, const std::string& title, Icon icon)
{
    const QString ownTitle = title.empty() ? m_title : QString::fromStdString(title);
    ask({ QString::fromStdString(text), ownTitle, boxIcon(icon), QMessageBox::Ok }, QMessageBox::Ok);
}

bool MessageBoxPrompt::confirm(const std::string& text)
{
    return askYesOrNo(text, false);
}

bool MessageBoxPrompt::confirmAtClose(const std::string& text)
{
    return askYesOrNo(text, true);
}

bool MessageBoxPrompt::askYesOrNo(const std::string& text, bool atClose)
{
    const QString question = QString::fromStdString(text);
    const QMessageBox::StandardButton answer = ask(
        { question, m_title, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, atClose,
            answerText(question, QMessageBox::Yes, atClose), answerText(question, QMessageBox::No, atClose) },
        QMessageBox::No);
    return answer == QMessageBox::Yes;
}

void MessageBoxPrompt::setNextAnswer(QMessageBox::StandardButton button)
{
    m_answers.push_back(button);
}

void MessageBoxPrompt::setShowing(bool showing)
{
    m_showing = showing;
}

QMessageBox::StandardButton MessageBoxPrompt::ask(const Asked& box, QMessageBox::StandardButton defaultButton)
{
    m_asked.push_back(box);
    if (!m_answers.empty()) {
        const QMessageBox::StandardButton answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    if (!m_showing) {
        qCInfo(lcShell) << "Box not shown, answered by default:" << box.text;
        return defaultButton;
    }
    QMessageBox message(box.icon, box.title, box.text, box.buttons, m_parent);
    message.setTextFormat(Qt::PlainText);
    QFont font = message.font();
    // The face's typeface where it is installed.
    font.setFamilies({ QStringLiteral("Inter"), font.family() });
    message.setFont(font);
    message.setStyleSheet(boxStyle());
    const qreal ratio = m_parent ? m_parent->devicePixelRatioF() : message.devicePixelRatioF();
    message.setIconPixmap(BoxIcon::pixmap(box.icon, ratio));
    for (QAbstractButton* button : message.buttons()) {
        // Some styles give Yes and No pictures of their own: coloured balls that say
        // nothing once the buttons are named.
        button->setIcon(QIcon());
        const QMessageBox::StandardButton which = message.standardButton(button);
        const QString named = which == QMessageBox::Yes ? box.yesText
            : which == QMessageBox::No                  ? box.noText
                                                        : QString();
        if (!named.isEmpty())
            button->setText(named);
        QFont bold = font;
        bold.setWeight(QFont::DemiBold);
        button->setFont(bold);
        // The box sizes its buttons for the standard captions; a named one needs its own width.
        button->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(button->text()) + 40);
    }
    message.setDefaultButton(defaultButton);
    m_open = &message;
    const auto answer = static_cast<QMessageBox::StandardButton>(message.exec());
    m_open = nullptr;
    return answer;
}

void MessageBoxPrompt::dismiss()
{
    if (m_open)
        m_open->defaultButton()->click();
}
