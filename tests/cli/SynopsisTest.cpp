// The tarvik-get synopsis in the README and in the help says what `tarvik-get --help` says:
// the same options, each with the same value, and the same forms of the command.

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

struct Synopsis {
    // The command lines, their blanks made single.
    QStringList lines;
    // Each option by its long name, with the name of its value (empty for none).
    QMap<QString, QString> options;
};

QString simplified(const QString& line)
{
    return line.simplified().replace(QStringLiteral("…"), QStringLiteral("..."));
}

QString readFile(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

// What --help says: its usage lines, and each option with its short name and its value.
struct Help {
    QStringList usage;
    QMap<QString, QString> options;
    QMap<QString, QString> longNameOf;
};

Help readHelp()
{
    QProcess program;
    program.start(QStringLiteral(TARVIK_GET_PATH), { QStringLiteral("--help") });
    EXPECT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitCode(), 0);
    const QString text = QString::fromUtf8(program.readAllStandardOutput());
    Help help;
    static const QRegularExpression usage(QStringLiteral(R"(^(?:Usage:)?\s+(tarvik-get\b.*)$)"));
    static const QRegularExpression option(QStringLiteral(R"(^\s+(?:-(\w), )?--([\w-]+)(?: <(\w+)>)?)"));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (const QRegularExpressionMatch m = usage.match(line); m.hasMatch()) {
            help.usage << simplified(m.captured(1));
            continue;
        }
        const QRegularExpressionMatch m = option.match(line);
        if (!m.hasMatch())
            continue;
        const QString name = m.captured(2);
        // Qt's own options are no part of a synopsis.
        if (name == QLatin1String("help") || name == QLatin1String("help-all")
            || name == QLatin1String("version"))
            continue;
        help.options.insert(name, m.captured(3));
        help.longNameOf.insert(m.captured(1).isEmpty() ? name : m.captured(1), name);
        help.longNameOf.insert(name, name);
    }
    return help;
}

// The options of synopsis lines: "--dir DIR", "[-a FILE]", "[--replace]".
Synopsis read(const QStringList& lines, const Help& help)
{
    Synopsis synopsis;
    static const QRegularExpression token(QStringLiteral(R"([^\s\[\]]+)"));
    static const QRegularExpression value(QStringLiteral(R"(^[A-Z]+$)"));
    for (const QString& line : lines) {
        synopsis.lines << simplified(line);
        QStringList tokens;
        for (auto it = token.globalMatch(line); it.hasNext();)
            tokens << it.next().captured();
        for (int i = 0; i < tokens.size(); ++i) {
            if (!tokens[i].startsWith(QLatin1Char('-')))
                continue;
            const QString name = tokens[i].mid(tokens[i].startsWith(QLatin1String("--")) ? 2 : 1);
            const QString longName = help.longNameOf.value(name, name);
            const bool hasValue = i + 1 < tokens.size() && value.match(tokens[i + 1]).hasMatch();
            synopsis.options.insert(longName, hasValue ? tokens[i + 1] : QString());
        }
    }
    return synopsis;
}

// The README's synopsis: the indented lines that begin with the program's name, the first
// block of them after the heading "## tarvik-get".
QStringList readmeSynopsis()
{
    const QString text = readFile(QStringLiteral(TARVIK_SOURCE_DIR "/README.md"));
    const qsizetype section = text.indexOf(QStringLiteral("\n## tarvik-get\n"));
    EXPECT_GE(section, 0) << "no tarvik-get section in the README";
    QStringList lines;
    for (const QString& line : text.mid(section).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("    tarvik-get ")))
            lines << line.trimmed();
        else if (!lines.isEmpty())
            break;
    }
    return lines;
}

// The help's synopsis: the first code block of its tarvik-get section.
QStringList helpSynopsis()
{
    const QString text = readFile(QStringLiteral(TARVIK_SOURCE_DIR "/main/face/Help.html"));
    const qsizetype section = text.indexOf(QStringLiteral("<section id=\"terminal\">"));
    EXPECT_GE(section, 0) << "no tarvik-get section in the help";
    const qsizetype begin = text.indexOf(QStringLiteral("<pre><code>"), section);
    const qsizetype end = text.indexOf(QStringLiteral("</code></pre>"), begin);
    EXPECT_TRUE(begin >= 0 && end > begin) << "no synopsis in the help";
    const qsizetype from = begin + qsizetype(sizeof("<pre><code>") - 1);
    QString block = text.mid(from, end - from);
    block.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    return block.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(Synopsis, TheReadmeAndTheHelpNameWhatTarvikGetHelpNames)
{
    const Help help = readHelp();
    ASSERT_FALSE(help.options.isEmpty()) << "tarvik-get --help lists no options";
    ASSERT_GE(help.usage.size(), 2);
    const std::pair<const char*, QStringList> places[] = {
        { "README.md", readmeSynopsis() },
        { "Help.html", helpSynopsis() },
    };
    for (const auto& [place, lines] : places) {
        SCOPED_TRACE(place);
        ASSERT_FALSE(lines.isEmpty()) << "no synopsis";
        const Synopsis synopsis = read(lines, help);
        for (auto it = help.options.cbegin(); it != help.options.cend(); ++it) {
            EXPECT_TRUE(synopsis.options.contains(it.key()))
                << "--" << it.key().toStdString() << " is missing";
            EXPECT_EQ(synopsis.options.value(it.key()), it.value())
                << "the value of --" << it.key().toStdString();
        }
        for (auto it = synopsis.options.cbegin(); it != synopsis.options.cend(); ++it)
            EXPECT_TRUE(help.options.contains(it.key())) << "--" << it.key().toStdString() << " is no option";
        // Each of the program's own forms is a line of the synopsis; the general one lists the
        // options in place of [options].
        for (const QString& form : help.usage) {
            if (form.contains(QLatin1String("[options]"))) {
                const QString rest = form.section(QStringLiteral("[options]"), 1).trimmed();
                EXPECT_TRUE(std::any_of(synopsis.lines.cbegin(), synopsis.lines.cend(),
                    [&](const QString& line) { return line.endsWith(QLatin1Char(' ') + rest); }))
                    << "no line ends in " << rest.toStdString();
            } else {
                EXPECT_TRUE(synopsis.lines.contains(form)) << "no line " << form.toStdString();
            }
        }
    }
}

} // namespace
