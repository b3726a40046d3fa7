// A text button on the light surface; filled for the one main action of a place.
import QtQuick
import QtQuick.Controls.Basic
import "../theme"

Button {
    id: button

    property bool filled: false

    implicitHeight: 34
    leftPadding: 16
    rightPadding: 16
    hoverEnabled: true
    opacity: enabled ? 1 : 0.45
    font.pixelSize: Theme.fontBody
    font.weight: Font.DemiBold

    contentItem: Label {
        text: button.text
        font: button.font
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: button.filled ? Theme.chromeText : Theme.buttonText
    }
    background: Rectangle {
        radius: Theme.radiusButton
        color: button.filled ? (button.down ? Theme.chromeDeep : button.hovered ? Theme.chromeTop : Theme.chrome)
             : (button.down ? Theme.tintPressed : button.hovered ? Theme.tint : Theme.card)
        border.width: button.filled ? 0 : 1
        border.color: button.hovered ? Theme.cardLineHover : Theme.cardLine
        FocusRing {
            control: button
            shapeRadius: Theme.radiusButton
        }
    }
}
