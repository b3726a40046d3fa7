// Where the videos go and whether the clipboard is watched.
import QtQuick
import QtQuick.Controls.Basic
import "../theme"
import "../controls"

Rectangle {
    id: card

    required property string downloadDir
    required property bool monitoring

    signal command(string name)

    implicitHeight: 118
    radius: Theme.radiusCard
    color: Theme.card
    border.width: 1
    border.color: Theme.cardLine

    IconTile {
        x: 14
        y: 12
        iconSource: "../images/folder.svg"
    }
    Label {
        x: 60
        y: 11
        text: "Save videos to"
        font.pixelSize: 11
        font.weight: Font.DemiBold
        font.capitalization: Font.AllUppercase
        font.letterSpacing: 0.6
        color: Theme.inkSoft
    }
    Label {
        id: folderText
        objectName: "downloadDirText"
        x: 60
        y: 27
        width: browseButton.x - x - 12
        text: card.downloadDir !== "" ? card.downloadDir : "No folder chosen yet"
        textFormat: Text.PlainText
        elide: Text.ElideMiddle
        font.pixelSize: Theme.fontBody
        font.weight: Font.Medium
        color: card.downloadDir !== "" ? Theme.ink : Theme.inkFaint
        HoverHandler { id: folderHover }
        // A long folder is cut in its middle; the pointer resting on it reads the whole,
        // below it, where the grid cannot cover the tip.
        Tip {
            objectName: "folderTip"
            text: card.downloadDir
            visible: folderHover.hovered && folderText.truncated
        }
    }
    PlainButton {
        id: browseButton
        objectName: "browseButton"
        x: card.width - width - 14
        y: 12
        text: "Change…"
        Accessible.name: "Choose the download folder"
        onClicked: card.command("ID_FS_downloadBrowse")
    }

    Rectangle {
        x: 14
        y: 58
        width: card.width - 28
        height: 1
        color: Theme.cardLine
    }

    IconTile {
        x: 14
        y: 71
        iconSource: "../images/clipboard.svg"
    }
    Label {
        x: 60
        y: 70
        text: "Watch the clipboard"
        font.pixelSize: Theme.fontBody
        font.weight: Font.DemiBold
        color: Theme.ink
    }
    Label {
        x: 60
        y: 88
        text: "Video addresses you copy are added and downloaded."
        font.pixelSize: Theme.fontSmall
        color: Theme.inkSoft
    }
    Switch {
        id: monitorCheck
        objectName: "monitorCheck"
        x: card.width - width - 14
        y: 76
        // 44 x 24: whole pixels at the usual scales (1.25 too), where a fractional height
        // leaves a hairline across the rounded track.
        width: 44
        height: 24
        padding: 0
        hoverEnabled: true
        Accessible.name: "Watch the clipboard for video addresses"
        // Follows the program's writes; only the user's toggle raises a command.
        checked: card.monitoring
        onToggled: card.command(checked ? "ID_FS_autoDownloadCheck" : "ID_FS_autoDownloadUncheck")
        indicator: Rectangle {
            implicitWidth: 44
            implicitHeight: 24
            x: 0
            y: 0
            radius: 12
            color: monitorCheck.checked ? (monitorCheck.hovered ? Theme.chromeTop : Theme.chrome)
                                        : (monitorCheck.hovered ? Theme.trackOffHover : Theme.trackOff)
            border.width: 1
            border.color: monitorCheck.checked ? Theme.chromeDeep : Theme.trackOffEdge
            FocusRing {
                control: monitorCheck
                shapeRadius: 12
            }
            Rectangle {
                x: monitorCheck.checked ? parent.width - width - 2 : 2
                anchors.verticalCenter: parent.verticalCenter
                width: 20
                height: 20
                radius: 10
                color: Theme.knob
                border.width: monitorCheck.down ? 1 : 0
                border.color: Theme.cardLine
                Behavior on x { NumberAnimation { duration: 120 } }
                Image {
                    anchors.centerIn: parent
                    width: 14
                    height: 14
                    sourceSize.width: 14
                    sourceSize.height: 14
                    source: "../images/check.svg"
                    visible: monitorCheck.checked
                }
            }
        }
        contentItem: Item {}
    }
}
