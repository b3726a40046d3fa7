// The Settings view: how many items download at once, how many connections fetch one file,
// the face's colours and the picture of a stream. Each change goes to the program at once
// (chosen), which saves it and gives back what holds.
import QtQuick
import QtQuick.Controls.Basic
import "../theme"
import "../controls"

Item {
    id: view

    // The settings as the program holds them: "1" to "8", "1" to "16", "system", "light" or
    // "dark", and "best" or a height.
    required property string simultaneousDownloads
    required property string connections
    required property string theme
    required property string quality

    // A choice of the user's: the setting's variable name and its new text.
    signal chosen(string name, string value)

    // The heights offered, with the one the settings hold when it is none of them.
    readonly property var qualities: {
        const entries = [{ text: "Best", value: "best" }];
        const heights = [2160, 1440, 1080, 720, 480, 360];
        const held = Number(view.quality);
        if (held > 0 && !heights.includes(held)) {
            heights.push(held);
            heights.sort((a, b) => b - a);
        }
        for (const height of heights)
            entries.push({ text: "At most " + height + "p", value: String(height) });
        return entries;
    }

    function chooseTheme(word) {
        if (word !== view.theme)
            view.chosen("theme", word);
    }

    Label {
        x: 23
        y: 60
        text: "Settings"
        font.pixelSize: Theme.fontBrand
        font.weight: Font.Bold
        color: Theme.chromeText
    }
    Label {
        x: 24
        y: 97
        text: "Each change is saved at once."
        font.pixelSize: Theme.fontBody
        font.weight: Font.Medium
        color: Theme.chromeTextMuted
    }

    component SettingRow: Item {
        id: row
        required property string title
        required property string detail
        // The row above another: a line below it.
        property bool lined: true
        // The control, at the row's right.
        default property alias control: place.data
        height: 62
        Label {
            x: 18
            y: 13
            width: place.x - x - 12
            text: row.title
            elide: Text.ElideRight
            font.pixelSize: Theme.fontBody
            font.weight: Font.DemiBold
            color: Theme.ink
        }
        Label {
            x: 18
            y: 32
            width: place.x - x - 12
            text: row.detail
            elide: Text.ElideRight
            font.pixelSize: Theme.fontSmall
            color: Theme.inkSoft
        }
        Item {
            id: place
            x: row.width - width - 16
            anchors.verticalCenter: parent.verticalCenter
            width: childrenRect.width
            height: childrenRect.height
        }
        Rectangle {
            x: 14
            y: row.height - 1
            width: row.width - 28
            height: 1
            color: Theme.cardLine
            visible: row.lined
        }
    }

    Rectangle {
        id: card
        x: 20
        y: 152
        width: view.width - 40
        height: rows.height
        radius: Theme.radiusCard
        color: Theme.card
        border.width: 1
        border.color: Theme.cardLine

        Column {
            id: rows
            width: card.width

            SettingRow {
                width: card.width
                title: "Downloads at once"
                detail: "How many items of the list download side by side."
                CountBox {
                    objectName: "simultaneousDownloadsBox"
                    from: 1
                    to: 8
                    value: Number(view.simultaneousDownloads)
                    Accessible.name: "Downloads at once"
                    onValueModified: view.chosen("simultaneousDownloads", String(value))
                }
            }
            SettingRow {
                width: card.width
                title: "Connections to one file"
                detail: "More can fetch a large file faster, where its server allows."
                CountBox {
                    objectName: "connectionsBox"
                    from: 1
                    to: 16
                    value: Number(view.connections)
                    Accessible.name: "Connections to one file"
                    onValueModified: view.chosen("connections", String(value))
                }
            }
            SettingRow {
                width: card.width
                title: "Theme"
                detail: "System follows the desktop's light or dark colours."
                Rectangle {
                    width: themes.width + 6
                    height: 36
                    radius: Theme.radiusButton
                    color: Theme.card
                    border.width: 1
                    border.color: Theme.cardLine
                    Row {
                        id: themes
                        x: 3
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        ChoiceButton {
                            objectName: "themeSystem"
                            text: "System"
                            current: view.theme === "system"
                            Accessible.name: "Theme: System"
                            onClicked: view.chooseTheme("system")
                        }
                        ChoiceButton {
                            objectName: "themeLight"
                            text: "Light"
                            current: view.theme === "light"
                            Accessible.name: "Theme: Light"
                            onClicked: view.chooseTheme("light")
                        }
                        ChoiceButton {
                            objectName: "themeDark"
                            text: "Dark"
                            current: view.theme === "dark"
                            Accessible.name: "Theme: Dark"
                            onClicked: view.chooseTheme("dark")
                        }
                    }
                }
            }
            SettingRow {
                width: card.width
                lined: false
                title: "Stream quality"
                detail: "The picture of a stream in pieces: the best, or no taller than a height."
                ChoiceBox {
                    objectName: "qualityBox"
                    model: view.qualities
                    currentIndex: view.qualities.findIndex(entry => entry.value === view.quality)
                    Accessible.name: "Stream quality"
                    onActivated: index => view.chosen("quality", view.qualities[index].value)
                }
            }
        }
    }

    Label {
        objectName: "settingsSmallPrint"
        x: 23
        y: card.y + card.height + 14
        width: view.width - 46
        wrapMode: Text.WordWrap
        lineHeight: 1.2
        text: "Downloads at once holds from the next start of the list; a run under way keeps its own "
            + "count to its end. Connections hold from the next file, the stream quality from the next "
            + "stream, the theme at once."
        font.pixelSize: Theme.fontSmall
        color: Theme.inkFaint
    }
}
