// One segment of a row of choices on a card: filled green while it is the one current.
import QtQuick
import QtQuick.Controls.Basic
import "../theme"

Button {
    id: choice

    // This segment is the choice that holds.
    property bool current: false

    implicitHeight: 30
    implicitWidth: 74
    hoverEnabled: true
    font.pixelSize: Theme.fontBody
    font.weight: Font.DemiBold
    Accessible.checkable: true
    Accessible.checked: current

    contentItem: Label {
        text: choice.text
        font: choice.font
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: choice.current ? Theme.chromeText : Theme.buttonText
    }
    background: Rectangle {
        radius: Theme.radiusSmall
        color: choice.current ? Theme.chrome : choice.down ? Theme.tintPressed : choice.hovered ? Theme.tint : "transparent"
        FocusRing {
            control: choice
            shapeRadius: Theme.radiusSmall
        }
    }
}
