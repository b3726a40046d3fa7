// Clip, the clipboard agent: started by the main program with a mailbox handle
// (watch the clipboard and send addresses there) or "Exit". At most one agent
// runs; a later start hands its argument to it and ends.

#include "clip/ClipAgent.h"
#include "clip/ClipArgument.h"
#include "clip/ClipPlatform.h"
#include "platform/LeakSuppressions.h"
#include "platform/MailboxAddress.h"
#include "platform/MailboxNames.h"
#include "platform/MailboxSender.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QThread>
#include <cstdio>

namespace {

using namespace std::chrono_literals;

enum class StartUp { Agent, HandedOver, Failed };

// Becomes the agent, or hands the argument to the one that runs. A start that
// finds the name held but nobody answering yet (an agent just starting, or just
// ending) tries again for a while.
StartUp becomeAgentOrHandOver(clip::ClipAgent& agent, const QString& argument)
{
    const auto name
        = platform::MailboxAddress::fromName(QLatin1String(platform::mailboxnames::ClipboardAgent));
    const QDeadlineTimer deadline(10s);
    while (!deadline.hasExpired()) {
        switch (agent.txtNewHandle().listen(name)) {
        case platform::MailboxReceiver::ListenResult::Listening:
            return StartUp::Agent;
        case platform::MailboxReceiver::ListenResult::Failed:
            return StartUp::Failed;
        case platform::MailboxReceiver::ListenResult::Taken:
            if (platform::sendToMailbox(name, argument, 2s))
                return StartUp::HandedOver;
            QThread::msleep(20);
            break;
        }
    }
    return StartUp::Failed;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const clip::ClipArgument argument = clip::parseClipArgument(arguments);
    if (argument.kind == clip::ClipArgument::Kind::Invalid)
        return 0;

    const clip::PlatformEnvironment environment = clip::PlatformEnvironment::current();
    const clip::PlatformChoice choice = clip::choosePlatform(environment);
    if (!choice.platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", choice.platform.toUtf8());
    // Only the program's name goes to Qt: the argument is ours.
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    // No window is ever shown, so none may keep the program alive or end it.
    app.setQuitOnLastWindowClosed(false);

    QClipboard* clipboard = QGuiApplication::clipboard();
    clip::ClipAgent agent([clipboard] { return clipboard->text(QClipboard::Clipboard); });

    switch (becomeAgentOrHandOver(agent, argument.text)) {
    case StartUp::HandedOver:
        return 0;
    case StartUp::Failed:
        std::fprintf(stderr, "Clip: the agent's mailbox \"%s\" cannot be used\n",
            platform::mailboxnames::ClipboardAgent);
        return 1;
    case StartUp::Agent:
        break;
    }
    if (argument.kind == clip::ClipArgument::Kind::Exit)
        return 0;

    // Said once here, and to every window that points the agent at itself.
    const QString problem = clip::clipboardProblem(QGuiApplication::platformName(), environment);
    if (!problem.isEmpty())
        std::fprintf(stderr, "Clip: %s\n", qPrintable(problem));
    agent.setClipboardProblem(problem);

    agent.setTargetHandle(argument.handle);
    QObject::connect(&agent, &clip::ClipAgent::exitRequested, &app, [&agent] {
        // Free the name at once, so that a start arriving now becomes the next agent.
        agent.txtNewHandle().close();
        QCoreApplication::quit();
    });
    agent.startMonitoring();
    return app.exec();
}
