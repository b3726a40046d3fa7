#pragma once

// What the browser's extension hands in for one video: the page, the link or
// media element clicked there, and what the browser would send with their
// requests (its agent, the page as Referer, the cookies of those hosts). The
// native messaging host checks it as it arrives and passes it to the window
// through the window's mailbox, where it is checked again; the cookies live in
// memory only.

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace platform {

struct BrowserCookie {
    // The address whose host the cookie belongs to: it is sent to that host alone.
    QString url;
    QString name;
    QString value;
    // Sent over https only.
    bool secure = false;
};

struct BrowserItem {
    QString page;
    // The link's or the media element's address where one was clicked; empty otherwise.
    QString media;
    QString title;
    QString referer;
    QString userAgent;
    QList<BrowserCookie> cookies;
    // The host's mailbox for the window's answer; 0 in what the extension sends.
    qint32 replyHandle = 0;
};

namespace browseritem {

// The longest address, title and agent taken; a browser's own limits are near these.
inline constexpr qsizetype MaxAddressChars = 8192;
inline constexpr qsizetype MaxTitleChars = 1024;
inline constexpr qsizetype MaxAgentChars = 1024;
inline constexpr qsizetype MaxCookies = 200;
inline constexpr qsizetype MaxCookieChars = 8192;

// Reads a message of the extension (withReply false) or of the host (true). nullopt, with the
// reason in why, for anything but a JSON object of the known fields with values that pass:
// http or https addresses, no control characters, cookies of the page's or the media's host
// only, whose names and values can stand in a Cookie header.
std::optional<BrowserItem> read(const QByteArray& json, bool withReply, QString* why);
// The item as the host hands it to the window, its reply mailbox included.
QByteArray write(const BrowserItem& item);

// Whether text is an http or https address with a host, as a request can be made to it.
bool isWebAddress(const QString& text);

// The window's mailbox carries addresses, one a line, and browser items, which begin with
// this character that no address begins with.
inline constexpr char16_t Marker = u'\u0002';

} // namespace browseritem

} // namespace platform
