// Which face the window wears: the Theme setting, and for "system" the desktop's colour
// scheme from a settings portal of the test's own on a private session bus, else the
// application palette's window colour.

#include "shell/ColourScheme.h"

#include "face/ThemeColours.h"
#include "listview/DownloadGrid.h"
#include "listview/DownloadListController.h"
#include "shell/FlashHost.h"
#include "shell/HelpWindow.h"
#include "tests/shell/DesktopServices.h"
#include "tests/shell/ShellFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPalette>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace {

using Choice = themesetting::Choice;

// The application palette with a window of this colour, for as long as the object lives.
class WindowColour {
public:
    explicit WindowColour(const QColor& colour)
        : m_before(QApplication::palette())
    {
        QPalette palette = m_before;
        palette.setColor(QPalette::Window, colour);
        QApplication::setPalette(palette);
    }
    ~WindowColour() { QApplication::setPalette(m_before); }

private:
    QPalette m_before;
};

class ColourSchemeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(m_bus.address().isEmpty()) << m_bus.why().toStdString(); }
    void servePortal(uint scheme)
    {
        m_portal.scheme = scheme;
        ASSERT_TRUE(m_portal.serveOn(m_bus.connect(QStringLiteral("portal"))));
    }
    QDBusConnection window() { return m_bus.connect(QStringLiteral("window")); }
    // Lets the portal's answers and signals through.
    static void settle() { QTest::qWait(100); }

    SessionBus m_bus;
    SettingsPortal m_portal;
};

} // namespace

TEST_F(ColourSchemeTest, TheSystemChoiceFollowsThePortalAndItsChanges)
{
    servePortal(1);
    ColourScheme scheme(window(), Choice::System);
    QSignalSpy changed(&scheme, &ColourScheme::darkChanged);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scheme.dark(); }, 5000)) << "the portal prefers dark";
    EXPECT_EQ(m_portal.reads, 1);

    struct Step {
        uint scheme;
        bool dark;
    };
    // Prefers light; dark again; no preference, where the palette (light here) decides.
    for (const Step step : { Step { 2, false }, Step { 1, true }, Step { 0, false } }) {
        SCOPED_TRACE(step.scheme);
        m_portal.change(step.scheme);
        ASSERT_TRUE(QTest::qWaitFor([&] { return scheme.dark() == step.dark; }, 5000));
    }
    EXPECT_EQ(changed.size(), 4);
    for (int i = 0; i < changed.size(); ++i)
        EXPECT_EQ(changed.at(i).at(0).toBool(), i % 2 == 0) << i;
}

TEST_F(ColourSchemeTest, ALightOrDarkChoiceHoldsWhateverTheDesktopSays)
{
    struct Case {
        Choice choice;
        uint portal;
        bool dark;
    };
    const Case cases[] = {
        { Choice::Light, 1, false },
        { Choice::Dark, 2, true },
        { Choice::Dark, 0, true },
    };
    servePortal(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.choice) * 10 + static_cast<int>(c.portal));
        m_portal.scheme = c.portal;
        ColourScheme scheme(window(), c.choice);
        EXPECT_EQ(scheme.dark(), c.dark);
        m_portal.change(c.portal == 1 ? 2 : 1);
        settle();
        EXPECT_EQ(scheme.dark(), c.dark);
    }
    EXPECT_EQ(m_portal.reads, 0) << "a fixed choice asks the desktop nothing";
}

// The Theme setting changed while the window is open: a fixed choice holds at once, and
// System asks the desktop from then on.
TEST_F(ColourSchemeTest, AChangedChoiceHoldsAtOnceAndSystemFollowsTheDesktopFromThenOn)
{
    servePortal(1);
    ColourScheme scheme(window(), Choice::Light);
    settle();
    EXPECT_FALSE(scheme.dark());

    scheme.setChoice(Choice::System);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scheme.dark(); }, 5000)) << "the portal prefers dark";
    EXPECT_EQ(m_portal.reads, 1);

    scheme.setChoice(Choice::Light);
    EXPECT_FALSE(scheme.dark()) << "at once";
    m_portal.change(1);
    settle();
    EXPECT_FALSE(scheme.dark()) << "the desktop's change does not reach a fixed choice";

    scheme.setChoice(Choice::System);
    EXPECT_TRUE(scheme.dark()) << "what the portal said last, at once";
    m_portal.change(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scheme.dark(); }, 5000));
    EXPECT_EQ(m_portal.reads, 1) << "asked once, heard since";

    scheme.setChoice(Choice::Dark);
    EXPECT_TRUE(scheme.dark());
}

