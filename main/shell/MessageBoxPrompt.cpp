/*
 * Turns warnings and questions into message boxes whose answers come through callbacks. Both
 * warn() and ask() go through open(), which records the request and then takes the first of three
 * ways that applies: a queued answer, the default answer when showing is off, or a box on screen.
 * A shown box stays in m_open until its finished signal takes it off and passes on the button.
 * dismiss() and withdrawQuestions() end boxes by clicking their default button, so they take the
 * same path.
 */
#include "shell/MessageBoxPrompt.h"

#include "face/ThemeColours.h"
#include "shell/BoxIcon.h"
#include "shell/SheetColour.h"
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
    // Without a default case a compiler can warn when Prompt::Icon gains a value; the return after
    // the switch covers a value outside the enum.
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

// The face's look: its surface, ink and buttons, whatever the desktop's palette, so that
// a box reads as the window around it does. The default button is filled, as the face's
// main action is.
QString boxStyle(const theme::Colours& c)
{
    // The colours are listed in the order of the placeholders' numbers, from %1 for surface to %13
    // for chromeTop; focusLight, the ninth, serves both focus rules. A colour put in the middle
    // would shift the numbers of those after it.
    return sheetWith(
        QStringLiteral(
            "QMessageBox { background: %1; }"
            "QMessageBox QLabel { color: %2; font-size: 10pt; }"
            "QMessageBox QPushButton { background: %3; color: %4; border: 1px solid %5; border-radius: 8px;"
            " padding: 6px 16px; min-width: 72px; }"
            "QMessageBox QPushButton:hover { background: %6; border-color: %7; }"
            "QMessageBox QPushButton:pressed { background: %8; }"
            "QMessageBox QPushButton:focus { border: 2px solid %9; }"
            "QMessageBox QPushButton:default { background: %10; color: %11; border-color: %12; }"
            "QMessageBox QPushButton:default:hover { background: %13; }"
            "QMessageBox QPushButton:default:focus { border: 2px solid %9; }"),
        { c.surface, c.ink, c.card, c.buttonText, c.cardLine, c.tint, c.cardLineHover, c.tintPressed,
            c.focusLight, c.chrome, c.chromeText, c.chromeDeep, c.chromeTop });
}

} // namespace

QString MessageBoxPrompt::answerText(
    const QString& question, QMessageBox::StandardButton button, bool atClose)
{
    // The whole text must match, so a question worded even slightly differently by its caller gets
    // plain Yes and No.
    for (const Answers& answers : NamedAnswers) {
        if (question == QLatin1String(answers.question)) {
            if (button == QMessageBox::Yes)
                return QString::fromLatin1(atClose ? answers.yesAtClose : answers.yes);
            if (button == QMessageBox::No)
                return QString::fromLatin1(atClose ? answers.noAtClose : answers.no);
        }
    }
    // Empty tells makeBox() to leave the caption alone; a button other than Yes or No ends here
    // too.
    return {};
}

MessageBoxPrompt::MessageBoxPrompt(QWidget* window, QString title)
    : m_window(window)
    , m_title(std::move(title))
{
}

MessageBoxPrompt::~MessageBoxPrompt()
{
    // Disconnecting first also keeps the finished handler from erasing entries of m_open while
    // this loop walks it. The pointer is null where the box has already been deleted, for instance
    // with its window.
    for (const Open& open : m_open) {
        if (open.box) {
            // Its answer would reach parts of the program that are gone.
            QObject::disconnect(open.box, nullptr, nullptr, nullptr);
            delete open.box.data();
        }
    }
}

