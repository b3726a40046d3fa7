// A setting of one line of text, opened from the settings card: taken with Enter or Use,
// with a note below on what it takes.
import QtQuick
import QtQuick.Controls.Basic
import "../theme"

Popup {
    id: popup

    required property string title
    // The setting as the program shows it, offered when the popup opens.
    required property string value
    property string placeholder: ""
    property string note: ""
    // The names by which the tests find the field and the button.
    property string fieldName: ""
    property string useName: ""
    property alias inputHints: field.inputMethodHints

    signal chosen(string text)

    padding: 14
    focus: true
    onOpened: {
        field.text = popup.value;
        field.selectAll();
        field.forceActiveFocus();
    }

    function use() {
        popup.chosen(field.text);
        popup.close();
    }

    background: Rectangle {
        radius: Theme.radiusCard
        color: Theme.card
        border.width: 1
        border.color: Theme.cardLine
    }
    Column {
        spacing: 8
        Label {
            text: popup.title
            font.pixelSize: Theme.fontBody
            font.weight: Font.Bold
            color: Theme.ink
        }
        Row {
            spacing: 8
            TextField {
                id: field
                objectName: popup.fieldName
                width: popup.availableWidth - useButton.width - 8
                height: 34
                font.pixelSize: Theme.fontBody
                color: Theme.ink
                placeholderText: popup.placeholder
                placeholderTextColor: Theme.inkFaint
                selectionColor: Theme.accent
                selectedTextColor: Theme.inkOnAccent
                selectByMouse: true
                Accessible.name: popup.title
                onAccepted: popup.use()
                // The face's own field, sunk into the card, in either face: the style's
                // white one would take the dark face's light text.
                background: Rectangle {
                    radius: Theme.radiusControl
                    color: Theme.surface
                    border.width: field.activeFocus ? 2 : 1
                    border.color: field.activeFocus ? Theme.focusLight : Theme.inkFaint
                }
            }
            PlainButton {
                id: useButton
                objectName: popup.useName
                text: "Use"
                onClicked: popup.use()
            }
        }
        Label {
            width: popup.availableWidth
            wrapMode: Text.WordWrap
            text: popup.note
            font.pixelSize: Theme.fontSmall
            color: Theme.inkSoft
        }
    }
}
