// A small rounded tile holding an icon, beside a setting.
import QtQuick
import "../theme"

Rectangle {
    id: tile

    property url iconSource

    width: 34
    height: 34
    radius: Theme.radiusButton
    color: Theme.tint

    Image {
        anchors.centerIn: parent
        width: Theme.icon
        height: Theme.icon
        sourceSize.width: Theme.icon
        sourceSize.height: Theme.icon
        source: Theme.iconShown(tile.iconSource)
    }
}
