// Where the videos go, how the network is reached, whether the clipboard is watched and whether
// other sites are tried.
import QtQuick
import QtQuick.Controls.Basic
import "../theme"
import "../controls"

Rectangle {
    id: card

    required property string downloadDir
    required property bool monitoring
    property bool anySite: false
    // The Proxy setting as the program shows it; "" for a direct connection.
    required property string proxy
    // The Speed Limit setting in KB/s; "0" for none.
    property string speedLimit: "0"
    readonly property bool speedLimited: speedLimit !== "" && speedLimit !== "0"

    signal command(string name)
    signal proxyEdited(string text)
    signal speedLimitEdited(string text)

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
        width: speedButton.x - x - 12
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
        id: speedButton
        objectName: "speedLimitButton"
        x: proxyButton.x - width - 8
        y: 12
        text: card.speedLimited ? card.speedLimit + " KB/s" : "Speed…"
        Accessible.name: "The speed limit"
        Accessible.description: card.speedLimited ? card.speedLimit + " KB/s for all downloads together" : "No limit"
        HoverHandler { id: speedHover }
        Tip {
            text: card.speedLimited ? "All downloads together at most " + card.speedLimit + " KB/s" : "No speed limit"
            visible: speedHover.hovered && !speedPopup.opened
        }
        onClicked: speedPopup.open()
    }
    FieldPopup {
        id: speedPopup
        objectName: "speedLimitPopup"
        x: 0
        // Over the card itself: above it lies the list, a widget that would hide the field.
        y: 0
        width: card.width
        title: "Speed limit (KB/s)"
        value: card.speedLimit
        fieldName: "speedLimitField"
        useName: "speedLimitUseButton"
        placeholder: "0: no limit"
        note: "The most kilobytes a second that all downloads receive together; 0 for no limit. "
            + "The tray menu's \"Limit speed\" switches it off until Tarvik quits."
        inputHints: Qt.ImhDigitsOnly
        onChosen: text => card.speedLimitEdited(text)
    }
    PlainButton {
        id: proxyButton
        objectName: "proxyButton"
        x: browseButton.x - width - 8
        y: 12
        text: card.proxy !== "" ? "Proxy ✓" : "Proxy…"
        Accessible.name: "The proxy"
        Accessible.description: card.proxy !== "" ? card.proxy : "A direct connection"
        HoverHandler { id: proxyHover }
        Tip {
            text: card.proxy !== "" ? "Through " + card.proxy : "A direct connection"
            visible: proxyHover.hovered && !proxyPopup.opened
        }
        onClicked: proxyPopup.open()
    }
    ProxyPopup {
        id: proxyPopup
        objectName: "proxyPopup"
        x: 0
        // Over the card itself: above it lies the list, a widget that would hide the field.
        y: 0
        width: card.width
        proxy: card.proxy
        onProxyChosen: text => card.proxyEdited(text)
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

    // The lower row holds two switches side by side: the clipboard's at the left, as wide
    // as at the window's default size, and other sites' taking the rest of a larger card.
    readonly property real half: Math.min(289, Math.round(width / 2))

    IconTile {
        x: 14
        y: 71
        iconSource: "../images/clipboard.svg"
    }
    Label {
        x: 60
        y: 70
        width: monitorCheck.x - x - 6
        text: "Watch the clipboard"
        elide: Text.ElideRight
        font.pixelSize: Theme.fontBody
        font.weight: Font.DemiBold
        color: Theme.ink
    }
    Label {
        x: 60
        y: 88
        width: monitorCheck.x - x - 6
        text: "Copied links are added."
        elide: Text.ElideRight
        font.pixelSize: Theme.fontSmall
        color: Theme.inkSoft
    }
    ToggleSwitch {
        id: monitorCheck
        objectName: "monitorCheck"
        x: card.half - width - 14
        y: 76
        Accessible.name: "Watch the clipboard for video addresses"
        // Follows the program's writes; only the user's toggle raises a command.
        checked: card.monitoring
        onToggled: card.command(checked ? "ID_FS_autoDownloadCheck" : "ID_FS_autoDownloadUncheck")
    }

    Rectangle {
        x: card.half
        y: 68
        width: 1
        height: 40
        color: Theme.cardLine
    }

    IconTile {
        x: card.half + 14
        y: 71
        iconSource: "../images/web.svg"
    }
    Label {
        x: card.half + 60
        y: 70
        width: anySiteCheck.x - x - 6
        text: "Find videos on other sites"
        elide: Text.ElideRight
        font.pixelSize: Theme.fontBody
        font.weight: Font.DemiBold
        color: Theme.ink
    }
    Label {
        x: card.half + 60
        y: 88
        width: anySiteCheck.x - x - 6
        text: "Any page or media address."
        elide: Text.ElideRight
        font.pixelSize: Theme.fontSmall
        color: Theme.inkSoft
    }
    ToggleSwitch {
        id: anySiteCheck
        objectName: "anySiteCheck"
        x: card.width - width - 14
        y: 76
        Accessible.name: "Find videos on other sites"
        checked: card.anySite
        onToggled: card.command(checked ? "ID_FS_anySiteCheck" : "ID_FS_anySiteUncheck")
    }
}
