/*
 * Runs a private X server as a child process and looks at its windows over an xcb connection of
 * its own. The constructor starts the server, learns its display number and connects; when a step
 * fails it leaves a reason in m_error and sets no connection. The two waiting calls check for that
 * connection, while the calls that take a window id or an atom name need it to exist. Windows are
 * found by title first, and the id is then used to ask for geometry, class, picture or closing.
 * Requests are answered by a round trip, and a window that has gone gives an empty result.
 */
#include "tests/support/XvfbDisplay.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QRect>
#include <QStandardPaths>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

namespace {

using namespace std::chrono_literals;

// xcb's replies are malloc'd.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
// Takes ownership of the reply. A failed request gives a null pointer, which callers test before
// use and which is never passed to free.
template <typename T> Reply<T> reply(T* pointer)
{
    return Reply<T>(pointer, &std::free);
}

} // namespace

XvfbDisplay::XvfbDisplay()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        m_error = QStringLiteral("Xvfb is needed (scripts/install-deps installs it)");
        return;
    }
    // The server picks a free display itself and names it on standard output.
    m_server.start(xvfb,
        { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
            QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp") });
    if (!m_server.waitForStarted()) {
        m_error = QStringLiteral("Xvfb: ") + m_server.errorString();
        return;
    }
    QByteArray number;
    QElapsedTimer waited;
    waited.start();
    // The number can arrive in pieces, so the newline marks it as complete. The loop also ends
    // when the server exits or 20 seconds have passed, and the test below tells these cases from
    // success.
    while (!number.contains('\n') && waited.elapsed() < 20000 && m_server.state() == QProcess::Running) {
        m_server.waitForReadyRead(500);
        number += m_server.readAllStandardOutput();
    }
    if (!number.contains('\n')) {
        m_error = QStringLiteral("Xvfb named no display: ")
            + QString::fromLocal8Bit(m_server.readAllStandardError());
        return;
    }
    // An output of "99" and a newline becomes ":99".
    m_name = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    xcb_connection_t* connection = xcb_connect(m_name.toLatin1().constData(), nullptr);
    // xcb_connect returns an object even when it fails, so the error has to be asked for, and the
    // failed connection still has to be released.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        m_error = QStringLiteral("cannot connect to ") + m_name;
        return;
    }
    m_connection = connection;
}

XvfbDisplay::~XvfbDisplay()
{
    // The xclip owners end with the server they are connected to.
    if (m_connection)
        xcb_disconnect(m_connection);
    // The server gets five seconds to end by itself, which lets it remove its lock and socket
    // files, before it is killed.
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished();
        }
    }
}

bool XvfbDisplay::copy(const QString& text)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) {
        m_error = QStringLiteral("xclip is needed (scripts/install-deps installs it)");
        return false;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    const QStringList selection { QStringLiteral("-selection"), QStringLiteral("clipboard") };

    QProcess owner;
    owner.setProcessEnvironment(environment);
    // xclip stays in the background to serve the clipboard; its output is not ours to wait for.
    owner.setStandardOutputFile(QProcess::nullDevice());
    owner.setStandardErrorFile(QProcess::nullDevice());
    owner.start(QStringLiteral("xclip"), selection + QStringList { QStringLiteral("-i") });
    owner.write(text.toUtf8());
    // xclip reads its input to the end before it goes into the background. Without this close it
    // would keep waiting and the call below would time out.
    owner.closeWriteChannel();
    if (!owner.waitForFinished(10000))
        return false;

    // The first xclip's exit does not prove that the clipboard can be read yet, so the text is
    // read back until it matches. The deadline is checked between attempts, and a last reader may
    // run up to five seconds past it.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QProcess reader;
        reader.setProcessEnvironment(environment);
        reader.start(QStringLiteral("xclip"), selection + QStringList { QStringLiteral("-o") });
        if (reader.waitForFinished(5000) && QString::fromUtf8(reader.readAllStandardOutput()) == text)
            return true;
    }
    return false;
}

// The 0 asks the server to create the atom if it does not exist, so a name that nobody has used
// still gets a valid number. XCB_ATOM_NONE means that the request itself failed.
std::uint32_t XvfbDisplay::atom(const char* name)
{
    const auto answer = reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, std::uint16_t(std::strlen(name)), name), nullptr));
    return answer ? answer->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The length is counted in units of four bytes, so 1024 reads up to 4096 bytes of title. A window