TEST_F(ColourSchemeTest, WithoutAPortalThePalettesWindowColourDecides)
{
    {
        const WindowColour dark(QColor(0x2A, 0x2A, 0x2E));
        ColourScheme scheme(window(), Choice::System);
        settle();
        EXPECT_TRUE(scheme.dark());
    }
    {
        const WindowColour light(QColor(0xEF, 0xEF, 0xEF));
        ColourScheme scheme(window(), Choice::System);
        settle();
        EXPECT_FALSE(scheme.dark());
    }
    // A portal that states no preference leaves it to the palette too.
    servePortal(0);
    const WindowColour dark(QColor(0x20, 0x22, 0x1E));
    ColourScheme scheme(window(), Choice::System);
    settle();
    EXPECT_EQ(m_portal.reads, 1);
    EXPECT_TRUE(scheme.dark());
}

struct WindowFace {
    const char* stored; // nullptr: missing
    const char* face;
    const theme::Colours* colours;
};

void PrintTo(const WindowFace& face, std::ostream* out)
{
    *out << (face.stored ? face.stored : "missing");
}

class WindowFaceTest : public ShellTest, public ::testing::WithParamInterface<WindowFace> { };

// The window wears the face the setting names: the face's variable, the face's own colours,
// the grid's, the message boxes' and the help window's.
TEST_P(WindowFaceTest, TheThemeSettingDressesTheFaceTheGridTheBoxesAndTheHelp)
{
    const WindowFace& c = GetParam();
    if (c.stored)
        storeSetting(QStringLiteral("Theme"), QString::fromLatin1(c.stored));
    frmMain& window = start();
    EXPECT_EQ(faceVariable("colourScheme"), c.face);
    QQuickItem* frame = window.flash().rootObject()->findChild<QQuickItem*>(QStringLiteral("gridFrame"));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->property("color").value<QColor>(), QColor(c.colours->gridBack));
    const QPalette grid = window.view().grid()->palette();
    EXPECT_EQ(grid.color(QPalette::Base), QColor(c.colours->gridRow));
    EXPECT_EQ(grid.color(QPalette::Text), QColor(c.colours->gridText));
    EXPECT_EQ(grid.color(QPalette::Window), QColor(c.colours->gridBack));
    EXPECT_EQ(grid.color(QPalette::Highlight), QColor(c.colours->gridSelection));

    // The message boxes and the help window wear it too.
    m_prompt.setShowing(true);
    m_prompt.warn("Something to say.", "", Prompt::Icon::Information);
    ASSERT_EQ(m_prompt.openBoxes().size(), 1u);
    QMessageBox* box = m_prompt.openBoxes().back();
    EXPECT_EQ(QColor(box->grab().toImage().pixel(2, 2)), QColor(c.colours->surface));
    box->button(QMessageBox::Ok)->click();
    window.Flash_FSCommand(QStringLiteral("IDC_FS_Help"), {});
    ASSERT_NE(window.help(), nullptr);
    EXPECT_EQ(window.help()->browser().palette().color(QPalette::Base), QColor(c.colours->surface));
}

// Offscreen, the desktop's palette is light: without the setting nothing changes from before it.
INSTANTIATE_TEST_SUITE_P(Settings, WindowFaceTest,
    ::testing::Values(WindowFace { "dark", "dark", &theme::dark },
        WindowFace { "light", "light", &theme::light }, WindowFace { "System", "light", &theme::light },
        WindowFace { nullptr, "light", &theme::light }),
    [](const ::testing::TestParamInfo<WindowFace>& face) {
        return std::string(face.param.stored ? face.param.stored : "missing");
    });
