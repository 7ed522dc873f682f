#pragma once
// The tools' command lines, read as command-line tools are: options and names in any order,
// "--opt=value" as "--opt value", "--" ending the options, "-" a name (standard input or output),
// any other word that starts with a dash an option. --help (or -h) and --version, wherever an
// option may stand, print on standard output and end with status 0, doing nothing else; else the
// first wrong word in the order given is named on standard error, then the usage, with status 2.
// The words are taken from argv as the bytes given (NameText), never through Qt, which would
// take "-platform" and the like as its own and decode the names.
#include "StandardOutput.h"
#include "output/UpdateCheck.h"
#include "pages/VersionInfo.h"
#include "platform/FileNames.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace korva {

// An option of a tool; one that takes a value says what the value may be.
struct TToolOption {
    QString name; // "--dpi"
    QString accepts; // "1 to 2400"; empty: the option takes no value
    std::function<bool(const QString&)> takes; // whether it takes a value
    bool namesOutput = false; // its value names a file the run writes: given twice, a wrong command line
};

// A whole number in decimal digits, no sign, space or leading zero, from lowest to highest.
inline std::optional<int> WholeNumber(const QString& text, int lowest, int highest)
{
    if (text.isEmpty() || text.size() > 10 || (text.size() > 1 && text[0] == u'0'))
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    if (value < lowest || value > highest)
        return std::nullopt;
    return static_cast<int>(value);
}

inline TToolOption FlagOption(const QString& name) { return {name, QString(), nullptr}; }

inline TToolOption NumberOption(const QString& name, int lowest, int highest)
{
    return {name, QStringLiteral("%1 to %2").arg(lowest).arg(highest),
        [lowest, highest](const QString& value) { return WholeNumber(value, lowest, highest).has_value(); }};
}

