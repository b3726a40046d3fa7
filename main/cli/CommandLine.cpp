/*
 * Turns the program's arguments into a CommandLine value and leaves printing and exiting to the
 * caller. parse() declares the options, builds the help text, then tries one action after another:
 * help, version, explain, resolve and, failing those, download. The order matters, as the earlier
 * branches return before later options are read or checked. A bad argument puts a text in error
 * and returns at once, so callers have to look at error before they use action or the other
 * fields.
 */
#include "cli/CommandLine.h"

#include "settings/CountSetting.h"
#include "transfer/http/ProxyChoice.h"

#include <QCommandLineParser>

namespace {

// Read with fromLatin1 below, so the text has to stay within Latin-1.
const char Description[]
    = "Downloads the videos of the given video page addresses into a folder, one after another.\n"
      "When the run has ended, prints one line per address to standard output:\n"
      "ID, Status, FileName, FileSize and Video_URL, separated by tabs.\n"
      "Exit status: 0 when every item is Complete, 1 otherwise, 2 for a usage error,\n"
      "130 or 143 when interrupted by SIGINT or SIGTERM.";

} // namespace

// Reads a whole number with an optional K, M or G in either case and gives bytes: "2M" is 2 with a
// unit of 1048576, so 2097152. "0" passes as 0; an empty text, "K" alone, "-1" and "1.5M" give
// nullopt.
std::optional<std::int64_t> CommandLine::parseRate(const QString& text)
{
    QString number = text;
    std::int64_t unit = 1;
    if (!number.isEmpty()) {
        switch (number.back().toLower().toLatin1()) {
        case 'k':
            unit = std::int64_t(1) << 10;
            break;
        case 'm':
            unit = std::int64_t(1) << 20;
            break;
        case 'g':
            unit = std::int64_t(1) << 30;
            break;
        default:
            break;
        }
        // Without a suffix the last character belongs to the number and must stay.
        if (unit > 1)
            number.chop(1);
    }
    // Digits only: no sign, blank or fraction.
    bool isNumber = !number.isEmpty();
    for (const QChar c : number)
        isNumber = isNumber && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    // toLongLong clears isNumber when the digits do not fit 64 bits.
    const qlonglong value = isNumber ? number.toLongLong(&isNumber) : 0;
    // A rate beyond a terabyte a second is no rate of any link, and would overflow below.
    if (!isNumber || value > (std::int64_t(1) << 40) / unit)
        return std::nullopt;
    // The division above bounds the product without forming it: for G the limit is 1024, so
    // "1024G" gives 2^40 and "1025G" is refused.
    return value * unit;
}

