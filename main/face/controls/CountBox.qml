// A whole number from one bound to another, on a card: − and + beside the figure, the
// arrow keys (and Page Up/Down) on the keyboard. Only the user's change raises valueModified.
import QtQuick
import QtQuick.Controls.Basic
import "../theme"

SpinBox {
    id: box

    implicitWidth: 112
    implicitHeight: 34
    leftPadding: 34
    rightPadding: 34
    editable: false
    wheelEnabled: true
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    font.pixelSize: Theme.fontField
    font.weight: Font.DemiBold

    Keys.onPressed: event => {
        if (event.key === Qt.Key_PageUp || event.key === Qt.Key_PageDown) {
            const before = box.value;
            box.value = event.key === Qt.Key_PageUp ? box.to : box.from;
            if (box.value !== before)
                box.valueModified();
            event.accepted = true;
        }
    }

    // The spin box puts its content in the tab chain, for a field to type in; this one
    // shows the figure only, and Tab goes on to the next control.
    Component.onCompleted: contentItem.activeFocusOnTab = false

    contentItem: Label {
        text: box.displayText
        font: box.font
        color: Theme.ink
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    down.indicator: Rectangle {
        x: 3
        y: 3
        width: 28
        height: box.height - 6
        radius: Theme.radiusSmall
        color: box.down.pressed ? Theme.tintPressed : box.down.hovered ? Theme.tint : "transparent"
        opacity: box.value > box.from ? 1 : 0.4
        Label {
            anchors.centerIn: parent
            text: "−"
            font.pixelSize: Theme.fontTitle
            font.weight: Font.Bold
            color: Theme.buttonText
        }
    }
    up.indicator: Rectangle {
        x: box.width - width - 3
        y: 3
        width: 28
        height: box.height - 6
        radius: Theme.radiusSmall
        color: box.up.pressed ? Theme.tintPressed : box.up.hovered ? Theme.tint : "transparent"
        opacity: box.value < box.to ? 1 : 0.4
        Label {
            anchors.centerIn: parent
            text: "+"
            font.pixelSize: Theme.fontTitle
            font.weight: Font.Bold
            color: Theme.buttonText
        }
    }
    background: Rectangle {
        radius: Theme.radiusButton
        color: Theme.card
        border.width: 1
        border.color: box.hovered ? Theme.cardLineHover : Theme.cardLine
        FocusRing {
            control: box
            shapeRadius: Theme.radiusButton
        }
    }
}