void MessageBoxPrompt::warn(const std::string& text, const std::string& title, Icon icon)
{
    const QString ownTitle = title.empty() ? m_title : QString::fromStdString(title);
    // The empty callback means that nobody waits for the answer; open() checks for that before it
    // calls.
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
            // Any button but Yes counts as no, including the default that stands in for a box
            // closed without a click.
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
    // Recorded before any answer is given, so asked() already lists this box when the callback
    // runs, and a box opened by the callback comes after it.
    m_asked.push_back(box);
    if (!m_answers.empty()) {
        // Taken off the queue before the callback runs, since the callback may open another box,
        // which must get the next answer and not this one again.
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
    m_open.push_back({ message, box.icon });
    QObject::connect(message, &QDialog::finished, message,
        [this, message, defaultButton, pressed = std::move(pressed)](int) {
            // Off the list before the callback runs, so that openBoxes() no longer has this box
            // and the callback may open another. Entries whose box was deleted elsewhere go at the
            // same time.
            std::erase_if(m_open, [message](const Open& open) { return !open.box || open.box == message; });
            QAbstractButton* clicked = message->clickedButton();
            // clickedButton() is null when the box ended through reject() without a button; the
            // default answer then counts, which is No for a question.
            const QMessageBox::StandardButton answer
                = clicked ? message->standardButton(clicked) : defaultButton;
            // Deleted later, because the box is still emitting the signal that this handler
            // serves.
            message->deleteLater();
            if (pressed)
                pressed(answer);
        });
    // Modal to its window only where it has one; never a loop of its own.
    message->setWindowModality(m_window ? Qt::WindowModal : Qt::ApplicationModal);
    // Shown only after the modality is set, since Qt does not apply a change of modality to a
    // window that is already visible.
    message->show();
}

QMessageBox* MessageBoxPrompt::makeBox(const Asked& box, QMessageBox::StandardButton defaultButton) const
{
    auto* message = new QMessageBox(box.icon, box.title, box.text, box.buttons, m_window);
    // Otherwise QMessageBox guesses the format, and a text that looks like HTML would be rendered
    // as markup.
    message->setTextFormat(Qt::PlainText);
    QFont font = message->font();
    // The face's typeface where it is installed.
    font.setFamilies({ QStringLiteral("Inter"), font.family() });
    message->setFont(font);
    wearFace(*message, box.icon);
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
        // The caption is measured below in this heavier font, the one it is drawn in. The 40
        // pixels added there hold the style sheet's padding of 16 on either side and a focus
        // border of 2 on either side, 36 together.
        QFont bold = font;
        bold.setWeight(QFont::DemiBold);
        button->setFont(bold);
        // The box sizes its buttons for the standard captions; a named one needs its own width.
        button->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(button->text()) + 40);
    }
    message->setDefaultButton(defaultButton);
    return message;
}

void MessageBoxPrompt::wearFace(QMessageBox& box, QMessageBox::Icon icon) const
{
    const theme::Colours& colours = m_dark ? theme::dark : theme::light;
    box.setStyleSheet(boxStyle(colours));
    // The window's pixel density is preferred, since the box is not on screen yet when makeBox()
    // calls this.
    const qreal ratio = m_window ? m_window->devicePixelRatioF() : box.devicePixelRatioF();
    box.setIconPixmap(BoxIcon::pixmap(icon, ratio, colours));
}

void MessageBoxPrompt::setDarkFace(bool dark)
{
    // Remembered as well as applied, so that boxes made later start in the same colours.
    m_dark = dark;
    for (const Open& open : m_open) {
        if (open.box)
            wearFace(*open.box, open.icon);
    }
}

void MessageBoxPrompt::dismiss()
{
    // openBoxes() returns a vector of its own, so the finished handlers may erase from m_open
    // while this loop runs. Each click delivers its answer before click() returns.
    for (QMessageBox* box : openBoxes()) {
        if (QPushButton* chosen = box->defaultButton())
            chosen->click();
        else
            box->reject();
    }
}

void MessageBoxPrompt::withdrawQuestions()
{
    // A click answers at once, and the answer takes its box off the list: walk a copy.
    const std::vector<Open> open = m_open;
    for (const Open& waiting : open) {
        // An earlier click in this walk may have answered or deleted this box, which the pointer
        // and the visibility check catch. Boxes with another icon stay open.
        if (!waiting.box || !waiting.box->isVisible() || waiting.icon != QMessageBox::Question)
            continue;
        if (QPushButton* chosen = waiting.box->defaultButton())
            chosen->click();
        else
            waiting.box->reject();
    }
}

void MessageBoxPrompt::waitForAnswers()
{
    // WaitForMoreEvents sleeps until something happens instead of spinning. A callback that shows
    // a further box keeps the loop going until that one is closed too.
    while (!openBoxes().empty())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

std::vector<QMessageBox*> MessageBoxPrompt::openBoxes() const
{
    std::vector<QMessageBox*> boxes;
    for (const Open& open : m_open) {
        // A box that is hidden or already deleted is left out, so waitForAnswers() does not wait
        // for it.
        if (open.box && open.box->isVisible())
            boxes.push_back(open.box);
    }
    return boxes;
}
