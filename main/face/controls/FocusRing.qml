// The ring round a control that has keyboard focus, drawn just outside the
// shape it surrounds. Place it inside the control's background.
import QtQuick
import QtQuick.Templates as T
import "../theme"

Rectangle {
    id: ring

    required property T.Control control
    // Round the light surface or round the green chrome.
    property bool overChrome: false
    // The radius of the shape the ring surrounds.
    property real shapeRadius: 0

    anchors.fill: parent
    anchors.margins: -Theme.focusGap
    radius: shapeRadius + Theme.focusGap
    color: "transparent"
    border.width: Theme.focusWidth
    border.color: overChrome ? Theme.focusDark : Theme.focusLight
    visible: control.visualFocus

    // Over the chrome: a dark inner edge, between the white ring and the control.
    Rectangle {
        anchors.fill: parent
        anchors.margins: Theme.focusWidth
        radius: ring.radius - Theme.focusWidth
        visible: ring.overChrome
        color: "transparent"
        border.width: 1
        border.color: Theme.focusDarkEdge
    }
}
