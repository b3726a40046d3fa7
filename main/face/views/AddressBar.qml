// The band's row of the Download view: the address field with its Add button,
// Start and Stop, the hint below them and the button that opens the list of
// supported sites.
import QtQuick
import QtQuick.Controls.Basic
import "../theme"
import "../controls"

Item {
    id: bar

    required property string address
    required property bool running
    // Only a run can be stopped: a stop while idle would start one.
    required property bool canStop
    readonly property alias sitesButton: sitesButton
    // Whether the list of supported sites shows, for the button's arrow.
    property bool sitesOpen: false
    // Where the grid begins, in the window: the field's menu stays above it.
    property real listTop: Infinity
    // Whether the keyboard brought the focus to Start or Stop, for settleRunFocus.
    property bool runFocusShown: false

    signal command(string name)
    signal addressEdited(string text)
    signal sitesWanted()

    implicitHeight: 74

    // The program keeps the right button's press and the menu key's press from the face,
    // and asks for the menu on their release: at (x, y) in the face, or at the cursor
    // of the focused field when x is negative (the key).
    function contextMenuAt(x, y) {
        if (x < 0) {
            if (addressField.activeFocus)
                editMenu.openAtCursor();
            return;
        }
        const at = addressField.mapFromItem(null, x, y);
        if (addressField.contains(at))
            editMenu.openAt(at.x, at.y);
    }

    // Ctrl+L: the address, selected so that typing replaces it.
    function focusAddress() {
        addressField.forceActiveFocus();
        addressField.selectAll();
    }

    // A run disables Start and a run's end disables Stop, and a disabled button loses the
    // keyboard focus. The other button takes it, with its ring if the ring showed, so that a
    // run started from the keyboard can be stopped from it and Start has the focus back at
    // the end. From the event loop: the program writes Start's and Stop's states one by one.
    function settleRunFocus() {
        for (const [from, to] of [[startButton, stopButton], [stopButton, startButton]]) {
            if (from.focus && !from.enabled && to.enabled) {
                to.forceActiveFocus(runFocusShown ? Qt.TabFocusReason : Qt.OtherFocusReason);
                return;
            }
        }
    }

    Timer {
        id: settleLater
        interval: 0
        onTriggered: bar.settleRunFocus()
    }

    function add() {
        command("IDC_FS_addDownloadURL");
        // The address stays for the program to read; selecting it lets the next paste replace it.
        addressField.selectAll();
    }

    // A written address is shown from its start, as the user reads it.
    onAddressChanged: {
        if (!addressField.activeFocus && !editMenu.visible)
            addressField.cursorPosition = 0;
    }

    TextField {
        id: addressField
        objectName: "addressField"
        x: 0
        y: 0
        width: bar.width - 184
        height: 46
        leftPadding: 42
        rightPadding: addButton.width + 14
        font.pixelSize: Theme.fontField
        color: Theme.ink
        placeholderText: "Paste the address of a video page"
        placeholderTextColor: Theme.inkFaint
        selectionColor: Theme.accent
        selectedTextColor: Theme.inkOnAccent
        selectByMouse: true
        verticalAlignment: TextInput.AlignVCenter
        text: bar.address
        onTextChanged: bar.addressEdited(text)
        onAccepted: bar.add()
        // Away from the field, an address reads from its start; in the field's own menu,
        // the selection stays for the menu to act on.
        onActiveFocusChanged: {
            if (!activeFocus && !editMenu.visible)
                cursorPosition = 0;
        }
        Accessible.name: "Video page address"
        // Escape clears what the field holds; an empty field lets Escape go on.
        Keys.onEscapePressed: event => {
            if (text === "") {
                event.accepted = false;
                return;
            }
            clear();
        }
        // The menu key and Shift+F10 open the edit menu as the right button does.
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
                editMenu.openAtCursor();
                event.accepted = true;
            }
        }
        // Takes the right button's press before the field, which would move its cursor
        // and lose the selection that the menu acts on.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.RightButton
            cursorShape: Qt.IBeamCursor
            onPressed: mouse => editMenu.openAt(mouse.x, mouse.y)
        }
        EditMenu {
            id: editMenu
            objectName: "addressMenu"
            field: addressField
            floor: bar.listTop
        }
        background: Rectangle {
            radius: Theme.radiusField
            color: Theme.card
            border.width: addressField.activeFocus ? 2 : 1
            border.color: addressField.activeFocus ? Theme.accent : Theme.outline
            Image {
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                width: Theme.icon
                height: Theme.icon
                sourceSize.width: Theme.icon
                sourceSize.height: Theme.icon
                source: "../images/link.svg"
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
            font.pixelSize: Theme.fontBody
            font.weight: Font.DemiBold
            Accessible.name: "Add the address to the list"
            Tip {
                text: "Add to the list (Enter)"
                visible: addButton.hovered
            }
            onClicked: bar.add()
            // Enter would go on to the field round the button, which adds as well: the
            // button takes it, so that one Enter adds once.
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                    addButton.clicked();
                    event.accepted = true;
                }
            }
            contentItem: Row {
                spacing: 5
                leftPadding: 2
                Image {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    sourceSize.width: 16
                    sourceSize.height: 16
                    source: "../images/add.svg"
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: addButton.text
                    font: addButton.font
                    color: Theme.chromeText
                }
            }
            background: Rectangle {
                radius: Theme.radiusControl
                color: addButton.down ? Theme.chromeDeep : addButton.hovered ? Theme.chromeTop : Theme.chrome
                FocusRing {
                    control: addButton
                    shapeRadius: Theme.radiusControl
                }
            }
        }
    }

    Button {
        id: startButton
        objectName: "startButton"
        x: addressField.width + 8
        y: 0
        width: 122
        height: 46
        enabled: !bar.running
        onEnabledChanged: settleLater.restart()
        onActiveFocusChanged: if (activeFocus) bar.runFocusShown = visualFocus
        hoverEnabled: true
        text: bar.running ? "Downloading" : "Start"
        font.pixelSize: bar.running ? Theme.fontBody : Theme.fontHeading
        font.weight: Font.Bold
        Accessible.name: bar.running ? "Downloading" : "Start downloading"
        // Not while the button says Downloading: the tip would contradict it.
        Tip {
            text: "Download the list"
            visible: startButton.hovered && !bar.running
        }
        onClicked: bar.command("IDC_FS_startDownload")
        contentItem: Item {
            Row {
                anchors.centerIn: parent
                spacing: 7
                Image {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !bar.running
                    width: 20
                    height: 20
                    sourceSize.width: 20
                    sourceSize.height: 20
                    source: "../images/start.svg"
                }
                Image {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: bar.running
                    width: 20
                    height: 20
                    sourceSize.width: 20
                    sourceSize.height: 20
                    source: "../images/busy.svg"
                    RotationAnimator on rotation {
                        running: bar.running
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
                    color: Theme.inkOnAccent
                }
            }
        }
        // Busy rather than disabled while a run goes: the button stays amber.
        background: Rectangle {
            radius: Theme.radiusField
            clip: true
            color: bar.running ? Theme.accentBusy : startButton.down ? Theme.accentDown
                 : startButton.hovered ? Theme.accentHover : Theme.accent
            border.width: 1
            border.color: Theme.outline
            FocusRing {
                control: startButton
                overChrome: true
                shapeRadius: Theme.radiusField
            }
        }
    }

    Button {
        id: stopButton
        objectName: "stopButton"
        x: bar.width - width
        y: 0
        width: 46
        height: 46
        enabled: bar.canStop
        onEnabledChanged: settleLater.restart()
        onActiveFocusChanged: if (activeFocus) bar.runFocusShown = visualFocus
        hoverEnabled: true
        opacity: enabled ? 1 : 0.55
        Accessible.name: "Stop downloading"
        Tip {
            text: "Stop downloading"
            visible: stopButton.hovered
        }
        onClicked: bar.command("IDC_FS_stopDownload")
        contentItem: Item {
            Image {
                anchors.centerIn: parent
                width: 22
                height: 22
                sourceSize.width: 22
                sourceSize.height: 22
                source: "../images/stop.svg"
            }
        }
        background: Rectangle {
            radius: Theme.radiusField
            color: !stopButton.enabled ? Theme.stopIdle
                 : stopButton.down ? Theme.dangerDown : stopButton.hovered ? Theme.dangerHover : Theme.danger
            border.width: 1
            border.color: stopButton.enabled ? Theme.outline : Theme.stopIdleEdge
            FocusRing {
                control: stopButton
                overChrome: true
                shapeRadius: Theme.radiusField
            }
        }
    }

    Label {
        x: 2
        y: 52
        height: 20
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: Theme.fontSmall
        color: Theme.chromeTextSoft
        text: bar.running ? "Addresses you add now join this run."
                          : "Press Enter to add the address. Ctrl+L jumps here."
    }

    Button {
        id: sitesButton
        objectName: "sitesButton"
        x: bar.width - width
        y: 50
        height: 24
        hoverEnabled: true
        leftPadding: 6
        rightPadding: 4
        text: "Supported sites"
        font.pixelSize: Theme.fontSmall
        font.weight: Font.Medium
        // While the list shows, a press here is the outside press that closes it.
        onClicked: bar.sitesWanted()
        contentItem: Row {
            spacing: 3
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: sitesButton.text
                font: sitesButton.font
                color: sitesButton.hovered ? Theme.chromeText : Theme.chromeTextHint
            }
            Image {
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                sourceSize.width: 16
                sourceSize.height: 16
                source: "../images/chevron-down.svg"
                rotation: bar.sitesOpen ? 180 : 0
            }
        }
        background: Rectangle {
            radius: Theme.radiusSmall
            color: sitesButton.down ? Theme.chromePressed : sitesButton.hovered ? Theme.chromeHover : "transparent"
            FocusRing {
                control: sitesButton
                overChrome: true
                shapeRadius: Theme.radiusSmall
            }
        }
    }
}
