// The About view: the program's name and version in the band, what it does,
// three steps of how to use it, and the way to the help and the web site.
import QtQuick
import QtQuick.Controls.Basic
import "../theme"
import "../controls"

Item {
    id: view

    // The first line of the program's about text.
    required property string version
    // The rest of it.
    required property string description
    // The file in which the program keeps its settings, as the program finds it.
    required property string settingsFile

    signal command(string name)

    Image {
        x: 23
        y: 56
        width: 64
        height: 64
        sourceSize.width: 64
        sourceSize.height: 64
        source: "../images/tarvik.svg"
    }
    Label {
        x: 102
        y: 60
        text: "Tarvik"
        font.pixelSize: Theme.fontBrand
        font.weight: Font.Bold
        color: Theme.chromeText
    }
    Label {
        objectName: "versionText"
        x: 103
        y: 97
        text: view.version
        textFormat: Text.PlainText
        font.pixelSize: Theme.fontBody
        font.weight: Font.Medium
        color: Theme.chromeTextMuted
    }

    Label {
        objectName: "descriptionText"
        x: 23
        y: 152
        width: view.width - 58
        wrapMode: Text.WordWrap
        lineHeight: 1.25
        text: view.description
        textFormat: Text.PlainText
        font.pixelSize: Theme.fontHeading
        color: Theme.ink
    }

    Row {
        x: 20
        y: 232
        spacing: 9
        Repeater {
            model: [
                { title: "Add", text: "Paste a video page's address, or copy one while the clipboard is watched." },
                { title: "Start", text: "Tarvik finds the video in each page and works through the list in order." },
                { title: "Play", text: "Finished videos wait in your download folder under their own names." }
            ]
            delegate: Rectangle {
                id: step
                required property var modelData
                required property int index
                width: 186
                height: 132
                radius: Theme.radiusCard
                color: Theme.card
                border.width: 1
                border.color: Theme.cardLine
                Rectangle {
                    x: 14
                    y: 14
                    width: 26
                    height: 26
                    radius: 13
                    color: Theme.accent
                    border.width: 1
                    border.color: Theme.outline
                    Label {
                        anchors.centerIn: parent
                        text: step.index + 1
                        font.pixelSize: Theme.fontBody
                        font.weight: Font.Bold
                        color: Theme.inkOnAccent
                    }
                }
                Label {
                    x: 50
                    y: 14
                    height: 26
                    verticalAlignment: Text.AlignVCenter
                    text: step.modelData.title
                    font.pixelSize: Theme.fontField
                    font.weight: Font.Bold
                    color: Theme.ink
                }
                Label {
                    x: 14
                    y: 50
                    width: parent.width - 28
                    wrapMode: Text.WordWrap
                    lineHeight: 1.2
                    text: step.modelData.text
                    font.pixelSize: Theme.fontSmall
                    color: Theme.inkSoft
                }
            }
        }
    }

    Row {
        x: 20
        y: 392
        spacing: 10
        PlainButton {
            objectName: "aboutHelpButton"
            filled: true
            text: "Read the help"
            onClicked: view.command("IDC_FS_Help")
        }
        PlainButton {
            objectName: "aboutWebSiteButton"
            text: "Visit the web site"
            onClicked: view.command("ID_FS_webSite")
        }
    }
    Label {
        objectName: "settingsFileText"
        x: 23
        y: 440
        width: view.width - 58
        wrapMode: Text.WordWrap
        visible: view.settingsFile !== ""
        text: "Settings are kept in " + view.settingsFile + "."
        font.pixelSize: Theme.fontSmall
        color: Theme.inkFaint
    }
}
