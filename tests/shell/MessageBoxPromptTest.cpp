#include "shell/MessageBoxPrompt.h"

#include "face/ThemeColours.h"
#include "tests/support/Contrast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>

namespace {

const std::string CancelQuestion = "Are you sure that you want to cancel downloading?";

// The box that the prompt shows now, the newest of those open.
QMessageBox* shownBox(const MessageBoxPrompt& prompt)
{
    const std::vector<QMessageBox*> open = prompt.openBoxes();
    return open.empty() ? nullptr : open.back();
}

TEST(MessageBoxPrompt, QueuedAnswersAreGivenInOrderAndEveryBoxIsRecorded)
{
    MessageBoxPrompt prompt(nullptr, QStringLiteral("Tarvik"));
    prompt.setNextAnswer(QMessageBox::Yes);
    prompt.setNextAnswer(QMessageBox::No);
    prompt.setNextAnswer(QMessageBox::Ok);

    std::vector<bool> answers;
    prompt.ask(CancelQuestion, Prompt::Asker::Command, [&](bool yes) { answers.push_back(yes); });
    prompt.ask("Again?", Prompt::Asker::Command, [&](bool yes) { answers.push_back(yes); });
    prompt.warn("Please add video URL's first.", "Empty List", Prompt::Icon::Warning);

    // Answered before each call returned, and nothing was shown.
    EXPECT_EQ(answers, (std::vector<bool> { true, false }));
    EXPECT_TRUE(prompt.openBoxes().empty());
    ASSERT_EQ(prompt.asked().size(), 3u);
    const MessageBoxPrompt::Asked& question = prompt.asked()[0];
    EXPECT_EQ(question.text, QString::fromStdString(CancelQuestion));
    EXPECT_EQ(question.title, QStringLiteral("Tarvik"));
    EXPECT_EQ(question.icon, QMessageBox::Question);
    EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);
    const MessageBoxPrompt::Asked& warning = prompt.asked()[2];
    EXPECT_EQ(warning.title, QStringLiteral("Empty List"));
    EXPECT_EQ(warning.icon, QMessageBox::Warning);
    EXPECT_EQ(warning.buttons, QMessageBox::Ok);
}

TEST(MessageBoxPrompt, AWarningWithoutATitleHasTheProgramsAndEachIconItsOwn)
{
    MessageBoxPrompt prompt(nullptr, QStringLiteral("Tarvik"));
    prompt.setShowing(false);
    const std::pair<Prompt::Icon, QMessageBox::Icon> icons[] = {
        { Prompt::Icon::Information, QMessageBox::Information },
        { Prompt::Icon::Warning, QMessageBox::Warning },
        { Prompt::Icon::Question, QMessageBox::Question },
        { Prompt::Icon::Critical, QMessageBox::Critical },
    };
    for (const auto& [icon, boxIcon] : icons) {
        prompt.warn("text", "", icon);
        EXPECT_EQ(prompt.asked().back().icon, boxIcon);
        EXPECT_EQ(prompt.asked().back().title, QStringLiteral("Tarvik"));
    }
}

TEST(MessageBoxPrompt, WithoutShowingAQuestionIsAnsweredNo)
{
    MessageBoxPrompt prompt(nullptr, QStringLiteral("Tarvik"));
    prompt.setShowing(false);
    std::vector<bool> answers;
    prompt.ask(CancelQuestion, Prompt::Asker::Command, [&](bool yes) { answers.push_back(yes); });
    EXPECT_EQ(answers, std::vector<bool> { false });
    EXPECT_EQ(prompt.asked().size(), 1u);
}

