// The usual menu of a text field: Undo, Cut, Copy, Paste and Select all, each
// open only when it can act.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import "../theme"

Menu {
    id: menu

    required property T.TextField field
    // A line in the window that the menu does not reach below. The program lays its
    // grid over the face, and the grid would hide whatever part of the menu lies under it.
    property real floor: Infinity

    padding: 4
    // The field keeps the keyboard: a closed menu gives it back.
    onClosed: field.forceActiveFocus()

    // At (x, y) of the field, raised as far as the floor needs.
    function openAt(x, y) {
        const top = field.mapToItem(null, x, y).y;
        const over = top + implicitHeight + 2 - floor;
        popup(field, x, over > 0 ? y - over : y);
    }
    // Where the pointer is, or below the field's text cursor when asked from the keyboard.
    function openAtCursor() {
        const at = field.cursorRectangle;
        openAt(at.x, at.y + at.height);
    }

    component EditItem: MenuItem {
        id: item

        property string keys

        implicitWidth: 190
        implicitHeight: 26
        leftPadding: 12
        rightPadding: 12
        contentItem: Item {
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: item.text
                font: item.font
                color: Theme.ink
                opacity: item.enabled ? 1 : 0.45
            }
            Label {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: item.keys
                font.pixelSize: Theme.fontSmall
                color: Theme.inkSoft
                opacity: item.enabled ? 1 : 0.45
            }
        }
        background: Rectangle {
            radius: Theme.radiusSmall
            color: item.highlighted && item.enabled ? Theme.tint : "transparent"
        }
    }

    background: Rectangle {
        implicitWidth: 200
        radius: Theme.radiusControl
        color: Theme.card
        border.width: 1
        border.color: Theme.cardLineHover
    }

    EditItem {
        objectName: "undoItem"
        text: "Undo"
        keys: "Ctrl+Z"
        enabled: menu.field.canUndo
        onTriggered: menu.field.undo()
    }
    MenuSeparator {
        verticalPadding: 3
        contentItem: Rectangle {
            implicitHeight: 1
            color: Theme.cardLine
        }
    }
    EditItem {
        objectName: "cutItem"
        text: "Cut"
        keys: "Ctrl+X"
        enabled: menu.field.selectedText !== ""
        onTriggered: menu.field.cut()
    }
    EditItem {
        objectName: "copyItem"
        text: "Copy"
        keys: "Ctrl+C"
        enabled: menu.field.selectedText !== ""
        onTriggered: menu.field.copy()
    }
    EditItem {
        objectName: "pasteItem"
        text: "Paste"
        keys: "Ctrl+V"
        enabled: menu.field.canPaste
        onTriggered: menu.field.paste()
    }
    MenuSeparator {
        verticalPadding: 3
        contentItem: Rectangle {
            implicitHeight: 1
            color: Theme.cardLine
        }
    }
    EditItem {
        objectName: "selectAllItem"
        text: "Select all"
        keys: "Ctrl+A"
        enabled: menu.field.text !== ""
        onTriggered: menu.field.selectAll()
    }
}
