// A drop-down list of choices on a card, each entry { text, value }. Only the user's choice
// raises activated. The list's entries take the face's colours through the palette.
import QtQuick
import QtQuick.Controls.Basic
import "../theme"

ComboBox {
    id: box

    implicitWidth: 150
    implicitHeight: 34
    leftPadding: 12
    rightPadding: 32
    hoverEnabled: true
    textRole: "text"
    valueRole: "value"
    font.pixelSize: Theme.fontBody
    font.weight: Font.DemiBold
    palette.window: Theme.card
    palette.text: Theme.ink
    palette.highlightedText: Theme.ink
    palette.light: Theme.tint
    palette.midlight: Theme.tintPressed
    palette.mid: Theme.cardLineHover
    palette.highlight: Theme.focusLight

    contentItem: Label {
        text: box.displayText
        font: box.font
        color: Theme.ink
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    // Drawn in the face's ink: the chevron of the chrome is white.
    indicator: Canvas {
        x: box.width - width - 12
        anchors.verticalCenter: parent.verticalCenter
        width: 10
        height: 6
        readonly property color ink: Theme.buttonText
        onInkChanged: requestPaint()
        onPaint: {
            const context = getContext("2d");
            context.reset();
            context.strokeStyle = ink;
            context.lineWidth = 1.8;
            context.lineCap = "round";
            context.lineJoin = "round";
            context.beginPath();
            context.moveTo(1, 1);
            context.lineTo(5, 5);
            context.lineTo(9, 1);
            context.stroke();
        }
    }
    background: Rectangle {
        radius: Theme.radiusButton
        color: box.pressed ? Theme.tintPressed : box.hovered ? Theme.tint : Theme.card
        border.width: 1
        border.color: box.hovered || box.popup.visible ? Theme.cardLineHover : Theme.cardLine
        FocusRing {
            control: box
            shapeRadius: Theme.radiusButton
        }
    }
}