// The question is on screen when ask returns, and its answer comes when the person
// presses a button, from the event loop that the program runs anyway.
TEST(MessageBoxPrompt, AShownQuestionWaitsOnScreenForTheButtonThatThePersonPresses)
{
    QWidget window;
    window.show();
    MessageBoxPrompt prompt(&window, QStringLiteral("Tarvik"));
    for (const bool pressYes : { true, false }) {
        SCOPED_TRACE(pressYes ? "Yes" : "No");
        std::vector<bool> answers;
        prompt.ask("Cancel?", Prompt::Asker::Command, [&](bool yes) { answers.push_back(yes); });

        QMessageBox* box = shownBox(prompt);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->text(), QStringLiteral("Cancel?"));
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Tarvik"));
        // Modal to the program's window, which it holds up, and not to the whole program.
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(box->parentWidget(), &window);
        EXPECT_TRUE(answers.empty());

        box->button(pressYes ? QMessageBox::Yes : QMessageBox::No)->click();
        EXPECT_EQ(answers, std::vector<bool> { pressYes });
        EXPECT_TRUE(prompt.openBoxes().empty());
    }
}

// The end of a session closes whatever waits, each box answered with its default; a box
// that outlives the prompt's caller is never answered into it.
TEST(MessageBoxPrompt, DismissAnswersEveryOpenBoxWithItsDefault)
{
    MessageBoxPrompt prompt(nullptr, QStringLiteral("Tarvik"));
    std::vector<bool> answers;
    prompt.warn("Something to say.", "", Prompt::Icon::Warning);
    prompt.ask(CancelQuestion, Prompt::Asker::Close, [&](bool yes) { answers.push_back(yes); });
    prompt.ask("Remove 1 item and its unfinished download?", Prompt::Asker::Command,
        [&](bool yes) { answers.push_back(yes); });
    ASSERT_EQ(prompt.openBoxes().size(), 3u);

    prompt.dismiss();

    EXPECT_EQ(answers, (std::vector<bool> { false, false }));
    EXPECT_TRUE(prompt.openBoxes().empty());
    prompt.dismiss();
    EXPECT_EQ(answers.size(), 2u);
}

TEST(MessageBoxPrompt, ABoxThatGoesUnansweredCallsNobody)
{
    int answers = 0;
    {
        QWidget window;
        MessageBoxPrompt prompt(&window, QStringLiteral("Tarvik"));
        prompt.ask(CancelQuestion, Prompt::Asker::Command, [&](bool) { ++answers; });
        {
            // Its window goes first, and the box with it.
            QWidget second;
            prompt.setWindow(&second);
            prompt.ask(CancelQuestion, Prompt::Asker::Command, [&](bool) { ++answers; });
            ASSERT_EQ(prompt.openBoxes().size(), 2u);
        }
        EXPECT_EQ(prompt.openBoxes().size(), 1u);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 0);
}

// The cancel question keeps its words; its buttons say what each answer does, and
// the one that keeps the run is the default. Asked by the close, Yes also quits.
TEST(MessageBoxPrompt, TheCancelQuestionsButtonsAreNamedForWhatTheyDo)
{
    MessageBoxPrompt prompt(nullptr, QStringLiteral("Tarvik"));
    const QString question = QString::fromStdString(CancelQuestion);
    struct Case {
        Prompt::Asker asker;
        bool yes;
        const char* yesText;
    };
    const Case cases[] = {
        { Prompt::Asker::Command, true, "Stop downloading" },
        { Prompt::Asker::Command, false, "Stop downloading" },
        { Prompt::Asker::Close, true, "Quit and cancel" },
        { Prompt::Asker::Close, false, "Quit and cancel" },
    };
    for (const Case& c : cases) {
        const bool atClose = c.asker == Prompt::Asker::Close;
        SCOPED_TRACE(
            testing::Message() << (atClose ? "at the close, " : "at a stop, ") << (c.yes ? "yes" : "no"));
        std::vector<bool> answers;
        prompt.ask(CancelQuestion, c.asker, [&](bool yes) { answers.push_back(yes); });
        QMessageBox* box = shownBox(prompt);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), question);
        box->adjustSize();
        QStringList captions;
        for (QAbstractButton* button : box->buttons()) {
            captions.append(button->text());
            // The whole caption shows.
            EXPECT_GT(button->width(), button->fontMetrics().horizontalAdvance(button->text()));
        }
        captions.sort();
        EXPECT_EQ(
            captions, (QStringList { QStringLiteral("Keep downloading"), QString::fromLatin1(c.yesText) }));
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Keep downloading"));
        box->button(c.yes ? QMessageBox::Yes : QMessageBox::No)->click();
        EXPECT_EQ(answers, std::vector<bool> { c.yes });
        // What was asked is recorded with its buttons' names.
        EXPECT_EQ(prompt.asked().back().yesText, QString::fromLatin1(c.yesText));
        EXPECT_EQ(prompt.asked().back().atClose, atClose);
    }
    // Any other question keeps Yes and No.
    EXPECT_EQ(MessageBoxPrompt::answerText(QStringLiteral("Cancel?"), QMessageBox::Yes), QString());
    EXPECT_EQ(MessageBoxPrompt::answerText(QStringLiteral("Cancel?"), QMessageBox::Yes, true), QString());
}

