// The face of Tarvik's main window: everything the user sees but the download
// grid, which the program lays over gridPlace in the Download view. The face
// reports each action through fsCommand and holds the program's variables as
// string properties of this root object. The views raise the same command
// names; this file relays them and keeps the view switching.
//
// Controls, by objectName (the tests find them so):
//   titleArea        press drags the window           IDC_FS_Drag
//   downloadTab      Download view                    IDC_FS_Download
//   aboutTab         About view                       IDC_FS_About
//   settingsTab      Settings view                    IDC_FS_Settings
//   helpButton       help document                    IDC_FS_Help
//   webSiteButton    web site                         ID_FS_webSite
//   minimizeButton   minimize                         IDC_FS_Minimize
//   trayButton       hide to the tray                 IDC_FS_Tray
//   closeButton      end Tarvik                       IDC_FS_Close
//   addressField     the address (video_url); Enter   IDC_FS_addDownloadURL
//   addButton        add the address                  IDC_FS_addDownloadURL
//   startButton      start downloading                IDC_FS_startDownload
//   stopButton       stop downloading                 IDC_FS_stopDownload
//   sitesButton      the supported sites, below the grid
//   selectAllButton                                   IDC_FS_selectAllD
//   removeButton                                      IDC_FS_removeSelectedD
//   moveUpButton                                      IDC_FS_moveUp
//   moveDownButton                                    IDC_FS_moveDown
//   clearCompleteButton                               ID_FS_clearComplete
//   retryFailedButton  every ERROR item back to Waiting IDC_FS_retryFailed
//   browseButton     choose the download folder       ID_FS_downloadBrowse
//   monitorCheck     clipboard monitoring             ID_FS_autoDownloadCheck / ID_FS_autoDownloadUncheck
//   anySiteCheck     videos of other sites (anySite_CB) ID_FS_anySiteCheck / ID_FS_anySiteUncheck
//   proxyButton      the Proxy setting (proxyPopup, its proxyField; the text in proxy)   ID_FS_proxy
//   speedLimitButton the Speed Limit setting (speedLimitPopup, its speedLimitField; KB/s in speedLimit)   ID_FS_speedLimit
//   aboutHelpButton, aboutWebSiteButton (About view)  IDC_FS_Help, ID_FS_webSite
//   simultaneousDownloadsBox, connectionsBox, themeSystem/themeLight/themeDark, qualityBox
//                    (Settings view; the value in the root property of the same name)
//                    ID_FS_simultaneousDownloads, ID_FS_connections, ID_FS_theme, ID_FS_quality
// Views: downloadView, aboutView, settingsView; the supported sites list: sitesPopup.
//
// Download_CB and Convert_CB are written by the program too, always "1". QML
// cannot declare a property whose name begins with a capital, so those writes
// become dynamic properties of this object; the face has nothing to show for them.

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import "theme"
import "views"

