// The face's two palettes, read from the Theme singleton as the face reads it: every text
// stands out from what it lies on by 4.5:1 and every focus ring and switch track by 3:1, in
// the light face and the dark one; and the grid's colours, generated for C++, are the
// Theme's own in both.
#include "face/ThemeColours.h"
#include "tests/support/Contrast.h"

#include <QColor>
#include <QQmlComponent>
#include <QQmlEngine>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

class ThemeTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        QQmlComponent probe(&m_engine);
        probe.setData(
            "import QtQuick\nimport \"theme\"\nQtObject { readonly property QtObject theme: Theme }",
            QUrl::fromLocalFile(QStringLiteral(TARVIK_FACE_DIR "/ThemeProbe.qml")));
        m_probe.reset(probe.create());
        ASSERT_NE(m_probe, nullptr) << probe.errorString().toStdString();
        m_theme = m_probe->property("theme").value<QObject*>();
        ASSERT_NE(m_theme, nullptr);
        ASSERT_TRUE(m_theme->setProperty("dark", GetParam()));
    }

    QColor colour(const char* name) const
    {
        const QVariant value = m_theme->property(name);
        EXPECT_TRUE(value.isValid()) << "the Theme has no colour " << name;
        return value.value<QColor>();
    }

    QQmlEngine m_engine;
    std::unique_ptr<QObject> m_probe;
    QObject* m_theme = nullptr;
};

} // namespace

TEST_P(ThemeTest, TextsStandOutBy4_5AndFocusAndTracksBy3)
{
    struct Pair {
        const char* front;
        const char* back;
        double least;
    };
    const Pair pairs[] = {
        // The chrome's words, and the Stop button's.
        { "chromeText", "chrome", 4.5 },
        { "chromeText", "chromeDeep", 4.5 },
        { "chromeText", "danger", 4.5 },
        { "chromeText", "dangerDown", 4.5 },
        // The surface's and the cards' words, a plain button's and the current tab's.
        { "ink", "surface", 4.5 },
        { "ink", "card", 4.5 },
        { "ink", "tint", 4.5 },
        { "ink", "tintPressed", 4.5 },
        { "inkSoft", "surface", 4.5 },
        { "inkSoft", "card", 4.5 },
        { "inkFaint", "surface", 4.5 },
        { "inkFaint", "card", 4.5 },
        { "buttonText", "card", 4.5 },
        { "buttonText", "tint", 4.5 },
        { "buttonText", "tintPressed", 4.5 },
        { "inkOnAccent", "accent", 4.5 },
        { "inkOnAccent", "accentHover", 4.5 },
        { "inkOnAccent", "accentDown", 4.5 },
        { "inkOnAccent", "accentBusy", 4.5 },
        { "tipText", "tipBack", 4.5 },
        // The grid: rows, the empty list's hint, the header, a selection, the name's editor.
        { "gridText", "gridRow", 4.5 },
        { "gridText", "gridBack", 4.5 },
        { "gridNumber", "gridRow", 4.5 },
        { "gridError", "gridRow", 4.5 },
        { "gridHeaderText", "gridHeader", 4.5 },
        { "gridOnSelection", "gridSelection", 4.5 },
        { "gridText", "gridEditor", 4.5 },
        // Focus rings on the surface and the chrome, the current cell's frame, the switch.
        { "focusLight", "surface", 3 },
        { "focusLight", "card", 3 },
        { "focusDark", "chrome", 3 },
        { "focusDark", "chromeTop", 3 },
        { "gridFocus", "gridRow", 3 },
        { "gridFocusSelected", "gridSelection", 3 },
        { "trackOff", "card", 3 },
        { "trackOn", "card", 3 },
        { "knob", "trackOff", 3 },
        { "knob", "trackOn", 3 },
    };
    for (const Pair& pair : pairs) {
        EXPECT_GE(contrast(colour(pair.front), colour(pair.back)), pair.least)
            << pair.front << " on " << pair.back << ": " << colour(pair.front).name().toStdString() << " on "
            << colour(pair.back).name().toStdString();
    }
}

TEST_P(ThemeTest, TheGridsColoursAreTheThemesOwn)
{
    const theme::Colours& colours = GetParam() ? theme::dark : theme::light;
    struct Named {
        const char* name;
        QRgb theme::Colours::*member;
    };
    const Named named[] = {
        { "gridBack", &theme::Colours::gridBack },
        { "gridRow", &theme::Colours::gridRow },
        { "gridHeader", &theme::Colours::gridHeader },
        { "gridHeaderText", &theme::Colours::gridHeaderText },
        { "gridText", &theme::Colours::gridText },
        { "gridNumber", &theme::Colours::gridNumber },
        { "gridError", &theme::Colours::gridError },
        { "gridSelection", &theme::Colours::gridSelection },
        { "gridOnSelection", &theme::Colours::gridOnSelection },
        { "gridFocus", &theme::Colours::gridFocus },
        { "gridFocusSelected", &theme::Colours::gridFocusSelected },
        { "gridEditor", &theme::Colours::gridEditor },
        { "tipBack", &theme::Colours::tipBack },
        { "tipText", &theme::Colours::tipText },
    };
    for (const Named& colour : named)
        EXPECT_EQ(QColor(colours.*colour.member).name(), this->colour(colour.name).name()) << colour.name;
}

INSTANTIATE_TEST_SUITE_P(Faces, ThemeTest, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& face) { return face.param ? "Dark" : "Light"; });
