// The title row on its own: its buttons raise their commands, and a run locks
// the view switch.
import QtQuick
import QtTest
import "../../../main/face/views"

Item {
    width: 630
    height: 46

    TitleBar {
        id: bar
        anchors.fill: parent
        shownView: "Download"
        viewsLocked: false
    }

    SignalSpy {
        id: commands
        target: bar
        signalName: "command"
    }

    TestCase {
        name: "TitleBar"
        when: windowShown

        function init() {
            bar.viewsLocked = false;
            bar.shownView = "Download";
            commands.clear();
        }

        function test_eachButtonRaisesItsCommand_data() {
            return [
                { tag: "help", control: "helpButton", command: "IDC_FS_Help" },
                { tag: "web site", control: "webSiteButton", command: "ID_FS_webSite" },
                { tag: "minimize", control: "minimizeButton", command: "IDC_FS_Minimize" },
                { tag: "tray", control: "trayButton", command: "IDC_FS_Tray" },
                { tag: "close", control: "closeButton", command: "IDC_FS_Close" },
                { tag: "about", control: "aboutTab", command: "IDC_FS_About" },
                { tag: "download", control: "downloadTab", command: "IDC_FS_Download" },
                { tag: "settings", control: "settingsTab", command: "IDC_FS_Settings" }
            ];
        }

        function test_eachButtonRaisesItsCommand(data) {
            mouseClick(findChild(bar, data.control));
            compare(commands.count, 1);
            compare(commands.signalArguments[0][0], data.command);
        }

        function test_aLockedSwitchChangesNoView() {
            bar.viewsLocked = true;
            const about = findChild(bar, "aboutTab");
            verify(!about.enabled);
            mouseClick(about);
            // The press falls through to the title row, which may start a drag, and no further.
            for (let i = 0; i < commands.count; ++i)
                verify(commands.signalArguments[i][0] === "IDC_FS_Drag", commands.signalArguments[i][0]);
        }

        // A run leaves the Settings view open, and the way back to the list with it.
        function test_aRunLeavesTheSettingsOpenAndTheWayBack() {
            bar.viewsLocked = true;
            bar.shownView = "Settings";
            verify(findChild(bar, "settingsTab").enabled);
            verify(findChild(bar, "downloadTab").enabled);
            verify(!findChild(bar, "aboutTab").enabled);
            mouseClick(findChild(bar, "downloadTab"));
            compare(commands.signalArguments[commands.count - 1][0], "IDC_FS_Download");
            bar.shownView = "Download";
            verify(!findChild(bar, "downloadTab").enabled);
            verify(findChild(bar, "settingsTab").enabled);
        }
    }
}
