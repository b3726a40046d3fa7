#pragma once

// Video pages on the loopback server in the simplest service's form: a PutFile
// page, whose link is the first ".flv" or ".wmv" and the "http" before it.

#include <cstddef>
#include <string>

class LoopbackServer;

// A body of count bytes in a short repeating pattern, so that a piece lost,
// doubled or moved shows when the file is compared.
std::string videoBytes(std::size_t count);

// A PutFile page served at /www.putfile.com/NAME that points at videoTarget on the same
// server; the page's address.
std::string servePutFilePage(LoopbackServer& server, const std::string& name, const std::string& videoTarget);
// A video file with a length at target, as most servers send it.
void serveVideo(LoopbackServer& server, const std::string& target, std::string body);
// A video at /v/NAME and its PutFile page; the page's address.
std::string serveVideoPage(LoopbackServer& server, const std::string& name, std::string body);
// The position among the server's requests of the first GET for target, or -1:
// which video was fetched before which.
long firstGetIndex(const LoopbackServer& server, const std::string& target);
