// The Settings view on its own: each control shows what it is given, raises the user's
// choice and no other, and the keyboard reaches each, named for a screen reader.
import QtQuick
import QtTest
import "../../../main/face/views"

Item {
    width: 630
    height: 535

    SettingsView {
        id: view
        anchors.fill: parent
        simultaneousDownloads: "2"
        connections: "8"
        theme: "system"
        quality: "best"
    }

    SignalSpy {
        id: chosen
        target: view
        signalName: "chosen"
    }

    TestCase {
        name: "SettingsView"
        when: windowShown

        function init() {
            view.simultaneousDownloads = "2";
            view.connections = "8";
            view.theme = "system";
            view.quality = "best";
            chosen.clear();
        }

        function test_tabReachesEachControlInOrderEachNamed() {
            const order = ["simultaneousDownloadsBox", "connectionsBox", "themeSystem", "themeLight", "themeDark", "qualityBox"];
            const first = findChild(view, order[0]);
            first.forceActiveFocus(Qt.TabFocusReason);
            for (let i = 0; i < order.length; ++i) {
                const control = findChild(view, order[i]);
                verify(control.activeFocus, order[i] + " has the focus, not " + view.Window.activeFocusItem);
                verify(control.Accessible.name !== "", order[i] + " is named");
                keyClick(Qt.Key_Tab);
            }
            // Alone in this scene, the view's chain comes round to its first control, with no
            // stop of its own in between.
            verify(first.activeFocus, "round to the first, not " + view.Window.activeFocusItem);
        }

        function test_eachChangeRaisesItsSetting_data() {
            return [
                { tag: "downloads at once up", control: "simultaneousDownloadsBox", key: Qt.Key_Up, name: "simultaneousDownloads", value: "3" },
                { tag: "connections down", control: "connectionsBox", key: Qt.Key_Down, name: "connections", value: "7" },
                { tag: "quality next", control: "qualityBox", key: Qt.Key_Down, name: "quality", value: "2160" },
                { tag: "theme dark", control: "themeDark", key: Qt.Key_Space, name: "theme", value: "dark" }
            ];
        }

        function test_eachChangeRaisesItsSetting(data) {
            findChild(view, data.control).forceActiveFocus(Qt.TabFocusReason);
            keyClick(data.key);
            compare(chosen.count, 1);
            compare(chosen.signalArguments[0][0], data.name);
            compare(chosen.signalArguments[0][1], data.value);
        }

        function test_whatTheProgramWritesChangesTheControlsAndRaisesNothing() {
            view.simultaneousDownloads = "5";
            view.connections = "16";
            view.theme = "dark";
            view.quality = "480";
            compare(findChild(view, "simultaneousDownloadsBox").value, 5);
            compare(findChild(view, "connectionsBox").value, 16);
            verify(findChild(view, "themeDark").current);
            verify(!findChild(view, "themeSystem").current);
            compare(findChild(view, "qualityBox").currentText, "At most 480p");
            compare(chosen.count, 0);
        }

        function test_theChosenThemeAndTheEndsOfACountRaiseNothing() {
            mouseClick(findChild(view, "themeSystem"));
            view.connections = "16";
            findChild(view, "connectionsBox").forceActiveFocus(Qt.TabFocusReason);
            keyClick(Qt.Key_Up);
            keyClick(Qt.Key_PageUp);
            compare(chosen.count, 0);
        }
    }
}
