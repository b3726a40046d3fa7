#include "queue/RunningItem.h"

void RunningItem::begin(int position)
{
    current.follow(position);
    agent.clear();
    headers.reset();
    referer.clear();
    stream.reset();
    prepared.reset();
    describedByHead.reset();
    transferring = false;
    progressFailureLogged = false;
}

TransferRequest RunningItem::request(const std::string& url) const
{
    TransferRequest asked;
    asked.url = url;
    asked.agent = agent;
    asked.headers = headers;
    return asked;
}