CommandLine CommandLine::parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(Description));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption dir(QStringList { QStringLiteral("d"), QStringLiteral("dir") },
        QStringLiteral("Save the videos in DIR (default: the download folder of the settings)."),
        QStringLiteral("DIR"));
    const QCommandLineOption batch(QStringList { QStringLiteral("a"), QStringLiteral("batch-file") },
        QStringLiteral(
            "Read further addresses from FILE, one a line (\"-\" for standard input; blank lines and lines "
            "starting with # are skipped)."),
        QStringLiteral("FILE"));
    // Takes the page as its own value, not as a positional argument, which is why parse() refuses
    // positional ones beside it.
    const QCommandLineOption resolve(QStringLiteral("resolve"),
        QStringLiteral(
            "Print the video file's address for the page ADDRESS (or -1 unsupported, -2 page not fetched, "
            "0 no video found) and exit."),
        QStringLiteral("ADDRESS"));
    const QCommandLineOption explain(QStringLiteral("explain"),
        QStringLiteral(
            "Show how ADDRESS is read: the service and each step of its rule, or for another address "
            "each video candidate of its page and the answers to them; then exit."),
        QStringLiteral("ADDRESS"));
    const QCommandLineOption page(QStringLiteral("page"),
        QStringLiteral(
            "With --explain: read the page from FILE instead of fetching it (nothing goes over the "
            "network)."),
        QStringLiteral("FILE"));
    const QCommandLineOption anySite(QStringLiteral("any-site"),
        QStringLiteral(
            "Also download addresses of no known service: a media file as itself, or the video found "
            "in a page of any site (default: the Any Site setting)."));
    // The bounds in the help come from the same CountSetting that checks the value below, so the
    // two agree.
    const QCommandLineOption connections(QStringLiteral("connections"),
        QStringLiteral("Open at most N connections to one file (1 to %1; 1 for one connection; default: the "
                       "Connections setting, else %2). More join only where the server offers ranges and "
                       "they raise the speed.")
            .arg(countsetting::Connections.mostAllowed())
            .arg(countsetting::Connections.defaultCount()),
        QStringLiteral("N"));
    const QCommandLineOption jobs(QStringLiteral("jobs"),
        QStringLiteral("Download N items at once (1 to %1; 1 for one after another; default: the "
                       "Simultaneous Downloads setting, else %2). A server is never asked by more of "
                       "them together than the connections allowed to one file.")
            .arg(countsetting::SimultaneousDownloads.mostAllowed())
            .arg(countsetting::SimultaneousDownloads.defaultCount()),
        QStringLiteral("N"));
    const QCommandLineOption limitRate(QStringLiteral("limit-rate"),
        QStringLiteral("Receive at most RATE bytes a second over all transfers together (K, M or G after the "
                       "number for 1024, 1024^2, 1024^3 bytes; 0 for no limit; default: the Speed Limit "
                       "setting, in KB/s)."),
        QStringLiteral("RATE"));
    const QCommandLineOption noContinue(QStringLiteral("no-continue"),
        QStringLiteral("Start every transfer over, even where an earlier run left part of the file."));
    const QCommandLineOption replace(QStringLiteral("replace"),
        QStringLiteral("Replace a file of the same name in the folder instead of moving it to the trash."));
    const QCommandLineOption proxy(QStringLiteral("proxy"),
        QStringLiteral(
            "Reach the network through PROXY for this run instead of the Proxy setting: \"\" for a "
            "direct connection, \"system\" for the proxy variables of the environment (http_proxy, "
            "https_proxy, all_proxy, no_proxy), or an address (http://, https://, socks5h://, with "
            "user:password@ where needed; a password on the command line is seen by every user, "
            "so prefer \"system\" for one)."),
        QStringLiteral("PROXY"));
    const QCommandLineOption sha256(QStringLiteral("sha256"),
        QStringLiteral("Add each Complete file's SHA-256, in hexadecimal, as a last column of the table."));
    // An option left out of this list is refused as unknown on the command line, and isSet() on it
    // gives false.
    parser.addOptions({ dir, batch, resolve, explain, page, anySite, connections, jobs, limitRate, noContinue,
        replace, proxy, sha256 });
    parser.addPositionalArgument(
        QStringLiteral("ADDRESS"), QStringLiteral("Video page addresses."), QStringLiteral("[ADDRESS...]"));

    CommandLine line;
    // The parser would name the program by the path it was started with.
    QString helpText = parser.helpText();
    // The first line of Qt's help is its usage line; that line alone is replaced, and the
    // description and options after it stay.
    helpText.replace(0, helpText.indexOf(QLatin1Char('\n')),
        QStringLiteral("Usage: tarvik-get [options] ADDRESS...\n       tarvik-get --resolve ADDRESS\n"
                       "       tarvik-get --explain ADDRESS [--page FILE]"));
    // Set before parsing, so the caller has it along with an error too.
    line.helpText = helpText.toStdString();
    // parse() and not process(), which would print and end the program itself. It expects the
    // program's name as the first argument, and fails on an unknown option or a missing value.
    if (!parser.parse(arguments)) {
        line.error = parser.errorText().toStdString();
        return line;
    }
    // Comes before the checks of values, so --help works beside a wrong one such as --jobs 0.
    if (parser.isSet(help)) {
        line.action = Action::Help;
        return line;
    }
    if (parser.isSet(version)) {
        line.action = Action::Version;
        return line;
    }

    const QStringList positional = parser.positionalArguments();
    line.anySite = parser.isSet(anySite);
    // Stands before the explain and resolve branches, so both get the proxy as well. An empty
    // value still sets line.proxy, which keeps a direct connection apart from an option not given.
    if (parser.isSet(proxy)) {
        line.proxy = parser.value(proxy).toStdString();
        if (!ProxyChoice::parse(*line.proxy)) {
            line.error = "--proxy needs \"\", \"system\" or a proxy's address (http://, https://, socks5://, "
                         "socks5h://).";
            return line;
        }
    }
    if (parser.isSet(explain)) {
        // --resolve is refused here, so the branch for it below need not look for --explain.
        if (!positional.isEmpty() || parser.isSet(dir) || parser.isSet(batch) || parser.isSet(resolve)) {
            line.error = "--explain takes one address and no other arguments but --page.";
            return line;
        }
        line.addresses.push_back(parser.value(explain).toStdString());
        line.pageFile = parser.value(page).toStdString();
        // value() is empty both for --page "" and for no --page at all; isSet() tells them apart.
        if (parser.isSet(page) && line.pageFile.empty()) {
            line.error = "--page needs a file.";
            return line;
        }
        line.action = Action::Explain;
        return line;
    }
    if (parser.isSet(page)) {
        line.error = "--page goes with --explain.";
        return line;
    }
    if (parser.isSet(resolve)) {
        if (!positional.isEmpty() || parser.isSet(dir) || parser.isSet(batch)) {
            line.error = "--resolve takes one address and no other arguments.";
            return line;
        }
        line.action = Action::Resolve;
        line.addresses.push_back(parser.value(resolve).toStdString());
        return line;
    }

    for (const QString& address : positional)
        line.addresses.push_back(address.toStdString());
    // values() gives every FILE, so --batch-file can be repeated, while value(), as used for
    // --dir, takes the last one given. The files are not opened here.
    for (const QString& file : parser.values(batch))
        line.batchFiles.push_back(file.toStdString());
    if (parser.isSet(dir)) {
        line.folder = parser.value(dir).toStdString();
        // Catches --dir "", as from an unset shell variable; without --dir, folder keeps its
        // default.
        if (line.folder.empty()) {
            line.error = "--dir needs a folder.";
            return line;
        }
    }
    // A count option's value in its setting's bounds; else the error says them.
    const auto count = [&](const QCommandLineOption& option, const CountSetting& setting) {
        const std::optional<int> value = setting.parse(parser.value(option));
        if (!value) {
            // Takes the first name declared: both options passed here have just the long one,
            // while a short name in front would give a text such as "--d".
            line.error = "--" + option.names().constFirst().toStdString() + " needs a number from 1 to "
                + std::to_string(setting.mostAllowed()) + ".";
        }
        return value;
    };
    // The field is assigned only when the option is given; else it keeps its default. The same
    // goes for jobs and limitRate below.
    if (parser.isSet(connections)) {
        const std::optional<int> limit = count(connections, countsetting::Connections);
        if (!limit)
            return line;
        line.connections = *limit;
    }
    if (parser.isSet(jobs)) {
        const std::optional<int> jobCount = count(jobs, countsetting::SimultaneousDownloads);
        if (!jobCount)
            return line;
        line.jobs = *jobCount;
    }
    if (parser.isSet(limitRate)) {
        const std::optional<std::int64_t> rate = parseRate(parser.value(limitRate));
        if (!rate) {
            line.error
                = "--limit-rate needs a number of bytes a second, with K, M or G after it for kilobytes, "
                  "megabytes or gigabytes.";
            return line;
        }
        line.limitRate = *rate;
    }
    // The option is a negative and the field a positive: without --no-continue, parts are
    // continued.
    line.continueParts = !parser.isSet(noContinue);
    line.replace = parser.isSet(replace);
    line.sha256 = parser.isSet(sha256);
    // A batch file is enough, even one that turns out to hold no address, since its contents are
    // not known here.
    if (line.addresses.empty() && line.batchFiles.empty()) {
        line.error = "No address given.";
        return line;
    }
    line.action = Action::Download;
    return line;
}
