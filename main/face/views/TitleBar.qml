// The title row: a press on it moves the window; the view switch; help, web
// site, minimize, hide to the tray and close.
import QtQuick
import QtQuick.Controls.Basic
import "../theme"
import "../controls"

Item {
    id: bar

    // "Download", "About" or "Settings".
    required property string shownView
    // During a run the view stays as it is; from the Settings view, which a run leaves open,
    // the way back to the Download view stays open too.
    required property bool viewsLocked

    signal command(string name)

    implicitHeight: 46

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onPressed: bar.command("IDC_FS_Drag")
    }

    Image {
        x: 20
        anchors.verticalCenter: parent.verticalCenter
        width: 24
        height: 24
        sourceSize.width: 24
        sourceSize.height: 24
        source: "../images/tarvik.svg"
    }
    Label {
        objectName: "titleText"
        x: 52
        anchors.verticalCenter: parent.verticalCenter
        text: "Tarvik"
        font.pixelSize: Theme.fontTitle
        font.weight: Font.Bold
        color: Theme.chromeText
    }

    Rectangle {
        x: 124
        anchors.verticalCenter: parent.verticalCenter
        width: tabs.width + 6
        height: 32
        radius: 10
        color: Theme.chromeWell
        Row {
            id: tabs
            x: 3
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            // Narrower than a tab's own width: three leave the row room to be gripped.
            ViewTab {
                objectName: "downloadTab"
                implicitWidth: 84
                text: "Download"
                current: bar.shownView === "Download"
                enabled: !bar.viewsLocked || bar.shownView === "Settings"
                onClicked: bar.command("IDC_FS_Download")
            }
            ViewTab {
                objectName: "aboutTab"
                implicitWidth: 84
                text: "About"
                current: bar.shownView === "About"
                enabled: !bar.viewsLocked
                onClicked: bar.command("IDC_FS_About")
            }
            ViewTab {
                objectName: "settingsTab"
                implicitWidth: 84
                text: "Settings"
                current: bar.shownView === "Settings"
                onClicked: bar.command("IDC_FS_Settings")
            }
        }
    }

    Row {
        x: bar.width - width - 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        ChromeButton {
            objectName: "helpButton"
            iconSource: "../images/help.svg"
            tip: "Help (F1)"
            onClicked: bar.command("IDC_FS_Help")
        }
        ChromeButton {
            objectName: "webSiteButton"
            iconSource: "../images/web.svg"
            tip: "Web site"
            onClicked: bar.command("ID_FS_webSite")
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 1
            height: 18
            color: Theme.chromeSeparator
        }
        ChromeButton {
            objectName: "minimizeButton"
            iconSource: "../images/minimize.svg"
            tip: "Minimize"
            onClicked: bar.command("IDC_FS_Minimize")
        }
        ChromeButton {
            objectName: "trayButton"
            iconSource: "../images/tray.svg"
            tip: "Hide to the tray"
            onClicked: bar.command("IDC_FS_Tray")
        }
        ChromeButton {
            objectName: "closeButton"
            iconSource: "../images/close.svg"
            tip: "Close Tarvik"
            danger: true
            onClicked: bar.command("IDC_FS_Close")
        }
    }
}
