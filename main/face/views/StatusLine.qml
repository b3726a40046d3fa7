// The line along the window's foot: whether a run goes, and the version.
import QtQuick
import QtQuick.Controls.Basic
import "../theme"
import "../controls"

Item {
    id: line

    required property bool running
    required property string version
    // The program's words for the line; the line's own when empty.
    property string message: ""

    implicitHeight: 35

    Rectangle {
        width: line.width
        height: 1
        color: Theme.cardLine
    }
    Rectangle {
        id: dot
        x: 24
        y: 14
        width: 8
        height: 8
        radius: 4
        color: line.running ? Theme.accent : Theme.chrome
        border.width: line.running ? 1 : 0
        border.color: Theme.accentEdge
        SequentialAnimation on opacity {
            running: line.running
            loops: Animation.Infinite
            onRunningChanged: if (!running) dot.opacity = 1
            NumberAnimation { from: 1; to: 0.25; duration: 650; easing.type: Easing.InOutSine }
            NumberAnimation { from: 0.25; to: 1; duration: 650; easing.type: Easing.InOutSine }
        }
    }
    Label {
        id: statusText
        objectName: "statusText"
        x: 40
        y: 1
        height: 34
        verticalAlignment: Text.AlignVCenter
        width: line.width - x - 120
        elide: Text.ElideRight
        textFormat: Text.PlainText
        text: line.message !== "" ? line.message : (line.running ? "Downloading the list…" : "Ready")
        font.pixelSize: Theme.fontSmall
        font.weight: Font.Medium
        color: line.running ? Theme.ink : Theme.inkSoft
        HoverHandler { id: statusHover }
        // A long message, such as a failure's reason, is cut at the line's end; the
        // pointer resting on it reads the whole.
        Tip {
            objectName: "statusTip"
            above: true
            text: statusText.text
            visible: statusHover.hovered && statusText.truncated
        }
    }
    Label {
        x: line.width - width - 24
        y: 1
        height: 34
        verticalAlignment: Text.AlignVCenter
        text: line.version
        textFormat: Text.PlainText
        font.pixelSize: Theme.fontSmall
        color: Theme.inkFaint
    }
}