// An option that takes one of choices: "a, b or c".
inline TToolOption ChoiceOption(const QString& name, const QStringList& choices)
{
    const QString accepts = choices.size() < 2
        ? choices.join(QString())
        : choices.mid(0, choices.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") + choices.last();
    return {name, accepts, [choices](const QString& value) { return choices.contains(value); }};
}

// An option whose value names a file the run writes ("-": standard output).
inline TToolOption OutputOption(const QString& name)
{
    return {name, QStringLiteral("a file name, or - for standard output"),
        [](const QString& value) { return !value.isEmpty(); }, true};
}

// One tool's command line.
struct TToolLine {
    const char* tool; // "korva-render"
    std::vector<TToolOption> options;
    QStringList names; // the names, as the usage calls them: {"DOCUMENT", "OUTDIR"}
    int required = 0; // how many of them must be given
    QString usage; // its first line "usage: ..."
};

// What a command line asked for: the options in the order given, each with its value, and the
// names, each as the bytes given (NameText).
struct TToolArguments {
    std::vector<std::pair<QString, QString>> options;
    QStringList names;

    bool Given(const QString& option) const { return Value(option).has_value(); }
    // The value given last.
    std::optional<QString> Value(const QString& option) const
    {
        std::optional<QString> value;
        for (const auto& given : options)
            if (given.first == option)
                value = given.second;
        return value;
    }
    // The number given last (checked when read), or fallback.
    int Number(const QString& option, int fallback) const
    {
        const std::optional<QString> value = Value(option);
        return value ? WholeNumber(*value, 0, 2147483647).value_or(fallback) : fallback;
    }
};

// A line of the tool's own on standard error, each line of text starting with the tool's name.
inline void ToolComplaint(const char* tool, const QString& text)
{
    for (const QString& line : text.split(u'\n'))
        WriteToolLine(stderr, QString::fromLatin1(tool) + QStringLiteral(": ") + line);
}

// A wrong command line: "TOOL: why", then the usage, on standard error; status 2.
inline int WrongCommandLine(const TToolLine& line, const QString& why)
{
    ToolComplaint(line.tool, why);
    WriteToolLine(stderr, line.usage);
    return 2;
}

// Says on standard error that an option given changes nothing in this run ("--fps has no effect
// without --export avi"); the run goes on.
inline void NoteNoEffect(const TToolLine& line, const TToolArguments& given, const QString& option, const QString& when)
{
    if (given.Given(option))
        ToolComplaint(line.tool, QStringLiteral("%1 has no effect %2").arg(option, when));
}

namespace command_line_detail {

inline const TToolOption* Find(const TToolLine& line, const QString& name)
{
    for (const TToolOption& option : line.options)
        if (option.name == name)
            return &option;
    return nullptr;
}

// A word of the command line as read.
struct TWord {
    enum Kind { Name, Option, Help, Version, Unknown, NoValue, ValueNotTaken } kind = Name;
    QString text; // the name, or the option's name
    QString value;
};

// The words in order, each option with its value: nothing is checked but what each word is.
inline std::vector<TWord> Words(const TToolLine& line, const QStringList& args)
{
    std::vector<TWord> words;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& word = args[i];
        if (optionsEnded || word.size() < 2 || !word.startsWith(u'-')) {
            words.push_back({TWord::Name, word, {}});
            continue;
        }
        if (word == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (word == QLatin1String("--help") || word == QLatin1String("-h")) {
            words.push_back({TWord::Help, word, {}});
            continue;
        }
        if (word == QLatin1String("--version")) {
            words.push_back({TWord::Version, word, {}});
            continue;
        }
        const qsizetype equals = word.startsWith(QLatin1String("--")) ? word.indexOf(u'=') : -1;
        const QString name = equals > 2 ? word.left(equals) : word;
        const TToolOption* option = Find(line, name);
        if (option == nullptr) {
            words.push_back({TWord::Unknown, name, {}});
        } else if (option->accepts.isEmpty()) {
            words.push_back({equals > 2 ? TWord::ValueNotTaken : TWord::Option, name, word.mid(equals + 1)});
        } else if (equals > 2) {
            words.push_back({TWord::Option, name, word.mid(equals + 1)});
        } else if (i + 1 < args.size()) {
            words.push_back({TWord::Option, name, args[++i]});
        } else {
            words.push_back({TWord::NoValue, name, {}});
        }
    }
    return words;
}

inline QString Joined(const QStringList& words, const QString& last)
{
    if (words.size() < 2)
        return words.join(QString());
    return words.mid(0, words.size() - 1).join(QStringLiteral(", ")) + last + words.last();
}

inline QString Quoted(const QString& text) { return u'"' + ShownName(text) + u'"'; }

} // namespace command_line_detail

// Reads the command line in argv. Empty when the tool is to run with what `read` holds; else the
// exit status, the usage or the version printed: 0 after --help or --version, 2 after a wrong
// command line.
inline std::optional<int> ReadToolLine(const TToolLine& line, int argc, char** argv, TToolArguments& read)
{
    using namespace command_line_detail;
    const std::vector<TWord> words = Words(line, ArgumentNames(argc, argv));
    // --help and --version win wherever they stand, but as an option's value.
    for (const TWord& word : words) {
        if (word.kind == TWord::Help) {
            WriteToolLine(stdout, line.usage);
            return 0;
        }
        if (word.kind == TWord::Version) {
            WriteToolLine(stdout,
                QStringLiteral("%1 (Korva) %2").arg(QLatin1String(line.tool), AboutVersionText(VersionInfo(QString()))));
            return 0;
        }
    }
    for (const TWord& word : words) {
        const QString& name = word.text;
        switch (word.kind) {
        case TWord::Help:
        case TWord::Version:
            break;
        case TWord::Unknown:
            return WrongCommandLine(line, QStringLiteral("unknown option %1").arg(Quoted(name)));
        case TWord::NoValue:
            return WrongCommandLine(
                line, QStringLiteral("%1 needs a value: it takes %2").arg(name, Find(line, name)->accepts));
        case TWord::ValueNotTaken:
            return WrongCommandLine(line, QStringLiteral("%1 takes no value").arg(name));
        case TWord::Option: {
            const TToolOption* option = Find(line, name);
            if (option->takes && !option->takes(word.value))
                return WrongCommandLine(line,
                    QStringLiteral("%1 does not take %2: it takes %3")
                        .arg(name,
                            word.value.isEmpty() && option->namesOutput ? QStringLiteral("an empty name") : Quoted(word.value),
                            option->accepts));
            // The first file would be left for the second, unwritten.
            if (const std::optional<QString> earlier = read.Value(name); earlier && option->namesOutput)
                return WrongCommandLine(line,
                    QStringLiteral("%1 is given twice: %2 and %3").arg(name, Quoted(*earlier), Quoted(word.value)));
            read.options.emplace_back(name, word.value);
            break;
        }
        case TWord::Name:
            if (read.names.size() == line.names.size()) {
                QStringList quoted;
                for (const TWord& each : words)
                    if (each.kind == TWord::Name)
                        quoted.append(Quoted(each.text));
                return WrongCommandLine(line,
                    QStringLiteral("%1 names given (%2); it takes %3")
                        .arg(quoted.size())
                        .arg(quoted.join(QStringLiteral(", ")), Joined(line.names, QStringLiteral(" and "))));
            }
            read.names.append(name);
            break;
        }
    }
    const qsizetype given = read.names.size();
    if (given < line.required) {
        const QStringList missing = line.names.mid(given, line.required - given);
        return WrongCommandLine(line,
            Joined(missing, QStringLiteral(" and "))
                + (missing.size() == 1 ? QStringLiteral(" is missing") : QStringLiteral(" are missing")));
    }
    return std::nullopt;
}

} // namespace korva
