#include "shell/MessageBoxPrompt.h"

#include "face/ThemeColours.h"
#include "shell/BoxIcon.h"
#include "shell/ShellLog.h"

#include <QAbstractButton>
#include <QColor>
#include <QCoreApplication>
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

MessageBoxPrompt::MessageBoxPrompt(QWidget* window, QString title)
    : m_window(window)
    , m_title(std::move(title))
{
}

MessageBoxPrompt::~MessageBoxPrompt()
{
    for (const QPointer<QMessageBox>& box : m_open) {
        if (box) {
            // Its answer would reach parts of the program that are gone.
            QObject::disconnect(box, nullptr, nullptr, nullptr);
            delete box.data();
        }
    }
}

void MessageBoxPrompt::warn(const std::string& text, const std::string& title, Icon icon)
{
    const QString ownTitle = title.empty() ? m_title : QString::fromStdString(title);
    open({ QString::fromStdString(text), ownTitle, boxIcon(icon), QMessageBox::Ok }, QMessageBox::Ok, {});
}

void MessageBoxPrompt::ask(const std::string& text, Asker asker, Answered answered)
{
    const QString question = QString::fromStdString(text);
    const bool atClose = asker == Asker::Close;
    open(
        { question, m_title, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, atClose,
            answerText(question, QMessageBox::Yes, atClose), answerText(question, QMessageBox::No, atClose) },
        QMessageBox::No, [answered = std::move(answered)](QMessageBox::StandardButton button) {
            if (answered)
                answered(button == QMessageBox::Yes);
        });
}

void MessageBoxPrompt::setNextAnswer(QMessageBox::StandardButton button)
{
    m_answers.push_back(button);
}

void MessageBoxPrompt::setShowing(bool showing)
{
    m_showing = showing;
}

void MessageBoxPrompt::open(const Asked& box, QMessageBox::StandardButton defaultButton, Pressed pressed)
{
    m_asked.push_back(box);
    if (!m_answers.empty()) {
        const QMessageBox::StandardButton answer = m_answers.front();
        m_answers.pop_front();
        if (pressed)
            pressed(answer);
        return;
    }
    if (!m_showing) {
        qCInfo(lcShell) << "Box not shown, answered by default:" << box.text;
        if (pressed)
            pressed(defaultButton);
        return;
    }
    QMessageBox* message = makeBox(box, defaultButton);
    m_open.emplace_back(message);
    QObject::connect(message, &QDialog::finished, message,
        [this, message, defaultButton, pressed = std::move(pressed)](int) {
            std::erase_if(
                m_open, [message](const QPointer<QMessageBox>& open) { return !open || open == message; });
            QAbstractButton* clicked = message->clickedButton();
            const QMessageBox::StandardButton answer
                = clicked ? message->standardButton(clicked) : defaultButton;
            message->deleteLater();
            if (pressed)
                pressed(answer);
        });
    // Modal to its window only where it has one; never a loop of its own.
    message->setWindowModality(m_window ? Qt::WindowModal : Qt::ApplicationModal);
    message->show();
}

QMessageBox* MessageBoxPrompt::makeBox(const Asked& box, QMessageBox::StandardButton defaultButton) const
{
    auto* message = new QMessageBox(box.icon, box.title, box.text, box.buttons, m_window);
    message->setTextFormat(Qt::PlainText);
    QFont font = message->font();
    // The face's typeface where it is installed.
    font.setFamilies({ QStringLiteral("Inter"), font.family() });
    message->setFont(font);
    message->setStyleSheet(boxStyle());
    const qreal ratio = m_window ? m_window->devicePixelRatioF() : message->devicePixelRatioF();
    message->setIconPixmap(BoxIcon::pixmap(box.icon, ratio));
    for (QAbstractButton* button : message->buttons()) {
        // Some styles give Yes and No pictures of their own: coloured balls that say
        // nothing once the buttons are named.
        button->setIcon(QIcon());
        const QMessageBox::StandardButton which = message->standardButton(button);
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
    message->setDefaultButton(defaultButton);
    return message;
}

void MessageBoxPrompt::dismiss()
{
    for (QMessageBox* box : openBoxes()) {
        if (QPushButton* chosen = box->defaultButton())
            chosen->click();
        else
            box->reject();
    }
}

void MessageBoxPrompt::waitForAnswers()
{
    while (!openBoxes().empty())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

std::vector<QMessageBox*> MessageBoxPrompt::openBoxes() const
{
    std::vector<QMessageBox*> boxes;
    for (const QPointer<QMessageBox>& box : m_open) {
        if (box && box->isVisible())
            boxes.push_back(box);
    }
    return boxes;
}
