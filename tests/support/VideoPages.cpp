#include "VideoPages.h"

#include "LoopbackServer.h"

std::string servePutFilePage(LoopbackServer& server, const std::string& name, const std::string& videoTarget)
{
    const std::string target = "/www.putfile.com/" + name;
    server.route("GET", target,
        ScriptedResponse::ok("<html><a href=\"" + server.url(videoTarget) + "\">x</a></html>"));
    return server.url(target);
}

void serveVideo(LoopbackServer& server, const std::string& target, std::string body)
{
    server.route("GET", target, ScriptedResponse::ok(std::move(body), "video/x-flv"));
}

std::string serveVideoPage(LoopbackServer& server, const std::string& name, std::string body)
{
    serveVideo(server, "/v/" + name, std::move(body));
    return servePutFilePage(server, name, "/v/" + name);
}
