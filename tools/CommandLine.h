#pragma once
// The tools' command lines, read alike and as users of command-line tools expect: --help (or
// -h) wherever an option or a name may stand prints the usage on standard output and ends with
// status 0, doing nothing else; a wrong command line names what is wrong on standard error, then
// the usage, and ends with status 2; an option that changes nothing in the run is said on
// standard error while the run goes on. The arguments are read from argv, not through Qt: an
// application given them would take "-platform", "--reverse" and the like as its own. Standard
// error holds the tools' own lines and Qt's words but those on a runtime folder, which the tools
// do not use.
#include "StandardOutput.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

namespace korva {

// An option of a tool; one that takes a value says what the value may be.
struct TToolOption {
    QString name; // "--dpi"
    QString accepts; // "1 to 2400"; empty: the option takes no value
};

// One tool's command line.
struct TToolLine {
    const char* tool; // "korva-render"
    std::vector<TToolOption> options;
    QStringList names; // the names after the options, as the usage calls them: {"DOCUMENT", "OUTDIR"}
    int required = 0; // how many of them must be given
    bool optionsAmongNames = false; // options may also follow the first name
    QString usage; // its first line "usage: ..."
};

// What a command line asked for: the options in the order given, each with its value, and the
// names.
struct TToolArguments {
    std::vector<std::pair<QString, QString>> options;
    QStringList names;

    bool Given(const QString& option) const
    {
        for (const auto& given : options)
            if (given.first == option)
                return true;
        return false;
    }
};

namespace command_line_detail {
inline bool IsHelp(const QString& word) { return word == QLatin1String("--help") || word == QLatin1String("-h"); }
// "--" alone is a name.
inline bool IsOption(const QString& word) { return word.size() > 2 && word.startsWith(QLatin1String("--")); }
inline const TToolOption* Find(const TToolLine& line, const QString& name)
{
    for (const TToolOption& option : line.options)
        if (option.name == name)
            return &option;
    return nullptr;
}
inline QString Joined(const QStringList& words, const QString& last)
{
    if (words.size() < 2)
        return words.join(QString());
    return words.mid(0, words.size() - 1).join(QStringLiteral(", ")) + last + words.last();
}
} // namespace command_line_detail

// A wrong command line: "TOOL: why", then the usage, on standard error; status 2.
inline int WrongCommandLine(const TToolLine& line, const QString& why)
{
    WriteToolLine(stderr, QString::fromLatin1(line.tool) + QStringLiteral(": ") + why);
    WriteToolLine(stderr, line.usage);
    return 2;
}

// A value the option does not take, with what it takes; status 2.
inline int RefusedValue(const TToolLine& line, const QString& option, const QString& value)
{
    const TToolOption* known = command_line_detail::Find(line, option);
    return WrongCommandLine(line,
        QStringLiteral("%1 does not take \"%2\": it takes %3").arg(option, value, known ? known->accepts : QString()));
}

// An option that changes nothing in this run, said on standard error ("--fps has no effect
// without --export avi"); the run goes on.
inline void NoEffect(const TToolLine& line, const QString& what)
{
    WriteToolLine(stderr, QString::fromLatin1(line.tool) + QStringLiteral(": ") + what);
}

// Reads the command line in argv. Empty when the tool is to run with what `read` holds; else the
// exit status, the usage printed: 0 after --help, 2 after a wrong command line.
inline std::optional<int> ReadToolLine(const TToolLine& line, int argc, char** argv, TToolArguments& read)
{
    using namespace command_line_detail;
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    // --help wins wherever it stands, but as an option's value: what is wrong before or after it is
    // told only without it.
    std::optional<QString> wrong;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& word = args[i];
        if (IsHelp(word)) {
            WriteToolLine(stdout, line.usage);
            return 0;
        }
        if (!optionsEnded && IsOption(word)) {
            const TToolOption* option = Find(line, word);
            if (option == nullptr) {
                if (!wrong)
                    wrong = QStringLiteral("unknown option \"%1\"").arg(word);
            } else if (option->accepts.isEmpty()) {
                read.options.emplace_back(word, QString());
            } else if (i + 1 >= args.size()) {
                if (!wrong)
                    wrong = QStringLiteral("%1 needs a value: it takes %2").arg(word, option->accepts);
            } else {
                read.options.emplace_back(word, args[++i]);
            }
            continue;
        }
        optionsEnded = !line.optionsAmongNames;
        read.names.append(word);
    }
    if (wrong)
        return WrongCommandLine(line, *wrong);
    const qsizetype given = read.names.size();
    if (given < line.required) {
        const QStringList missing = line.names.mid(given, line.required - given);
        return WrongCommandLine(line,
            Joined(missing, QStringLiteral(" and "))
                + (missing.size() == 1 ? QStringLiteral(" is missing") : QStringLiteral(" are missing")));
    }
    if (given > line.names.size()) {
        QStringList quoted;
        bool optionLate = false;
        for (const QString& name : read.names) {
            quoted.append(u'"' + name + u'"');
            optionLate = optionLate || IsOption(name);
        }
        QString why = QStringLiteral("%1 names given (%2); it takes %3")
                          .arg(given)
                          .arg(quoted.join(QStringLiteral(", ")), Joined(line.names, QStringLiteral(" and ")));
        // An option after the first name is taken as a name.
        if (optionLate)
            why += QStringLiteral("; the options come before ") + line.names.first();
        return WrongCommandLine(line, why);
    }
    return std::nullopt;
}

namespace command_line_detail {
inline QtMessageHandler& Forward()
{
    static QtMessageHandler forward = nullptr;
    return forward;
}
// Qt's GUI start-up looks for a sandbox's mark in the user's runtime folder, and where
// XDG_RUNTIME_DIR is not set it says so and makes one in the temporary folder. The tools use no
// runtime folder: what Qt says of it is not theirs to print.
inline void DropRuntimeFolderWords(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("QStandardPaths: "))
        && (message.contains(QLatin1String("XDG_RUNTIME_DIR")) || message.contains(QLatin1String("runtime directory"))))
        return;
    if (Forward() != nullptr)
        Forward()(type, context, message);
}
} // namespace command_line_detail

// To be called before the tool's Qt application is made: standard error then holds only the
// tool's own lines, and every other word of Qt's.
inline void DropQtRuntimeFolderWords()
{
    command_line_detail::Forward() = qInstallMessageHandler(command_line_detail::DropRuntimeFolderWords);
}

} // namespace korva
