// The face of Tarvik's main window: everything the user sees but the download
// grid, which the program lays over the rectangle 23,177 of 572 x 179 in the
// Download view. The face reports each action through fsCommand and holds the
// program's variables as string properties of this root object.
//
// Controls, by objectName (the tests find them so):
//   titleArea        press drags the window           IDC_FS_Drag
//   downloadTab      Download view                    IDC_FS_Download
//   aboutTab         About view                       IDC_FS_About
//   helpButton       help document                    IDC_FS_Help
//   webSiteButton    web site                         ID_FS_webSite
//   minimizeButton   minimize                         IDC_FS_Minimize
//   trayButton       hide to the tray                 IDC_FS_Tray
//   closeButton      end Tarvik                       IDC_FS_Close
//   addressField     the address (video_url); Enter   IDC_FS_addDownloadURL
//   addButton        add the address                  IDC_FS_addDownloadURL
//   startButton      start downloading                IDC_FS_startDownload
//   stopButton       stop downloading                 IDC_FS_stopDownload
//   sitesButton      supported sites over the grid    IDC_FS_Slider (IDC_FS_Download when closed)
//   selectAllButton                                   IDC_FS_selectAllD
//   removeButton                                      IDC_FS_removeSelectedD
//   moveUpButton                                      IDC_FS_moveUp
//   moveDownButton                                    IDC_FS_moveDown
//   clearCompleteButton                               ID_FS_clearComplete
//   browseButton     choose the download folder       ID_FS_downloadBrowse
//   monitorCheck     clipboard monitoring             ID_FS_autoDownloadCheck / ID_FS_autoDownloadUncheck
//   aboutHelpButton, aboutWebSiteButton (About view)  IDC_FS_Help, ID_FS_webSite
// Views: downloadView, aboutView; the supported sites list: sitesPopup.
//
// Download_CB and Convert_CB are written by the program too, always "1". QML
// cannot declare a property whose name begins with a capital, so those writes
// become dynamic properties of this object; the face has nothing to show for them.

import QtQuick
import QtQuick.Controls.Basic
import "Palette.js" as Ui

