// The heading of the download list and its toolbar: the list commands that act
// on the selected rows, the one that clears finished items and the one that
// tries every failed item again.
import QtQuick
import QtQuick.Controls.Basic
import "../theme"
import "../controls"

Item {
    id: toolbar

    signal command(string name)

    implicitHeight: 32

    Label {
        x: 0
        height: parent.height
        verticalAlignment: Text.AlignVCenter
        text: "Download list"
        font.pixelSize: Theme.fontHeading
        font.weight: Font.Bold
        color: Theme.ink
    }

    Row {
        x: toolbar.width - width
        spacing: 2
        ToolbarButton {
            objectName: "selectAllButton"
            iconSource: "../images/select-all.svg"
            tip: "Select all"
            onClicked: toolbar.command("IDC_FS_selectAllD")
        }
        ToolbarButton {
            objectName: "moveUpButton"
            iconSource: "../images/move-up.svg"
            tip: "Move up"
            onClicked: toolbar.command("IDC_FS_moveUp")
        }
        ToolbarButton {
            objectName: "moveDownButton"
            iconSource: "../images/move-down.svg"
            tip: "Move down"
            onClicked: toolbar.command("IDC_FS_moveDown")
        }
        ToolbarButton {
            objectName: "removeButton"
            iconSource: "../images/remove.svg"
            tip: "Remove selected"
            onClicked: toolbar.command("IDC_FS_removeSelectedD")
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 1
            height: 20
            color: Theme.cardLine
        }
        ToolbarButton {
            objectName: "clearCompleteButton"
            iconSource: "../images/clear-complete.svg"
            text: "Clear completed"
            onClicked: toolbar.command("ID_FS_clearComplete")
        }
        ToolbarButton {
            objectName: "retryFailedButton"
            iconSource: "../images/retry.svg"
            text: "Retry failed"
            onClicked: toolbar.command("IDC_FS_retryFailed")
        }
    }
}
