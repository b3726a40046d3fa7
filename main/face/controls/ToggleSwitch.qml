// An on/off switch of a setting, in the face's greens, with a check on its knob.
import QtQuick
import QtQuick.Controls.Basic
import "../theme"

Switch {
    id: control

    // 44 x 24: whole pixels at the usual scales (1.25 too), where a fractional height
    // leaves a hairline across the rounded track.
    width: 44
    height: 24
    padding: 0
    hoverEnabled: true
    indicator: Rectangle {
        implicitWidth: 44
        implicitHeight: 24
        x: 0
        y: 0
        radius: 12
        color: control.checked ? (control.hovered ? Theme.trackOnHover : Theme.trackOn)
                               : (control.hovered ? Theme.trackOffHover : Theme.trackOff)
        border.width: 1
        border.color: control.checked ? Theme.chromeDeep : Theme.trackOffEdge
        FocusRing {
            control: control
            shapeRadius: 12
        }
        Rectangle {
            x: control.checked ? parent.width - width - 2 : 2
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            radius: 10
            color: Theme.knob
            border.width: control.down ? 1 : 0
            border.color: Theme.cardLine
            Behavior on x { NumberAnimation { duration: 120 } }
            Image {
                anchors.centerIn: parent
                width: 14
                height: 14
                sourceSize.width: 14
                sourceSize.height: 14
                source: "../images/check.svg"
                visible: control.checked
            }
        }
    }
    contentItem: Item {}
}