Control {
    id: root

    width: 630
    height: 535
    padding: 0
    font.family: pickFamily(["Inter", "Noto Sans", "DejaVu Sans"])
    font.pixelSize: 13

    signal fsCommand(string command, string args)

    property string video_url: ""
    property string download_dir: ""
    property string aboutTxt: ""
    property string autoToDownloadList_CB: ""
    property string startDownload: "1"
    property string downloadBtn: "1"
    property string downloadTab: "1"
    property string downloadBtnTab: ""

    // "Download" or "About": the view the face shows and last reported.
    property string shownView: "Download"
    readonly property bool running: startDownload === "0"
    readonly property var aboutLines: aboutTxt.split(/\r?\n/)

    // A written address is shown from its start, as the user reads it.
    onVideo_urlChanged: {
        if (!addressField.activeFocus)
            addressField.cursorPosition = 0;
    }

    function pickFamily(wanted) {
        const installed = Qt.fontFamilies();
        for (const family of wanted) {
            if (installed.indexOf(family) >= 0)
                return family;
        }
        return "sans-serif";
    }

    function raise(command) {
        fsCommand(command, "");
    }

    function showView(name) {
        shownView = name;
        raise(name === "About" ? "IDC_FS_About" : "IDC_FS_Download");
    }

    function addAddress() {
        raise("IDC_FS_addDownloadURL");
        // The address stays for the program to read; selecting it lets the next paste replace it.
        addressField.selectAll();
    }

    // The program writes "1" at the start of a run while the About view shows. It
    // never writes "0", so the face clears the value to see the next run's "1".
    onDownloadBtnTabChanged: {
        if (downloadBtnTab !== "1")
            return;
        downloadBtnTab = "";
        if (shownView === "About")
            Qt.callLater(showView, "Download");
    }

    // The host connects to fsCommand only once the face is loaded, so the first
    // view is announced from the event loop, not from Component.onCompleted.
    Timer {
        interval: 0
        running: true
        onTriggered: {
            root.showView("Download");
            addressField.forceActiveFocus();
        }
    }

    Keys.onPressed: event => {
        if (event.key === Qt.Key_F1) {
            root.raise("IDC_FS_Help");
            event.accepted = true;
        } else if (event.key === Qt.Key_L && (event.modifiers & Qt.ControlModifier) && root.shownView === "Download") {
            addressField.forceActiveFocus();
            addressField.selectAll();
            event.accepted = true;
        }
    }

    // ---- building blocks -------------------------------------------------

    component FocusRing: Rectangle {
        property Item control
        property bool onDark: false
        anchors.fill: parent
        anchors.margins: -3
        radius: (parent.radius || 0) + 3
        color: "transparent"
        border.width: 2
        border.color: onDark ? Ui.focusDark : Ui.focusLight
        visible: control && control.visualFocus
    }

    component Tip: ToolTip {
        id: tip
        property bool above: false
        delay: 600
        timeout: 6000
        padding: 7
        font.pixelSize: 12
        // Tips over the list would lie under the grid, so those open above their button.
        y: above ? -implicitHeight - 6 : parent.height + 6
        contentItem: Label {
            text: tip.text
            color: "#FFFFFF"
            font: tip.font
        }
        background: Rectangle {
            radius: 6
            color: Ui.ink
            opacity: 0.94
        }
    }

    // A square icon button on the dark chrome.
    component ChromeButton: Button {
        id: chromeButton
        property url iconSource
        property string tip
        property bool danger: false
        implicitWidth: 32
        implicitHeight: 32
        hoverEnabled: true
        Accessible.name: tip
        Tip {
            text: chromeButton.tip
            visible: chromeButton.hovered && chromeButton.tip !== ""
        }
        contentItem: Item {
            Image {
                anchors.centerIn: parent
                width: 18
                height: 18
                sourceSize: Qt.size(18, 18)
                source: chromeButton.iconSource
            }
        }
        background: Rectangle {
            radius: 8
            color: chromeButton.down ? (chromeButton.danger ? Ui.danger : Qt.rgba(1, 1, 1, 0.26))
                 : chromeButton.hovered ? (chromeButton.danger ? Ui.dangerHover : Qt.rgba(1, 1, 1, 0.15))
                 : "transparent"
            FocusRing { control: chromeButton; onDark: true }
        }
        opacity: enabled ? 1 : 0.4
    }

    // A segment of the view switch in the title bar.
    component ViewTab: Button {
        id: viewTab
        property bool current: false
        implicitHeight: 26
        implicitWidth: 92
        hoverEnabled: true
        font.pixelSize: 13
        font.weight: Font.DemiBold
        contentItem: Label {
            text: viewTab.text
            font: viewTab.font
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: viewTab.current ? Ui.chromeDeep : Qt.rgba(1, 1, 1, viewTab.hovered ? 1 : 0.82)
        }
        background: Rectangle {
            radius: 7
            color: viewTab.current ? "#FFFFFF" : viewTab.down ? Qt.rgba(1, 1, 1, 0.22)
                 : viewTab.hovered ? Qt.rgba(1, 1, 1, 0.12) : "transparent"
            FocusRing { control: viewTab; onDark: true }
        }
        opacity: enabled ? 1 : 0.5
    }

    // An icon button of the list toolbar, on the light surface.
    component ToolButton: Button {
        id: toolButton
        property url iconSource
        property string tip
        implicitWidth: text === "" ? 34 : implicitContentWidth + leftPadding + rightPadding
        implicitHeight: 32
        hoverEnabled: true
        leftPadding: 8
        rightPadding: text === "" ? 8 : 12
        spacing: 7
        font.pixelSize: 13
        font.weight: Font.Medium
        Accessible.name: tip !== "" ? tip : text
        Tip {
            above: true
            text: toolButton.tip
            visible: toolButton.hovered && toolButton.tip !== ""
        }
        contentItem: Row {
            spacing: toolButton.spacing
            Image {
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                sourceSize: Qt.size(18, 18)
                source: toolButton.iconSource
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                visible: toolButton.text !== ""
                text: toolButton.text
                font: toolButton.font
                color: Ui.ink
            }
        }
        background: Rectangle {
            radius: 8
            color: toolButton.down ? "#DCE8B8" : toolButton.hovered ? Ui.tint : "transparent"
            border.width: toolButton.hovered || toolButton.down ? 1 : 0
            border.color: Ui.cardLine
            FocusRing { control: toolButton }
        }
        opacity: enabled ? 1 : 0.4
    }

    // A text button on the light surface; filled for the one main action of a place.
    component PlainButton: Button {
        id: plainButton
        property bool filled: false
        implicitHeight: 34
        leftPadding: 16
        rightPadding: 16
        hoverEnabled: true
        font.pixelSize: 13
        font.weight: Font.DemiBold
        contentItem: Label {
            text: plainButton.text
            font: plainButton.font
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: plainButton.filled ? "#FFFFFF" : Ui.chromeDeep
        }
        background: Rectangle {
            radius: 9
            color: plainButton.filled ? (plainButton.down ? Ui.chromeDeep : plainButton.hovered ? Ui.chromeTop : Ui.chrome)
                 : (plainButton.down ? "#DCE8B8" : plainButton.hovered ? Ui.tint : Ui.card)
            border.width: plainButton.filled ? 0 : 1
            border.color: plainButton.hovered ? "#B9CB8A" : Ui.cardLine
            FocusRing { control: plainButton }
        }
        opacity: enabled ? 1 : 0.45
    }

    // A small rounded tile holding an icon, beside a setting.
    component IconTile: Rectangle {
        property url iconSource
        width: 34
        height: 34
        radius: 9
        color: Ui.tint
        Image {
            anchors.centerIn: parent
            width: 18
            height: 18
            sourceSize: Qt.size(18, 18)
            source: parent.iconSource
        }
    }

    // ---- the picture -----------------------------------------------------

    background: Rectangle {
        color: Ui.surface
    }

    contentItem: Item {
        // The green band: title row and, per view, the address bar or the About heading.
        Rectangle {
            id: band
            x: 0
            y: 0
            width: root.width
            height: 134
            gradient: Gradient {
                GradientStop { position: 0.0; color: Ui.chromeTop }
                GradientStop { position: 1.0; color: Ui.chromeDeep }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Ui.outline
            }
        }

        // An indeterminate bar along the band's lower edge while a run goes.
        Item {
            id: runBar
            objectName: "runIndicator"
            x: 0
            y: band.height - 3
            width: root.width
            height: 3
            visible: root.running
            clip: true
            Rectangle {
                id: runBarSegment
                width: 180
                height: parent.height
                radius: 1.5
                color: Ui.accent
                NumberAnimation on x {
                    running: root.running
                    from: -180
                    to: root.width
                    duration: 1400
                    loops: Animation.Infinite
                    easing.type: Easing.InOutQuad
                }
            }
        }

        // ---- Download view ----
        Item {
            id: downloadView
            objectName: "downloadView"
            anchors.fill: parent
            visible: root.shownView === "Download"

            TextField {
                id: addressField
                objectName: "addressField"
                x: 23
                y: 58
                width: 388
                height: 46
                leftPadding: 42
                rightPadding: addButton.width + 14
                font.pixelSize: 14
                color: Ui.ink
                placeholderText: "Paste the address of a video page"
                placeholderTextColor: Ui.inkFaint
                selectionColor: Ui.accent
                selectedTextColor: Ui.onAccent
                selectByMouse: true
                verticalAlignment: TextInput.AlignVCenter
                text: root.video_url
                onTextChanged: root.video_url = text
                onAccepted: root.addAddress()
                // Away from the field, an address reads from its start.
                onActiveFocusChanged: {
                    if (!activeFocus)
                        cursorPosition = 0;
                }
                Accessible.name: "Video page address"
                background: Rectangle {
                    radius: 11
                    color: Ui.card
                    border.width: addressField.activeFocus ? 2 : 1
                    border.color: addressField.activeFocus ? Ui.accent : Ui.outline
                    Image {
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        width: 18
                        height: 18
                        sourceSize: Qt.size(18, 18)
                        source: "images/link.svg"
                    }
                }

                Button {
                    id: addButton
                    objectName: "addButton"
                    x: parent.width - width - 6
                    anchors.verticalCenter: parent.verticalCenter
                    width: 74
                    height: 34
                    hoverEnabled: true
                    text: "Add"
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    Accessible.name: "Add the address to the list"
                    Tip {
                        text: "Add to the list (Enter)"
                        visible: addButton.hovered
                    }
                    onClicked: root.addAddress()
                    contentItem: Row {
                        spacing: 5
                        leftPadding: 2
                        Image {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 16
                            height: 16
                            sourceSize: Qt.size(16, 16)
                            source: "images/add.svg"
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: addButton.text
                            font: addButton.font
                            color: "#FFFFFF"
                        }
                    }
                    background: Rectangle {
                        radius: 8
                        color: addButton.down ? Ui.chromeDeep : addButton.hovered ? Ui.chromeTop : Ui.chrome
                        FocusRing { control: addButton }
                    }
                }
            }

            Button {
                id: startButton
                objectName: "startButton"
                x: 419
                y: 58
                width: 122
                height: 46
                enabled: !root.running
                hoverEnabled: true
                text: root.running ? "Downloading" : "Start"
                font.pixelSize: root.running ? 13 : 15
                font.weight: Font.Bold
                Accessible.name: root.running ? "Downloading" : "Start downloading"
                Tip {
                    text: "Download the list"
                    visible: startButton.hovered
                }
                onClicked: root.raise("IDC_FS_startDownload")
                contentItem: Item {
                    Row {
                        anchors.centerIn: parent
                        spacing: 7
                        Image {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: !root.running
                            width: 20
                            height: 20
                            sourceSize: Qt.size(20, 20)
                            source: "images/start.svg"
                        }
                        Image {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: root.running
                            width: 20
                            height: 20
                            sourceSize: Qt.size(20, 20)
                            source: "images/busy.svg"
                            RotationAnimator on rotation {
                                running: root.running
                                from: 0
                                to: 360
                                duration: 900
                                loops: Animation.Infinite
                            }
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: startButton.text
                            font: startButton.font
                            color: Ui.onAccent
                        }
                    }
                }
                // Busy rather than disabled while a run goes: the button stays amber.
                background: Rectangle {
                    radius: 11
                    clip: true
                    color: root.running ? "#F5D250" : startButton.down ? Ui.accentDown
                         : startButton.hovered ? Ui.accentHover : Ui.accent
                    border.width: 1
                    border.color: Ui.outline
                    FocusRing { control: startButton; onDark: true }
                }
            }

            Button {
                id: stopButton
                objectName: "stopButton"
                x: 549
                y: 58
                width: 46
                height: 46
                // A stop while idle would start a run: only a run can be stopped.
                enabled: root.downloadBtn === "0"
                hoverEnabled: true
                Accessible.name: "Stop downloading"
                Tip {
                    text: "Stop downloading"
                    visible: stopButton.hovered
                }
                onClicked: root.raise("IDC_FS_stopDownload")
                contentItem: Item {
                    Image {
                        anchors.centerIn: parent
                        width: 22
                        height: 22
                        sourceSize: Qt.size(22, 22)
                        source: "images/stop.svg"
                    }
                }
                background: Rectangle {
                    radius: 11
                    color: !stopButton.enabled ? Qt.rgba(1, 1, 1, 0.1)
                         : stopButton.down ? "#A83524" : stopButton.hovered ? Ui.dangerHover : Ui.danger
                    border.width: 1
                    border.color: stopButton.enabled ? Ui.outline : Qt.rgba(1, 1, 1, 0.28)
                    FocusRing { control: stopButton; onDark: true }
                }
                opacity: enabled ? 1 : 0.55
            }

            Label {
                x: 25
                y: 110
                height: 20
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 12
                color: Qt.rgba(1, 1, 1, 0.72)
                text: root.running ? "Addresses you add now join this run."
                                   : "Press Enter to add the address. Ctrl+L jumps here."
            }

            Button {
                id: sitesButton
                objectName: "sitesButton"
                x: 595 - width
                y: 108
                height: 24
                hoverEnabled: true
                leftPadding: 6
                rightPadding: 4
                text: "Supported sites"
                font.pixelSize: 12
                font.weight: Font.Medium
                // While the list shows, a press here is the outside press that closes it.
                onClicked: sitesPopup.open()
                contentItem: Row {
                    spacing: 3
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: sitesButton.text
                        font: sitesButton.font
                        color: Qt.rgba(1, 1, 1, sitesButton.hovered ? 1 : 0.85)
                    }
                    Image {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 16
                        height: 16
                        sourceSize: Qt.size(16, 16)
                        source: "images/chevron-down.svg"
                        rotation: sitesPopup.opened ? 180 : 0
                    }
                }
                background: Rectangle {
                    radius: 6
                    color: sitesButton.down ? Qt.rgba(1, 1, 1, 0.22) : sitesButton.hovered ? Qt.rgba(1, 1, 1, 0.12) : "transparent"
                    FocusRing { control: sitesButton; onDark: true }
                }
            }

            // The list's toolbar, above the grid.
            Label {
                x: 23
                y: 140
                height: 32
                verticalAlignment: Text.AlignVCenter
                text: "Download list"
                font.pixelSize: 15
                font.weight: Font.Bold
                color: Ui.ink
            }

            Row {
                x: 595 - width
                y: 140
                spacing: 2
                ToolButton {
                    objectName: "selectAllButton"
                    iconSource: "images/select-all.svg"
                    tip: "Select all"
                    onClicked: root.raise("IDC_FS_selectAllD")
                }
                ToolButton {
                    objectName: "moveUpButton"
                    iconSource: "images/move-up.svg"
                    tip: "Move up"
                    onClicked: root.raise("IDC_FS_moveUp")
                }
                ToolButton {
                    objectName: "moveDownButton"
                    iconSource: "images/move-down.svg"
                    tip: "Move down"
                    onClicked: root.raise("IDC_FS_moveDown")
                }
                ToolButton {
                    objectName: "removeButton"
                    iconSource: "images/remove.svg"
                    tip: "Remove selected"
                    onClicked: root.raise("IDC_FS_removeSelectedD")
                }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 1
                    height: 20
                    color: Ui.cardLine
                }
                ToolButton {
                    objectName: "clearCompleteButton"
                    iconSource: "images/clear-complete.svg"
                    text: "Clear completed"
                    onClicked: root.raise("ID_FS_clearComplete")
                }
            }

            // The frame behind the grid; the grid covers its inside.
            Rectangle {
                objectName: "gridFrame"
                x: 20
                y: 174
                width: 578
                height: 185
                radius: 6
                color: Ui.gridBack
                border.width: 1
                border.color: Ui.gridHeader
            }

            // Where the videos go and whether the clipboard is watched.
            Rectangle {
                x: 20
                y: 370
                width: 578
                height: 118
                radius: 12
                color: Ui.card
                border.width: 1
                border.color: Ui.cardLine

                IconTile {
                    x: 14
                    y: 12
                    iconSource: "images/folder.svg"
                }
                Label {
                    x: 60
                    y: 11
                    text: "Save videos to"
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    font.capitalization: Font.AllUppercase
                    font.letterSpacing: 0.6
                    color: Ui.inkSoft
                }
                Label {
                    id: folderText
                    objectName: "downloadDirText"
                    x: 60
                    y: 27
                    width: browseButton.x - x - 12
                    text: root.download_dir !== "" ? root.download_dir : "No folder chosen yet"
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: root.download_dir !== "" ? Ui.ink : Ui.inkFaint
                    ToolTip.visible: folderHover.hovered && folderText.truncated
                    ToolTip.text: root.download_dir
                    HoverHandler { id: folderHover }
                }
                PlainButton {
                    id: browseButton
                    objectName: "browseButton"
                    x: parent.width - width - 14
                    y: 12
                    text: "Change…"
                    Accessible.name: "Choose the download folder"
                    onClicked: root.raise("ID_FS_downloadBrowse")
                }

                Rectangle {
                    x: 14
                    y: 58
                    width: parent.width - 28
                    height: 1
                    color: Ui.cardLine
                }

                IconTile {
                    x: 14
                    y: 71
                    iconSource: "images/clipboard.svg"
                }
                Label {
                    x: 60
                    y: 70
                    text: "Watch the clipboard"
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Ui.ink
                }
                Label {
                    x: 60
                    y: 88
                    text: "Video addresses you copy are added and downloaded."
                    font.pixelSize: 12
                    color: Ui.inkSoft
                }
                Switch {
                    id: monitorCheck
                    objectName: "monitorCheck"
                    x: parent.width - width - 14
                    y: 75
                    width: 44
                    height: 26
                    padding: 0
                    hoverEnabled: true
                    Accessible.name: "Watch the clipboard for video addresses"
                    // Follows the program's writes; only the user's toggle raises a command.
                    checked: root.autoToDownloadList_CB === "1"
                    onToggled: {
                        root.autoToDownloadList_CB = checked ? "1" : "0";
                        root.raise(checked ? "ID_FS_autoDownloadCheck" : "ID_FS_autoDownloadUncheck");
                    }
                    indicator: Rectangle {
                        implicitWidth: 44
                        implicitHeight: 26
                        x: 0
                        y: 0
                        radius: 13
                        color: monitorCheck.checked ? (monitorCheck.hovered ? Ui.chromeTop : Ui.chrome)
                                                    : (monitorCheck.hovered ? "#C9D3B4" : "#D5DDC3")
                        border.width: 1
                        border.color: monitorCheck.checked ? Ui.chromeDeep : "#BCC7A4"
                        FocusRing { control: monitorCheck }
                        Rectangle {
                            x: monitorCheck.checked ? parent.width - width - 3 : 3
                            anchors.verticalCenter: parent.verticalCenter
                            width: 20
                            height: 20
                            radius: 10
                            color: "#FFFFFF"
                            border.width: monitorCheck.down ? 1 : 0
                            border.color: Ui.cardLine
                            Behavior on x { NumberAnimation { duration: 120 } }
                            Image {
                                anchors.centerIn: parent
                                width: 14
                                height: 14
                                sourceSize: Qt.size(14, 14)
                                source: "images/check.svg"
                                visible: monitorCheck.checked
                            }
                        }
                    }
                    contentItem: Item {}
                }
            }
        }

        // ---- About view ----
        Item {
            id: aboutView
            objectName: "aboutView"
            anchors.fill: parent
            visible: root.shownView === "About"

            Image {
                x: 23
                y: 56
                width: 64
                height: 64
                sourceSize: Qt.size(64, 64)
                source: "images/tarvik.svg"
            }
            Label {
                x: 102
                y: 60
                text: "Tarvik"
                font.pixelSize: 28
                font.weight: Font.Bold
                color: "#FFFFFF"
            }
            Label {
                objectName: "versionText"
                x: 103
                y: 97
                text: root.aboutLines[0]
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.Medium
                color: Qt.rgba(1, 1, 1, 0.8)
            }

            Label {
                objectName: "descriptionText"
                x: 23
                y: 152
                width: 572
                wrapMode: Text.WordWrap
                lineHeight: 1.25
                text: root.aboutLines.slice(1).join("\n")
                textFormat: Text.PlainText
                font.pixelSize: 15
                color: Ui.ink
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
                        required property var modelData
                        required property int index
                        width: 186
                        height: 132
                        radius: 12
                        color: Ui.card
                        border.width: 1
                        border.color: Ui.cardLine
                        Rectangle {
                            x: 14
                            y: 14
                            width: 26
                            height: 26
                            radius: 13
                            color: Ui.accent
                            border.width: 1
                            border.color: Ui.outline
                            Label {
                                anchors.centerIn: parent
                                text: index + 1
                                font.pixelSize: 13
                                font.weight: Font.Bold
                                color: Ui.onAccent
                            }
                        }
                        Label {
                            x: 50
                            y: 14
                            height: 26
                            verticalAlignment: Text.AlignVCenter
                            text: modelData.title
                            font.pixelSize: 14
                            font.weight: Font.Bold
                            color: Ui.ink
                        }
                        Label {
                            x: 14
                            y: 50
                            width: parent.width - 28
                            wrapMode: Text.WordWrap
                            lineHeight: 1.2
                            text: modelData.text
                            font.pixelSize: 12
                            color: Ui.inkSoft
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
                    onClicked: root.raise("IDC_FS_Help")
                }
                PlainButton {
                    objectName: "aboutWebSiteButton"
                    text: "Visit the web site"
                    onClicked: root.raise("ID_FS_webSite")
                }
            }
            Label {
                x: 23
                y: 440
                width: 572
                wrapMode: Text.WordWrap
                text: "Settings are kept in ~/.config/Quillon Tarvik/Settings.conf."
                font.pixelSize: 12
                color: Ui.inkFaint
            }
        }

        // ---- status line ----
        Rectangle {
            x: 0
            y: 500
            width: root.width
            height: 1
            color: Ui.cardLine
        }
        Rectangle {
            id: statusDot
            x: 24
            y: 514
            width: 8
            height: 8
            radius: 4
            color: root.running ? Ui.accent : Ui.chrome
            border.width: root.running ? 1 : 0
            border.color: "#C79B00"
            SequentialAnimation on opacity {
                running: root.running
                loops: Animation.Infinite
                onRunningChanged: if (!running) statusDot.opacity = 1
                NumberAnimation { from: 1; to: 0.25; duration: 650; easing.type: Easing.InOutSine }
                NumberAnimation { from: 0.25; to: 1; duration: 650; easing.type: Easing.InOutSine }
            }
        }
        Label {
            objectName: "statusText"
            x: 40
            y: 501
            height: 34
            verticalAlignment: Text.AlignVCenter
            text: root.running ? "Downloading the list…" : "Ready"
            font.pixelSize: 12
            font.weight: Font.Medium
            color: root.running ? Ui.ink : Ui.inkSoft
        }
        Label {
            x: root.width - width - 24
            y: 501
            height: 34
            verticalAlignment: Text.AlignVCenter
            text: root.aboutLines[0]
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Ui.inkFaint
        }

        // ---- title row, last so that it tabs after the view's controls ----
        Item {
            id: titleArea
            objectName: "titleArea"
            x: 0
            y: 0
            width: root.width
            height: 46

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton
                onPressed: root.raise("IDC_FS_Drag")
            }

            Image {
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                width: 24
                height: 24
                sourceSize: Qt.size(24, 24)
                source: "images/tarvik.svg"
            }
            Label {
                objectName: "titleText"
                x: 52
                anchors.verticalCenter: parent.verticalCenter
                text: "Tarvik"
                font.pixelSize: 16
                font.weight: Font.Bold
                color: "#FFFFFF"
            }

            Rectangle {
                x: 124
                anchors.verticalCenter: parent.verticalCenter
                width: tabs.width + 6
                height: 32
                radius: 10
                color: Qt.rgba(0, 0, 0, 0.2)
                Row {
                    id: tabs
                    x: 3
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    ViewTab {
                        objectName: "downloadTab"
                        text: "Download"
                        current: root.shownView === "Download"
                        enabled: root.downloadTab !== "0"
                        onClicked: root.showView("Download")
                    }
                    ViewTab {
                        objectName: "aboutTab"
                        text: "About"
                        current: root.shownView === "About"
                        enabled: root.downloadTab !== "0"
                        onClicked: root.showView("About")
                    }
                }
            }

            Row {
                x: root.width - width - 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                ChromeButton {
                    objectName: "helpButton"
                    iconSource: "images/help.svg"
                    tip: "Help (F1)"
                    onClicked: root.raise("IDC_FS_Help")
                }
                ChromeButton {
                    objectName: "webSiteButton"
                    iconSource: "images/web.svg"
                    tip: "Web site"
                    onClicked: root.raise("ID_FS_webSite")
                }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 1
                    height: 18
                    color: Qt.rgba(1, 1, 1, 0.25)
                }
                ChromeButton {
                    objectName: "minimizeButton"
                    iconSource: "images/minimize.svg"
                    tip: "Minimize"
                    onClicked: root.raise("IDC_FS_Minimize")
                }
                ChromeButton {
                    objectName: "trayButton"
                    iconSource: "images/tray.svg"
                    tip: "Hide to the tray"
                    onClicked: root.raise("IDC_FS_Tray")
                }
                ChromeButton {
                    objectName: "closeButton"
                    iconSource: "images/close.svg"
                    tip: "Close Tarvik"
                    danger: true
                    onClicked: root.raise("IDC_FS_Close")
                }
            }
        }

        // A press anywhere outside the open list of sites closes it and goes on to
        // what lies there; a press on the button that opened it only closes it.
        // (The popup's own outside press does not reach it inside a QQuickWidget.)
        MouseArea {
            anchors.fill: parent
            visible: sitesPopup.opened
            onPressed: mouse => {
                const onOpener = sitesButton.contains(mapToItem(sitesButton, mouse.x, mouse.y));
                sitesPopup.close();
                mouse.accepted = onOpener;
            }
        }

        // A fine outline round the window, above everything and blind to the mouse.
        Rectangle {
            anchors.fill: parent
            color: "transparent"
            border.width: 1
            border.color: Ui.outline
            Rectangle {
                anchors.fill: parent
                anchors.margins: 1
                color: "transparent"
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.12)
            }
        }
    }

    // The supported services, dropped over the list: the grid steps aside while it shows.
    Popup {
        id: sitesPopup
        objectName: "sitesPopup"
        x: 595 - width
        y: 136
        width: 300
        padding: 16
        // Focused while open, so that Escape closes it.
        focus: true
        onOpened: root.raise("IDC_FS_Slider")
        onClosed: {
            if (root.shownView !== "Download")
                return;
            // Focus went with the list; it comes back to the button that opened it,
            // unless a press elsewhere closed the list and takes it there.
            sitesButton.forceActiveFocus();
            root.raise("IDC_FS_Download");
        }
        background: Item {
            // A soft edge below, drawn with plain rectangles so that every renderer shows it.
            Rectangle {
                anchors.fill: parent
                anchors.topMargin: 2
                anchors.bottomMargin: -5
                anchors.leftMargin: -2
                anchors.rightMargin: -2
                radius: 15
                color: Qt.rgba(0.12, 0.17, 0.04, 0.07)
            }
            Rectangle {
                anchors.fill: parent
                anchors.topMargin: 1
                anchors.bottomMargin: -2
                radius: 13
                color: Qt.rgba(0.12, 0.17, 0.04, 0.1)
            }
            Rectangle {
                anchors.fill: parent
                radius: 12
                color: Ui.card
                border.width: 1
                border.color: Ui.cardLine
            }
        }
        contentItem: Column {
            spacing: 10
            Label {
                text: "Tarvik knows these services"
                font.pixelSize: 13
                font.weight: Font.Bold
                color: Ui.ink
            }
            Grid {
                columns: 2
                columnSpacing: 8
                rowSpacing: 6
                Repeater {
                    model: ["Google Video", "YouTube", "Bolt", "MySpace", "AngryAlien", "ThatVideoSite",
                            "iFilm", "Break", "Blip.tv", "DailyMotion", "PutFile", "ZippyVideos"]
                    delegate: Rectangle {
                        required property string modelData
                        width: 130
                        height: 26
                        radius: 7
                        color: Ui.tint
                        Label {
                            x: 10
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData
                            font.pixelSize: 12
                            font.weight: Font.Medium
                            color: Ui.ink
                        }
                    }
                }
            }
            Label {
                width: 268
                wrapMode: Text.WordWrap
                text: "Paste the address of the page that shows the video."
                font.pixelSize: 12
                color: Ui.inkSoft
            }
        }
    }
}