// Desktops whose style puts pictures on Yes and No buttons, as X11's does.
class ButtonsWithPictures : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
        QStyleHintReturn* data) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

// The named buttons carry no style pictures, and the box's own picture is drawn in the
// face's colours at the box's density rather than taken from the style's bitmaps.
TEST(MessageBoxPrompt, TheBoxesPicturesAreTheFacesOwn)
{
    const QString styleName = QApplication::style()->name();
    QApplication::setStyle(new ButtonsWithPictures);
    MessageBoxPrompt prompt(nullptr, QStringLiteral("Tarvik"));
    struct Case {
        Prompt::Icon icon;
        const char* colour; // at the middle of the picture's left half
    };
    const Case cases[] = {
        { Prompt::Icon::Question, "#547912" },
        { Prompt::Icon::Information, "#547912" },
        { Prompt::Icon::Critical, "#c4412f" },
        { Prompt::Icon::Warning, "#ffc700" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        QPixmap picture;
        QList<QIcon> icons;
        qreal ratio = 0;
        if (c.icon == Prompt::Icon::Question)
            prompt.ask(CancelQuestion, Prompt::Asker::Command, {});
        else
            prompt.warn("Something to say.", "", c.icon);
        QMessageBox* box = shownBox(prompt);
        ASSERT_NE(box, nullptr);
        picture = box->iconPixmap();
        ratio = box->devicePixelRatioF();
        for (QAbstractButton* button : box->buttons())
            icons.append(button->icon());
        box->buttons().first()->click();
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.devicePixelRatio(), ratio);
        const QImage image = picture.toImage();
        EXPECT_EQ(
            image.pixelColor(image.width() / 4, image.height() * 2 / 3).name(), QLatin1String(c.colour));
        for (const QIcon& icon : icons)
            EXPECT_TRUE(icon.isNull());
    }
    QApplication::setStyle(styleName);
}

// The colour that most of the area shows.
QColor commonest(const QImage& image, const QRect& area)
{
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    }
    return QColor(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
    })->first);
}

// How far the area's most different pixel stands out from against: the full colour of
// the text drawn there.
double strongest(const QImage& image, const QRect& area, const QColor& against)
{
    double most = 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            most = std::max(most, contrast(QColor(image.pixel(x, y)), against));
    }
    return most;
}

QRect within(const QWidget& widget, const QWidget& box)
{
    return QRect(widget.mapTo(&box, QPoint(0, 0)), widget.size());
}

