#include "shell/MessageBoxPrompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

TEST(MessageBoxPrompt, QueuedAnswersAreGivenInOrderAndEveryBoxIsRecorded)
{
    MessageBoxPrompt prompt(nullptr, QStringLiteral("Tarvik"));
    prompt.setNextAnswer(QMessageBox::Yes);
    prompt.setNextAnswer(QMessageBox::No);
    prompt.setNextAnswer(QMessageBox::Ok);

    EXPECT_TRUE(prompt.confirm("Are you sure that you want to cancel downloading?"));
    EXPECT_FALSE(prompt.confirm("Again?"));
    prompt.warn("Please add video URL's first.", "Empty List", Prompt::Icon::Warning);

    ASSERT_EQ(prompt.asked().size(), 3u);
    const MessageBoxPrompt::Asked& question = prompt.asked()[0];
    EXPECT_EQ(question.text, QStringLiteral("Are you sure that you want to cancel downloading?"));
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
    EXPECT_FALSE(prompt.confirm("Are you sure that you want to cancel downloading?"));
    EXPECT_EQ(prompt.asked().size(), 1u);
}

TEST(MessageBoxPrompt, AShownBoxTakesTheButtonThatThePersonPresses)
{
    MessageBoxPrompt prompt(nullptr, QStringLiteral("Tarvik"));
    QString shownText;
    const QObject scope; // the timer fires within this case only
    QTimer::singleShot(0, &scope, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shownText = box->text();
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Tarvik"));
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_TRUE(prompt.confirm("Cancel?"));
    EXPECT_EQ(shownText, QStringLiteral("Cancel?"));
}

// The cancel question keeps its words; its buttons say what each answer does, and
// the one that keeps the run is the default. Asked by the close, Yes also quits.
TEST(MessageBoxPrompt, TheCancelQuestionsButtonsAreNamedForWhatTheyDo)
{
    MessageBoxPrompt prompt(nullptr, QStringLiteral("Tarvik"));
    const QString question = QStringLiteral("Are you sure that you want to cancel downloading?");
    struct Case {
        bool atClose;
        bool yes;
        const char* yesText;
    };
    const Case cases[] = {
        { false, true, "Stop downloading" },
        { false, false, "Stop downloading" },
        { true, true, "Quit and cancel" },
        { true, false, "Quit and cancel" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            testing::Message() << (c.atClose ? "at the close, " : "at a stop, ") << (c.yes ? "yes" : "no"));
        QStringList captions;
        QString shownText;
        QString defaultCaption;
        const QObject scope; // the timer fires within this case only
        QTimer::singleShot(0, &scope, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shownText = box->text();
            box->adjustSize();
            for (QAbstractButton* button : box->buttons()) {
                captions.append(button->text());
                // The whole caption shows.
                EXPECT_GT(button->width(), button->fontMetrics().horizontalAdvance(button->text()));
            }
            defaultCaption = box->defaultButton() ? box->defaultButton()->text() : QString();
            box->button(c.yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        const std::string text = question.toStdString();
        EXPECT_EQ(c.atClose ? prompt.confirmAtClose(text) : prompt.confirm(text), c.yes);
        EXPECT_EQ(shownText, question);
        captions.sort();
        EXPECT_EQ(
            captions, (QStringList { QStringLiteral("Keep downloading"), QString::fromLatin1(c.yesText) }));
        EXPECT_EQ(defaultCaption, QStringLiteral("Keep downloading"));
        // What was asked is recorded with its buttons' names.
        EXPECT_EQ(prompt.asked().back().yesText, QString::fromLatin1(c.yesText));
        EXPECT_EQ(prompt.asked().back().atClose, c.atClose);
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
        const QObject scope; // the timer fires within this case only
        QTimer::singleShot(0, &scope, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            picture = box->iconPixmap();
            ratio = box->devicePixelRatioF();
            for (QAbstractButton* button : box->buttons())
                icons.append(button->icon());
            box->buttons().first()->click();
        });
        if (c.icon == Prompt::Icon::Question)
            prompt.confirm("Are you sure that you want to cancel downloading?");
        else
            prompt.warn("Something to say.", "", c.icon);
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
    QImage shot;
    const QObject scope; // the timer fires within this case only
    QTimer::singleShot(0, &scope, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shot = box->grab().toImage();
        box->button(QMessageBox::Ok)->click();
    });
    prompt.warn("Please add video URL's first.", "Empty List", Prompt::Icon::Warning);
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
