// The face's colours and sizes, in one place. The palette is built round the
// download grid's greens and its amber selection, in a light face and a dark one
// (dark, which the program sets from the desktop's colour scheme or the Theme
// setting). In both, text stands out from what it lies on by at least 4.5:1,
// focus rings and the switch's track by 3:1.
//
// The program's grid paints itself from this file too: every colour written
// here as a "#RRGGBB" literal, as dark ? "#RRGGBB" : "#RRGGBB" (the dark face's,
// then the light one's), or as the name of one written above it (alone, or as the
// light face's after a dark "#RRGGBB"), becomes a
// constant of the C++ header face/ThemeColours.h when the build is configured
// (cmake/ThemeColours.cmake), in both faces. Colours mixed with Qt.rgba stay the
// face's own.
pragma Singleton

import QtQuick

QtObject {
    // The dark face; the light one when false.
    property bool dark: false

    // The green chrome: title row, address band, filled buttons.
    readonly property color chromeTop: dark ? "#3D5C10" : "#5E8716"
    readonly property color chrome: dark ? "#35520D" : "#547912"
    readonly property color chromeDeep: dark ? "#253B07" : "#3A5709"
    readonly property color outline: dark ? "#1C2E04" : "#2F4A08"
    readonly property color chromeText: "#FFFFFF"
    readonly property color chromeTextSoft: Qt.rgba(1, 1, 1, 0.72)
    readonly property color chromeTextMuted: Qt.rgba(1, 1, 1, 0.86)
    readonly property color chromeTextHint: Qt.rgba(1, 1, 1, 0.85)
    readonly property color chromeHover: Qt.rgba(1, 1, 1, 0.12)
    readonly property color chromePressed: Qt.rgba(1, 1, 1, 0.22)
    readonly property color chromeButtonHover: Qt.rgba(1, 1, 1, 0.15)
    readonly property color chromeButtonPressed: Qt.rgba(1, 1, 1, 0.26)
    readonly property color chromeSeparator: Qt.rgba(1, 1, 1, 0.25)
    readonly property color chromeWell: Qt.rgba(0, 0, 0, 0.2)
    readonly property color chromeSheen: Qt.rgba(1, 1, 1, 0.12)

    // The light surface below the band.
    readonly property color surface: dark ? "#12170C" : "#F4F7EA"
    readonly property color card: dark ? "#1B2213" : "#FFFFFF"
    readonly property color cardLine: dark ? "#343F25" : "#DCE4C8"
    readonly property color cardLineHover: dark ? "#55663A" : "#B9CB8A"
    readonly property color tint: dark ? "#26301B" : "#EBF2D3"
    readonly property color tintPressed: dark ? "#313D23" : "#DCE8B8"
    readonly property color shadowFar: Qt.rgba(0.12, 0.17, 0.04, 0.07)
    readonly property color shadowNear: Qt.rgba(0.12, 0.17, 0.04, 0.1)

    // Text on the surface.
    readonly property color ink: dark ? "#E6EDD6" : "#1F2B0B"
    readonly property color inkSoft: dark ? "#B3BF9C" : "#5D6B47"
    readonly property color inkFaint: dark ? "#A2AE8A" : "#66734F"
    // A plain button's words and the current tab's, on a card.
    readonly property color buttonText: dark ? "#C5DB8E" : chromeDeep

    // The amber of the main action and of the grid's selection.
    readonly property color accent: "#FFC700"
    readonly property color accentHover: "#FFD43D"
    readonly property color accentDown: "#EBB600"
    readonly property color accentBusy: "#F5D250"
    readonly property color accentEdge: "#C79B00"
    readonly property color inkOnAccent: "#2B2400"

    readonly property color danger: "#C4412F"
    readonly property color dangerHover: "#D24C39"
    readonly property color dangerDown: "#A83524"
    readonly property color stopIdle: Qt.rgba(1, 1, 1, 0.1)
    readonly property color stopIdleEdge: Qt.rgba(1, 1, 1, 0.28)

    // The clipboard switch.
    // Off, the track still stands out from the card (4:1), and the white knob from the track.
    readonly property color trackOff: dark ? "#7F8D66" : "#76845F"
    readonly property color trackOffHover: dark ? "#8C9A72" : "#6A7853"
    readonly property color trackOffEdge: dark ? "#99A77F" : "#5F6C4A"
    readonly property color knob: "#FFFFFF"
    // On, the track is the chrome's green; the dark face's chrome would vanish into its card.
    readonly property color trackOn: dark ? "#6F9A26" : chrome
    readonly property color trackOnHover: dark ? "#7DAA2E" : chromeTop

    // Keyboard focus, on the light surface and on the chrome. Over the chrome the white
    // ring has a dark inner edge, which stands out from an amber or white control too.
    readonly property color focusLight: dark ? "#8CCBF2" : "#1C4F70"
    readonly property color focusDark: "#FFFFFF"
    readonly property color focusDarkEdge: "#1F2B0B"

    // The download grid, which the program paints.
    readonly property color gridBack: dark ? "#263012" : "#CFDD63"
    readonly property color gridRow: dark ? "#34431C" : "#9CB863"
    readonly property color gridHeader: chrome
    readonly property color gridHeaderText: chromeText
    readonly property color gridText: ink
    readonly property color gridNumber: dark ? "#D9E6AE" : "#24380A"
    // A failed item's status, 4.9:1 on the rows.
    readonly property color gridError: dark ? "#FFA394" : "#7A140C"
    readonly property color gridSelection: accent
    readonly property color gridOnSelection: outline
    readonly property color gridFocus: focusLight
    // The frame of the current cell where it is selected: on the amber.
    readonly property color gridFocusSelected: dark ? "#1C2E04" : "#1C4F70"
    readonly property color gridEditor: card

    readonly property color tipBack: ink
    readonly property color tipText: dark ? "#1F2B0B" : "#FFFFFF"

    // Type: Inter where it is installed, a plain sans face elsewhere.
    readonly property string fontFamily: pickFamily(["Inter", "Noto Sans", "DejaVu Sans"])
    readonly property int fontSmall: 12
    readonly property int fontBody: 13
    readonly property int fontField: 14
    readonly property int fontHeading: 15
    readonly property int fontTitle: 16
    readonly property int fontBrand: 28

    // Shapes and sizes.
    readonly property int radiusSmall: 6
    readonly property int radiusControl: 8
    readonly property int radiusButton: 9
    readonly property int radiusField: 11
    readonly property int radiusCard: 12
    readonly property int icon: 18
    readonly property int focusGap: 3
    readonly property int focusWidth: 2

    // An icon of images/ as the face shows it: the dark face's are drawn light
    // (images/dark/, made by the build from the same drawings).
    function iconShown(source) {
        return dark ? String(source).replace("/images/", "/images/dark/") : source;
    }

    function pickFamily(wanted) {
        const installed = Qt.fontFamilies();
        for (const family of wanted) {
            if (installed.indexOf(family) >= 0)
                return family;
        }
        return "sans-serif";
    }
}
