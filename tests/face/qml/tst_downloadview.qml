// The Download view on its own, fed what it shows through its properties: what
// a run changes and what its controls raise.
import QtQuick
import QtTest
import "../../../main/face/views"

Item {
    id: stage

    width: 630
    height: 535

    DownloadView {
        id: view
        anchors.fill: parent
        gridPlace: Qt.rect(23, 177, 572, 179)
        address: ""
        running: false
        canStop: false
        downloadDir: "/home/ada/Videos"
        monitoring: false
        proxy: ""
    }

    SignalSpy {
        id: commands
        target: view
        signalName: "command"
    }

    TestCase {
        name: "DownloadView"
        when: windowShown

        function init() {
            view.running = false;
            view.canStop = false;
            commands.clear();
        }

        function raised() {
            const names = [];
            for (let i = 0; i < commands.count; ++i)
                names.push(commands.signalArguments[i][0]);
            return names;
        }

        function test_aRunDisablesStartAndEnablesStop() {
            const start = findChild(view, "startButton");
            const stop = findChild(view, "stopButton");
            verify(start.enabled);
            verify(!stop.enabled);

            view.running = true;
            view.canStop = true;
            verify(!start.enabled);
            verify(stop.enabled);
            compare(start.text, "Downloading");

            mouseClick(start);
            compare(raised(), []);
            mouseClick(stop);
            compare(raised(), ["IDC_FS_stopDownload"]);
        }

        function test_addRaisesTheAddCommandAndSelectsTheAddress() {
            view.address = "http://www.bolt.com/v/1";
            mouseClick(findChild(view, "addButton"));
            compare(raised(), ["IDC_FS_addDownloadURL"]);
            const field = findChild(view, "addressField");
            compare(field.selectedText, "http://www.bolt.com/v/1");
        }

        function test_typingIsReportedAndTheViewRaisesNoCommandForIt() {
            const spy = createTemporaryObject(signalSpy, stage, { target: view, signalName: "addressEdited" });
            const field = findChild(view, "addressField");
            field.forceActiveFocus();
            keyClick(Qt.Key_X);
            compare(spy.count, 1);
            compare(spy.signalArguments[0][0], "x");
            compare(raised(), []);
        }

        function test_theProxyFieldOffersTheSettingAndReportsWhatIsTyped() {
            const spy = createTemporaryObject(signalSpy, stage, { target: view, signalName: "proxyEdited" });
            view.proxy = "http://alice:***@proxy.example:3128";
            mouseClick(findChild(view, "proxyButton"));
            const popup = findChild(view, "proxyPopup");
            tryVerify(() => popup.opened);
            const field = findChild(view, "proxyField");
            compare(field.text, "http://alice:***@proxy.example:3128");
            tryVerify(() => field.activeFocus);
            keyClick(Qt.Key_Delete);
            keyClick(Qt.Key_S);
            keyClick(Qt.Key_Return);
            compare(spy.count, 1);
            compare(spy.signalArguments[0][0], "s");
            tryVerify(() => !popup.opened);
            compare(raised(), []);
            view.proxy = "";
        }

        function test_theSpeedFieldOffersTheSettingAndReportsWhatIsTyped() {
            const spy = createTemporaryObject(signalSpy, stage, { target: view, signalName: "speedLimitEdited" });
            const button = findChild(view, "speedLimitButton");
            compare(button.text, "Speed…");
            view.speedLimit = "500";
            compare(button.text, "500 KB/s");
            mouseClick(button);
            const popup = findChild(view, "speedLimitPopup");
            tryVerify(() => popup.opened);
            const field = findChild(view, "speedLimitField");
            compare(field.text, "500");
            tryVerify(() => field.activeFocus);
            keyClick(Qt.Key_Delete);
            keyClick(Qt.Key_2);
            keyClick(Qt.Key_0);
            keyClick(Qt.Key_Return);
            compare(spy.count, 1);
            compare(spy.signalArguments[0][0], "20");
            tryVerify(() => !popup.opened);
            compare(raised(), []);
            view.speedLimit = "0";
            compare(button.text, "Speed…");
        }

        function test_theSwitchRaisesOnOrOffAndFollowsTheProgram() {
            const box = findChild(view, "monitorCheck");
            mouseClick(box);
            compare(raised(), ["ID_FS_autoDownloadCheck"]);
            view.monitoring = false;
            commands.clear();
            view.monitoring = true;
            verify(box.checked);
            compare(raised(), []);
        }

        function test_noControlLiesOverTheGridsPlace() {
            const place = view.gridPlace;
            for (const name of ["addressField", "addButton", "startButton", "stopButton", "sitesButton",
                                "selectAllButton", "clearCompleteButton", "retryFailedButton", "speedLimitButton", "proxyButton", "browseButton", "monitorCheck"]) {
                const control = findChild(view, name);
                const at = control.mapToItem(view, 0, 0);
                const apart = at.y + control.height <= place.y || at.y >= place.y + place.height
                           || at.x + control.width <= place.x || at.x >= place.x + place.width;
                verify(apart, name + " lies over the grid");
            }
        }
    }

    Component {
        id: signalSpy
        SignalSpy {}
    }
}
