// The Download view: the address bar in the band, the list's toolbar, the
// frame round the place where the program lays its grid, and the settings.
// Nothing here takes the mouse or the focus inside gridPlace: the grid covers it.
import QtQuick
import "../theme"

Item {
    id: view

    required property rect gridPlace
    required property string address
    required property bool running
    required property bool canStop
    required property string downloadDir
    required property bool monitoring
    property bool anySite: false
    required property string proxy
    property string speedLimit: "0"
    property bool sitesOpen: false
    readonly property alias sitesButton: addressBar.sitesButton

    signal command(string name)
    signal addressEdited(string text)
    signal proxyEdited(string text)
    signal speedLimitEdited(string text)
    signal sitesWanted()

    function focusAddress() {
        addressBar.focusAddress();
    }

    function contextMenuAt(x, y) {
        if (visible)
            addressBar.contextMenuAt(x, y);
    }

    AddressBar {
        id: addressBar
        x: view.gridPlace.x
        y: 58
        width: view.gridPlace.width
        address: view.address
        running: view.running
        canStop: view.canStop
        sitesOpen: view.sitesOpen
        listTop: view.gridPlace.y - 3
        onCommand: name => view.command(name)
        onAddressEdited: text => view.addressEdited(text)
        onSitesWanted: view.sitesWanted()
    }

    ListToolbar {
        x: view.gridPlace.x
        y: view.gridPlace.y - 37
        width: view.gridPlace.width
        onCommand: name => view.command(name)
    }

    // The frame behind the grid; the grid covers its inside.
    Rectangle {
        objectName: "gridFrame"
        x: view.gridPlace.x - 3
        y: view.gridPlace.y - 3
        width: view.gridPlace.width + 6
        height: view.gridPlace.height + 6
        radius: Theme.radiusSmall
        color: Theme.gridBack
        border.width: 1
        border.color: Theme.gridHeader
    }

    SettingsCard {
        x: view.gridPlace.x - 3
        y: view.gridPlace.y + view.gridPlace.height + 14
        width: view.gridPlace.width + 6
        height: implicitHeight
        downloadDir: view.downloadDir
        monitoring: view.monitoring
        anySite: view.anySite
        proxy: view.proxy
        speedLimit: view.speedLimit
        onCommand: name => view.command(name)
        onProxyEdited: text => view.proxyEdited(text)
        onSpeedLimitEdited: text => view.speedLimitEdited(text)
    }
}
