// A square icon button on the green chrome, named by its tip.
import QtQuick
import QtQuick.Controls.Basic
import "../theme"

Button {
    id: button

    property url iconSource
    property string tip
    // Red when pointed at: for the button that ends the program.
    property bool danger: false

    implicitWidth: 32
    implicitHeight: 32
    hoverEnabled: true
    opacity: enabled ? 1 : 0.4
    Accessible.name: tip

    Tip {
        text: button.tip
        visible: button.hovered && button.tip !== ""
    }
    contentItem: Item {
        Image {
            anchors.centerIn: parent
            width: Theme.icon
            height: Theme.icon
            sourceSize.width: Theme.icon
            sourceSize.height: Theme.icon
            source: button.iconSource
        }
    }
    background: Rectangle {
        radius: Theme.radiusControl
        color: button.down ? (button.danger ? Theme.danger : Theme.chromeButtonPressed)
             : button.hovered ? (button.danger ? Theme.dangerHover : Theme.chromeButtonHover)
             : "transparent"
        FocusRing {
            control: button
            overChrome: true
            shapeRadius: Theme.radiusControl
        }
    }
}
