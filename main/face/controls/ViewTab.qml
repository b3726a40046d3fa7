// A segment of the view switch in the title row.
import QtQuick
import QtQuick.Controls.Basic
import "../theme"

Button {
    id: tab

    // The segment of the view that shows.
    property bool current: false

    implicitHeight: 26
    implicitWidth: 92
    hoverEnabled: true
    opacity: enabled ? 1 : 0.5
    font.pixelSize: Theme.fontBody
    font.weight: Font.DemiBold

    contentItem: Label {
        text: tab.text
        font: tab.font
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: tab.current ? Theme.buttonText : tab.hovered ? Theme.chromeText : Theme.chromeTextMuted
    }
    background: Rectangle {
        radius: 7
        color: tab.current ? Theme.card : tab.down ? Theme.chromePressed : tab.hovered ? Theme.chromeHover : "transparent"
        FocusRing {
            control: tab
            overChrome: true
            shapeRadius: 7
        }
    }
}
