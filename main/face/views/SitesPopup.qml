// The list of supported services, opened from the address bar. It opens over
// the settings below the download list, so that the list stays in sight.
import QtQuick
import QtQuick.Controls.Basic
import "../theme"

Popup {
    id: popup

    // Each with its name.
    required property var services

    padding: 14
    // Focused while open, so that Escape closes it.
    focus: true

    background: Item {
        // A soft edge below, drawn with plain rectangles so that every renderer shows it.
        Rectangle {
            anchors.fill: parent
            anchors.topMargin: 2
            anchors.bottomMargin: -5
            anchors.leftMargin: -2
            anchors.rightMargin: -2
            radius: 15
            color: Theme.shadowFar
        }
        Rectangle {
            anchors.fill: parent
            anchors.topMargin: 1
            anchors.bottomMargin: -2
            radius: 13
            color: Theme.shadowNear
        }
        Rectangle {
            anchors.fill: parent
            radius: Theme.radiusCard
            color: Theme.card
            border.width: 1
            border.color: Theme.cardLine
        }
    }
    Column {
        spacing: 8
        Item {
            width: popup.availableWidth
            height: 18
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: "Tarvik knows these services"
                font.pixelSize: Theme.fontBody
                font.weight: Font.Bold
                color: Theme.ink
            }
            Label {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: "Paste the address of the page that shows the video."
                font.pixelSize: Theme.fontSmall
                color: Theme.inkSoft
            }
        }
        // Four to a row at the window's first size.
        Flow {
            width: popup.availableWidth
            spacing: 8
            Repeater {
                model: popup.services
                delegate: Rectangle {
                    id: service
                    required property var modelData
                    width: 131
                    height: 24
                    radius: 7
                    color: Theme.tint
                    Label {
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: service.modelData.name
                        font.pixelSize: Theme.fontSmall
                        font.weight: Font.Medium
                        color: Theme.ink
                    }
                }
            }
        }
    }
}