// A box wears the face's theme: its surface, and every text on it at 4.5:1 from what it lies
// on, the question, each button's caption, and a focused button's ring at 3:1 from the surface.
TEST(MessageBoxPrompt, ABoxWearsTheFacesThemeWithEveryTextAndFocusReadable)
{
    const std::pair<const char*, const theme::Colours*> faces[]
        = { { "light", &theme::light }, { "dark", &theme::dark } };
    for (const auto& [name, colours] : faces) {
        SCOPED_TRACE(name);
        MessageBoxPrompt prompt(nullptr, QStringLiteral("Tarvik"));
        prompt.setDarkFace(colours == &theme::dark);
        prompt.ask(CancelQuestion, Prompt::Asker::Command, {});
        QMessageBox* box = shownBox(prompt);
        ASSERT_NE(box, nullptr);
        box->adjustSize();
        box->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(box));
        const QImage shot = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QColor surface = QColor(shot.pixel(2, 2));
        EXPECT_EQ(surface, QColor(colours->surface));

        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        EXPECT_GE(strongest(shot, within(*label, *box), surface), 4.5) << "the question";
        for (QAbstractButton* button : box->buttons()) {
            SCOPED_TRACE(button->text().toStdString());
            const QRect area = within(*button, *box).adjusted(4, 4, -4, -4);
            const QColor fill = commonest(shot, area);
            EXPECT_GE(strongest(shot, area, fill), 4.5) << "the caption";

            button->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(button->hasFocus());
            const QImage focused = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QRect edge = within(*button, *box);
            // The left side's middle, clear of the rounded corners.
            const QColor ring(focused.pixel(edge.left() + 1, edge.center().y()));
            EXPECT_GE(contrast(ring, surface), 3.0) << "the focus ring " << ring.name().toStdString();
        }
        box->button(QMessageBox::No)->click();
    }
}

// A box that waits while the window changes its theme follows it.
TEST(MessageBoxPrompt, AnOpenBoxFollowsAChangeOfTheme)
{
    MessageBoxPrompt prompt(nullptr, QStringLiteral("Tarvik"));
    prompt.warn("Please add video URL's first.", "Empty List", Prompt::Icon::Warning);
    QMessageBox* box = shownBox(prompt);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(QColor(box->grab().toImage().pixel(2, 2)), QColor(theme::light.surface));
    const QImage lightPicture = box->iconPixmap().toImage();

    prompt.setDarkFace(true);

    EXPECT_EQ(QColor(box->grab().toImage().pixel(2, 2)), QColor(theme::dark.surface));
    EXPECT_FALSE(box->iconPixmap().isNull());
    box->button(QMessageBox::Ok)->click();
    // The next box too.
    prompt.warn("Something to say.", "", Prompt::Icon::Information);
    ASSERT_NE(shownBox(prompt), nullptr);
    EXPECT_EQ(QColor(shownBox(prompt)->grab().toImage().pixel(2, 2)), QColor(theme::dark.surface));
    shownBox(prompt)->button(QMessageBox::Ok)->click();
}

// Under a dark desktop palette the box keeps the face's dark ink on its light surface.
TEST(MessageBoxPrompt, ABoxIsReadableUnderADarkPalette)
{
    const QPalette previous = QApplication::palette();
    QPalette dark = previous;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Base, QColor(0x18, 0x18, 0x18));
    dark.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
    QApplication::setPalette(dark);
    MessageBoxPrompt prompt(nullptr, QStringLiteral("Tarvik"));
    prompt.warn("Please add video URL's first.", "Empty List", Prompt::Icon::Warning);
    QMessageBox* box = shownBox(prompt);
    ASSERT_NE(box, nullptr);
    const QImage shot = box->grab().toImage();
    box->button(QMessageBox::Ok)->click();
    QApplication::setPalette(previous);
    ASSERT_FALSE(shot.isNull());
    // The corner is the face's light surface, and the text is drawn dark on it.
    EXPECT_GT(shot.pixelColor(2, 2).lightness(), 200);
    int darkest = 255;
    for (int x = 0; x < shot.width(); ++x) {
        for (int y = 0; y < shot.height() / 2; ++y)
            darkest = std::min(darkest, shot.pixelColor(x, y).lightness());
    }
    EXPECT_LT(darkest, 60);
}

} // namespace