Control {
    id: root

    width: 630
    height: 535
    padding: 0
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontBody

    signal fsCommand(string command, string args)

    property string video_url: ""
    property string download_dir: ""
    property string aboutTxt: ""
    property string autoToDownloadList_CB: ""
    property string anySite_CB: "0"
    property string startDownload: "1"
    property string downloadBtn: "1"
    property string downloadTab: "1"
    property string downloadBtnTab: ""
    // What the status line says instead of its own words: a run's progress, a short notice.
    property string statusText: ""
    // Where the program keeps its settings, for the About view.
    property string settingsFile: ""
    // The Proxy setting as the program shows it, and as the proxy field gives it back.
    property string proxy: ""
    // The Speed Limit setting in KB/s ("0" for none), and as its field gives it back.
    property string speedLimit: "0"
    // The face the program chose: "light" or "dark".
    property string colourScheme: "light"
    // The Settings view's choices as the program holds them, and as the view gives them back.
    property string simultaneousDownloads: ""
    property string connections: ""
    property string theme: ""
    property string quality: ""
    Binding {
        target: Theme
        property: "dark"
        value: root.colourScheme === "dark"
    }

    // Where the program lays its download grid, in the face's coordinates. The
    // Download view keeps this rectangle free of controls.
    readonly property rect gridPlace: Qt.rect(23, 177, width - 58, height - 356)

    // "Download", "About" or "Settings": the view the face shows and last reported.
    property string shownView: "Download"
    readonly property bool running: startDownload === "0"
    readonly property var aboutLines: aboutTxt.split(/\r?\n/)

    function raise(command) {
        fsCommand(command, "");
    }

    // The program's way to the address field's menu, whose opening inputs it keeps from the face.
    function contextMenuAt(x, y) {
        downloadView.contextMenuAt(x, y);
    }

    function showView(name) {
        shownView = name;
        raise(name === "About" ? "IDC_FS_About" : name === "Settings" ? "IDC_FS_Settings" : "IDC_FS_Download");
    }

    // A view's command, with what the face itself does about it.
    function relay(command) {
        switch (command) {
        case "IDC_FS_Download":
            showView("Download");
            return;
        case "IDC_FS_About":
            showView("About");
            return;
        case "IDC_FS_Settings":
            showView("Settings");
            return;
        case "ID_FS_autoDownloadCheck":
            autoToDownloadList_CB = "1";
            break;
        case "ID_FS_autoDownloadUncheck":
            autoToDownloadList_CB = "0";
            break;
        case "ID_FS_anySiteCheck":
            anySite_CB = "1";
            break;
        case "ID_FS_anySiteUncheck":
            anySite_CB = "0";
            break;
        }
        raise(command);
    }

    // The program writes "1" at the start of a run while the About view shows. It
    // never writes "0", so the face clears the value to see the next run's "1".
    onDownloadBtnTabChanged: {
        if (downloadBtnTab !== "1")
            return;
        downloadBtnTab = "";
        if (shownView === "About")
            backToDownload.start();
    }

    // From the event loop, once the program's write is done.
    Timer {
        id: backToDownload
        interval: 0
        onTriggered: root.showView("Download")
    }

    // The host connects to fsCommand only once the face is loaded, so the first
    // view is announced from the event loop, not from Component.onCompleted.
    Timer {
        interval: 0
        running: true
        onTriggered: {
            root.showView("Download");
            downloadView.focusAddress();
        }
    }

    // Enter presses the button that has the keyboard focus, as Space does; a switch turns over.
    function pressFocusedButton() {
        const focused = root.Window.activeFocusItem as T.AbstractButton;
        if (!focused || !focused.enabled)
            return false;
        if (focused.checkable) {
            focused.toggle();
            focused.toggled();
        }
        focused.clicked();
        return true;
    }

    Keys.onPressed: event => {
        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && root.pressFocusedButton()) {
            event.accepted = true;
        } else if (event.key === Qt.Key_F1) {
            root.raise("IDC_FS_Help");
            event.accepted = true;
        } else if (event.key === Qt.Key_L && (event.modifiers & Qt.ControlModifier) && root.shownView === "Download") {
            downloadView.focusAddress();
            event.accepted = true;
        }
    }

    background: Rectangle {
        color: Theme.surface
    }

    // The green band: title row and, per view, the address bar or the About heading.
    Rectangle {
        id: band
        width: root.width
        height: 134
        gradient: Gradient {
            GradientStop { position: 0.0; color: Theme.chromeTop }
            GradientStop { position: 1.0; color: Theme.chromeDeep }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.outline
        }
    }

    // An indeterminate bar along the band's lower edge while a run goes.
    Item {
        objectName: "runIndicator"
        y: band.height - 3
        width: root.width
        height: 3
        visible: root.running
        clip: true
        Rectangle {
            width: 180
            height: parent.height
            radius: 1.5
            color: Theme.accent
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

    DownloadView {
        id: downloadView
        objectName: "downloadView"
        width: root.width
        height: root.height
        visible: root.shownView === "Download"
        gridPlace: root.gridPlace
        address: root.video_url
        running: root.running
        canStop: root.downloadBtn === "0"
        downloadDir: root.download_dir
        monitoring: root.autoToDownloadList_CB === "1"
        anySite: root.anySite_CB === "1"
        proxy: root.proxy
        speedLimit: root.speedLimit
        sitesOpen: sitesPopup.opened
        onCommand: name => root.relay(name)
        onAddressEdited: text => root.video_url = text
        onProxyEdited: text => {
            root.proxy = text;
            root.raise("ID_FS_proxy");
        }
        onSpeedLimitEdited: text => {
            root.speedLimit = text;
            root.raise("ID_FS_speedLimit");
        }
        onSitesWanted: sitesPopup.open()
    }

    AboutView {
        objectName: "aboutView"
        width: root.width
        height: root.height
        visible: root.shownView === "About"
        version: root.aboutLines[0]
        description: root.aboutLines.slice(1).join("\n")
        settingsFile: root.settingsFile
        onCommand: name => root.relay(name)
    }

    SettingsView {
        objectName: "settingsView"
        width: root.width
        height: root.height
        visible: root.shownView === "Settings"
        simultaneousDownloads: root.simultaneousDownloads
        connections: root.connections
        theme: root.theme
        quality: root.quality
        onChosen: (name, value) => {
            root[name] = value;
            root.raise("ID_FS_" + name);
        }
    }

    StatusLine {
        y: root.height - height
        width: root.width
        running: root.running
        version: root.aboutLines[0]
        message: root.statusText
    }

    // Last, so that it tabs after the view's controls.
    TitleBar {
        objectName: "titleArea"
        width: root.width
        shownView: root.shownView
        viewsLocked: root.downloadTab === "0"
        onCommand: name => root.relay(name)
    }

    // A press anywhere outside the open list of sites closes it and goes on to
    // what lies there; a press on the button that opened it only closes it.
    // (The popup's own outside press does not reach it inside a QQuickWidget.)
    MouseArea {
        anchors.fill: parent
        visible: sitesPopup.opened
        onPressed: mouse => {
            const opener = downloadView.sitesButton;
            const onOpener = opener.contains(mapToItem(opener, mouse.x, mouse.y));
            sitesPopup.close();
            mouse.accepted = onOpener;
        }
    }

    // A fine outline round the window, above everything and blind to the mouse.
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 1
        border.color: Theme.outline
        Rectangle {
            anchors.fill: parent
            anchors.margins: 1
            color: "transparent"
            border.width: 1
            border.color: Theme.chromeSheen
        }
    }

    // Below the list, over the settings, so that the grid stays where it is.
    SitesPopup {
        id: sitesPopup
        objectName: "sitesPopup"
        x: root.gridPlace.x - 3
        y: root.gridPlace.y + root.gridPlace.height + 8
        width: root.gridPlace.width + 6
        services: SupportedSites.services
        // Focus went with the list; it comes back to the button that opened it,
        // unless a press elsewhere closed the list and takes it there.
        onClosed: {
            if (root.shownView === "Download")
                downloadView.sitesButton.forceActiveFocus();
        }
    }
}
