/*
 * Turns messages and yes/no questions into message boxes that all pass through one function. It
 * records each box, then takes its answer from a queue set beforehand, from the box's default
 * while showing is off, or from the user.
 */
#include "listview/MessageBoxPrompt.h"

#include "listview/ListViewLog.h"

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
    // Reached only by a value outside the four cases.
    return QMessageBox::NoIcon;
}

} // namespace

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
    // No is the default, so a box that isn't shown declines unless an answer is queued.
    const QMessageBox::StandardButton answer = ask(
        { QString::fromStdString(text), m_title, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No },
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

QMessageBox::StandardButton MessageBoxPrompt::ask(Asked box, QMessageBox::StandardButton defaultButton)
{
    m_asked.push_back(box);
    // Queued answers go first, even while showing is on, one per box. A warning uses one up too:
    // with only Yes queued, a warn followed by a confirm leaves the confirm without it.
    if (!m_answers.empty()) {
        const QMessageBox::StandardButton answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    if (!m_showing) {
        qCInfo(lcListView) << "Box not shown, answered by default:" << box.text;
        return defaultButton;
    }
    QMessageBox message(box.icon, box.title, box.text, box.buttons, m_parent);
    message.setDefaultButton(defaultButton);
    // Blocks in a nested event loop until the box closes.
    return static_cast<QMessageBox::StandardButton>(message.exec());
}