// without the property gives an empty text.
QString XvfbDisplay::title(std::uint32_t window)
{
    // Qt sets both; the UTF-8 one holds any title.
    const auto answer = reply(xcb_get_property_reply(m_connection,
        xcb_get_property(m_connection, 0, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 1024),
        nullptr));
    if (!answer)
        return {};
    return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(answer.get())),
        xcb_get_property_value_length(answer.get()));
}

// Returns the first viewable child of the root whose title equals wanted exactly. Windows nested
// deeper, such as one inside a window manager's frame, are not searched. The check comes before
// the clock, so even a timeout of 0 looks once.
std::optional<std::uint32_t> XvfbDisplay::waitForWindow(
    const QString& wanted, std::chrono::milliseconds timeout)
{
    if (!m_connection)
        return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    QElapsedTimer waited;
    waited.start();
    do {
        const auto tree
            = reply(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, root), nullptr));
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
                const auto attributes = reply(xcb_get_window_attributes_reply(
                    m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr));
                // A window can vanish between the tree query and this one; its null reply just
                // skips it. Testing the map state first saves the title requests for hidden
                // windows.
                if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE
                    && title(children[i]) == wanted)
                    return children[i];
            }
        }
        std::this_thread::sleep_for(100ms);
    } while (waited.elapsed() < timeout.count());
    return std::nullopt;
}

// A window manager that follows the EWMH convention sets this property on the root window, so its
// presence shows that one is running. One unit of the value is enough, since just its length is
// tested.
bool XvfbDisplay::waitForWindowManager(std::chrono::milliseconds timeout)
{
    if (!m_connection)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
    QElapsedTimer waited;
    waited.start();
    do {
        const auto answer = reply(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr));
        if (answer && xcb_get_property_value_length(answer.get()) > 0)
            return true;
        std::this_thread::sleep_for(50ms);
    } while (waited.elapsed() < timeout.count());
    return false;
}

// The position is relative to the window's parent, so it is a screen position just for direct
// children of the root.
QRect XvfbDisplay::geometry(std::uint32_t window)
{
    const auto answer
        = reply(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
    return answer ? QRect(answer->x, answer->y, answer->width, answer->height) : QRect();
}

QString XvfbDisplay::windowClass(std::uint32_t window)
{
    // Two NUL-terminated texts: the instance, then the class.
    const auto answer = reply(xcb_get_property_reply(m_connection,
        xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
    if (!answer)
        return {};
    const QByteArray value(static_cast<const char*>(xcb_get_property_value(answer.get())),
        xcb_get_property_value_length(answer.get()));
    // The value "app", NUL, "App", NUL splits into "app", "App" and an empty rest, and index 1 is
    // the class. A value with no second text gives an empty string.
    return QString::fromLocal8Bit(value.split('\0').value(1));
}

// The window must be viewable and lie within the screen, or the server refuses the request and the
// picture is null. The size check guards the read below: 10 by 10 pixels need at least 400 bytes.
QImage XvfbDisplay::picture(std::uint32_t window)
{
    const QRect area = geometry(window);
    const auto answer = reply(xcb_get_image_reply(m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, std::uint16_t(area.width()),
            std::uint16_t(area.height()), ~0u),
        nullptr));
    // The screen is 24 bits deep, held in 32-bit pixels: Qt's RGB32.
    if (!answer || answer->depth != 24
        || xcb_get_image_data_length(answer.get()) < area.width() * area.height() * 4)
        return {};
    // QImage merely wraps the reply's memory, which is freed on return, so the pixels must be
    // copied out first.
    return QImage(xcb_get_image_data(answer.get()), area.width(), area.height(), QImage::Format_RGB32).copy();
}

// Asks the window's program to close it, as a close button would, and leaves the decision to that
// program. True means that the request was sent, not that the window has closed.
bool XvfbDisplay::requestClose(std::uint32_t window)
{
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");
    const auto answer = reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, protocols, XCB_ATOM_ATOM, 0, 32), nullptr));
    if (!answer)
        return false;
    const auto* listed = static_cast<const xcb_atom_t*>(xcb_get_property_value(answer.get()));
    // The length is in bytes and an atom takes four, so 8 bytes are two protocols.
    const int count = xcb_get_property_value_length(answer.get()) / int(sizeof(xcb_atom_t));
    // A program that does not list the protocol has not agreed to handle the message, so none is
    // sent.
    if (std::find(listed, listed + count, deleteWindow) == listed + count)
        return false;

    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = protocols;
    message.data.data32[0] = deleteWindow;
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the event goes to the client that created the window.
    xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    // The event waits in xcb's buffer until it is flushed, and no reply is awaited that would push
    // it out.
    return xcb_flush(m_connection) > 0;
}
