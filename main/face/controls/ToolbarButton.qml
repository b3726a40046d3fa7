// A button of the list's toolbar, on the light surface: an icon named by its
// tip, or an icon with a caption.
import QtQuick
import QtQuick.Controls.Basic
import "../theme"

Button {
    id: button

    property url iconSource
    property string tip

    implicitWidth: text === "" ? 34 : implicitContentWidth + leftPadding + rightPadding
    implicitHeight: 32
    hoverEnabled: true
    leftPadding: 8
    rightPadding: text === "" ? 8 : 12
    spacing: 7
    opacity: enabled ? 1 : 0.4
    font.pixelSize: Theme.fontBody
    font.weight: Font.Medium
    Accessible.name: tip !== "" ? tip : text

    Tip {
        above: true
        text: button.tip
        visible: button.hovered && button.tip !== ""
    }
    contentItem: Row {
        spacing: button.spacing
        Image {
            anchors.verticalCenter: parent.verticalCenter
            width: Theme.icon
            height: Theme.icon
            sourceSize.width: Theme.icon
            sourceSize.height: Theme.icon
            source: Theme.iconShown(button.iconSource)
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.text !== ""
            text: button.text
            font: button.font
            color: Theme.ink
        }
    }
    background: Rectangle {
        radius: Theme.radiusControl
        color: button.down ? Theme.tintPressed : button.hovered ? Theme.tint : "transparent"
        border.width: button.hovered || button.down ? 1 : 0
        border.color: Theme.cardLine
        FocusRing {
            control: button
            shapeRadius: Theme.radiusControl
        }
    }
}
