// The face's tooltip. Tips of controls above the grid open above them, since
// the grid would cover a tip that opens below.
import QtQuick
import QtQuick.Controls.Basic
import "../theme"

ToolTip {
    id: tip

    property bool above: false

    delay: 600
    timeout: 6000
    padding: 7
    font.pixelSize: Theme.fontSmall
    y: above ? -height - 6 : (parent ? parent.height : 0) + 6
    // A long text wraps rather than run past the window.
    width: Math.min(implicitWidth, 440)
    contentItem: Label {
        text: tip.text
        color: Theme.tipText
        font: tip.font
        wrapMode: Text.Wrap
    }
    background: Rectangle {
        radius: Theme.radiusSmall
        color: Theme.tipBack
        opacity: 0.94
    }
}
