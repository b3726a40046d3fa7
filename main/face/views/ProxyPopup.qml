// The Proxy setting, opened from the settings card: one line of text, taken with
// Enter or Use. A password in the setting shows as "***", which kept as it is
// keeps the password in use.
import QtQuick
import QtQuick.Controls.Basic
import "../theme"
import "../controls"

Popup {
    id: popup

    // The setting as the program shows it.
    required property string proxy

    signal proxyChosen(string text)

    padding: 14
    focus: true
    onOpened: {
        proxyField.text = popup.proxy;
        proxyField.selectAll();
        proxyField.forceActiveFocus();
    }

    function use() {
        popup.proxyChosen(proxyField.text);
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
            text: "Proxy"
            font.pixelSize: Theme.fontBody
            font.weight: Font.Bold
            color: Theme.ink
        }
        Row {
            spacing: 8
            TextField {
                id: proxyField
                objectName: "proxyField"
                width: popup.availableWidth - useButton.width - 8
                height: 34
                font.pixelSize: Theme.fontBody
                color: Theme.ink
                placeholderText: "None: a direct connection"
                placeholderTextColor: Theme.inkFaint
                selectByMouse: true
                Accessible.name: "Proxy"
                onAccepted: popup.use()
            }
            PlainButton {
                id: useButton
                objectName: "proxyUseButton"
                text: "Use"
                onClicked: popup.use()
            }
        }
        Label {
            width: popup.availableWidth
            wrapMode: Text.WordWrap
            text: "Empty for a direct connection, \"system\" for the proxy of your environment "
                + "(http_proxy, https_proxy), or an address such as http://proxy:3128 or "
                + "socks5h://user:password@proxy:1080. A password is not saved."
            font.pixelSize: Theme.fontSmall
            color: Theme.inkSoft
        }
    }
}
