// Every script of the manual that reads a data file gives the store the manual shows; every
// error the compiler and the importer can give has its entry.
#include "manual/ManualSource.h"

#include "loader/FormatBlocks.h"
#include "loader/LoaderErrors.h"
#include "loader/RKorvaDataLoader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

using namespace korva;

namespace {

// The built-in format of that description, or none.
const FormatBlock* Builtin(const QString& description)
{
    static const std::vector<FormatBlock> formats = BuiltinFormats();
    for (const FormatBlock& format : formats) {
        if (format.description == description)
            return &format;
    }
    return nullptr;
}

// Compiles and imports as korva-dump does: the script's lines (a built-in's own lines for a
// built-in format), automatic encoding, the program's default capacity. The data file is the
// data block's, or what the shell command before the script makes.
QString CompileAndImport(const ManualExample& example, const QString& folder)
{
    QStringList lines = SplitScriptLines(example.script);
    if (!example.builtin.isEmpty()) {
        const FormatBlock* format = Builtin(example.builtin);
        if (!format)
            return QStringLiteral("no built-in format ") + example.builtin;
        if (format->lines != lines)
            return QStringLiteral("not the script of the built-in format ") + example.builtin;
        lines = format->lines;
    }
    RKorvaDataLoader loader(lines, 0, 10000000, nullptr);
    int result = loader.AssembleCode();
    if (result == 0 && !example.dataName.isEmpty()) {
        const QString path = QDir(folder).filePath(example.dataName);
        if (example.command) {
            QString error;
            RunManualCommand(*example.command, folder, error);
            if (!error.isEmpty())
                return error;
        } else {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                return QStringLiteral("cannot write ") + path;
            file.write(example.data);
            file.close();
        }
        result = loader.LoadData(path);
    }
    return StoreText(loader, result);
}

TEST(Manual, EveryScriptGivesTheStoreItShows)
{
    QStringList errors;
    const std::vector<ManualExample> examples = ManualExamples(errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    ASSERT_GE(examples.size(), 15u);
    int withData = 0;
    for (const ManualExample& example : examples) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        withData += example.dataName.isEmpty() ? 0 : 1;
        EXPECT_EQ(CompileAndImport(example, dir.path()).toStdString(), example.store.toStdString()) << example.where.toStdString();
    }
    EXPECT_GE(withData, 15);
}

// Every built-in format is shown with its script and a data file that it reads.
TEST(Manual, EveryBuiltinFormatHasAnExample)
{
    QStringList errors;
    QSet<QString> shown;
    for (const ManualExample& example : ManualExamples(errors)) {
        if (!example.builtin.isEmpty() && !example.dataName.isEmpty()
            && !example.store.startsWith(QStringLiteral("Error")))
            shown.insert(example.builtin);
    }
    for (const FormatBlock& format : BuiltinFormats())
        EXPECT_TRUE(shown.contains(format.description)) << format.description.toStdString();
}

TEST(Manual, EveryShellCommandRunsAndPrintsWhatItShows)
{
    QStringList errors;
    const std::vector<ManualCommand> commands = ManualCommands(errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    ASSERT_FALSE(commands.empty());
    int printing = 0;
    for (const ManualCommand& command : commands) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QString error;
        QString printed = RunManualCommand(command, dir.path(), error);
        EXPECT_TRUE(error.isEmpty()) << command.where.toStdString() << ": " << error.toStdString();
        if (!command.output.isEmpty())
            continue;
        ++printing;
        if (printed.endsWith(u'\n'))
            printed.chop(1);
        EXPECT_EQ(printed.toStdString(), command.expected.toStdString()) << command.where.toStdString();
    }
    EXPECT_GE(printing, 1);
}

// The manual's command of that program that reads the file (and has the option, when one is
// given), or none.
const ManualCommand* CommandOn(
    const std::vector<ManualCommand>& commands, const char* program, const char* file, const char* option = nullptr)
{
    for (const ManualCommand& command : commands) {
        if (command.arguments[0] == QLatin1String(program) && command.files.count(QString::fromLatin1(file))
            && (!option || command.arguments.contains(QLatin1String(option))))
            return &command;
    }
    return nullptr;
}

// Runs the manual's command in folder on other contents of its file called name; what it prints,
// or the file it writes. A failure to run is added to the test's failures.
QByteArray RunOn(const ManualCommand& command, const char* name, const QByteArray& bytes, const QString& folder)
{
    ManualCommand run = command;
    run.files[QString::fromLatin1(name)] = bytes;
    QString error;
    const QString printed = RunManualCommand(run, folder, error);
    EXPECT_TRUE(error.isEmpty()) << command.where.toStdString() << ": " << error.toStdString();
    if (command.output.isEmpty())
        return printed.toUtf8();
    // Byte for byte: a byte-order mark included.
    QFile written(QDir(folder).filePath(command.output));
    return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
}

// The store a script makes of a file, in the manual's form.
QString Imported(const QString& script, const QString& path)
{
    RKorvaDataLoader loader(SplitScriptLines(script), 0, 10000000, nullptr);
    const int result = loader.AssembleCode();
    return StoreText(loader, result == 0 ? loader.LoadData(path) : result);
}

QString WriteFile(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) << path.toStdString();
    return path;
}

// Runs the program with the arguments in folder; its exit status (-1 when it did not run) and
// its standard output.
int RunIn(const QStringList& arguments, const QString& folder, QByteArray& printed)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStandardPaths::findExecutable(arguments[0]), arguments.mid(1));
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    printed = process.readAllStandardOutput();
    return process.exitCode();
}

// How the columns of a data file are separated and how its lines end, as files from anywhere
// have them.
struct FileLayout {
    const char* name;
    const char* separator;
    const char* lineEnd;
};
const FileLayout kFileLayouts[] = {
    {"blanks", "  ", "\n"},
    {"tabs", "\t", "\n"},
    {"commas", ",", "\n"},
    {"commas and blanks", ", ", "\n"},
    {"blanks, CR LF", "  ", "\r\n"},
    {"tabs, CR LF", "\t", "\r\n"},
    {"commas, CR LF", ",", "\r\n"},
    {"no-break spaces", "\u00A0", "\n"},
};

// The advice for Fortran exponents without their letter holds whatever separates the columns
// and however the lines end: the manual's grep finds every such value, its sed mends them all,
// the grep then finds nothing left, and the mended file imports the right values.
TEST(Manual, FortranExponentAdviceWorksForEverySeparatorAndLineEnd)
{
    QStringList errors;
    const std::vector<ManualCommand> commands = ManualCommands(errors);
    const ManualCommand* find = CommandOn(commands, "grep", "decay.txt");
    const ManualCommand* mend = CommandOn(commands, "sed", "decay.txt");
    ASSERT_TRUE(find && mend) << "no grep and sed lines for decay.txt in the manual";
    ASSERT_FALSE(mend->output.isEmpty());

    // t, a column without exponent letters, and one of negative numbers and exponents that must
    // stay as they are.
    const QStringList rows[] = {
        {"0.0", "1.000E+00", "-1.5"},
        {"1.0", "3.679-01", "-2.5E-01"},
        {"2.0", "1.353-01", "-0.5"},
        {"3.0", "4.979-02", "2.0E+01"},
        {"4.0", "1.832-100", "-3"},
    };
    const QString store = QStringLiteral(
        "grid 0 GRID t: 0 1 2 3 4\nV1 (t): 1 0.3679 0.1353 0.04979 1.832e-100\nV2 (t): -1.5 -0.25 -0.5 20 -3");
    const QByteArray unmended = "2\n3\n4\n5";
    // The line numbers grep -n prints.
    auto lineNumbers = [](const QByteArray& printed) {
        QByteArrayList numbers;
        for (const QByteArray& line : printed.split('\n')) {
            if (!line.isEmpty())
                numbers.append(line.left(line.indexOf(':')));
        }
        return numbers.join('\n');
    };
    for (const FileLayout& c : kFileLayouts) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString data = find->files.begin()->first;
        QByteArray bytes;
        for (const QStringList& row : rows)
            bytes += row.join(QString::fromUtf8(c.separator)).toUtf8() + c.lineEnd;
        QFile file(dir.filePath(data));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();

        QByteArray printed;
        if (RunIn(find->arguments, dir.path(), printed) != 0) {
            ADD_FAILURE() << "grep finds no line";
            continue;
        }
        EXPECT_EQ(lineNumbers(printed), unmended);

        ManualCommand run = *mend;
        run.files.clear();
        QString error;
        RunManualCommand(run, dir.path(), error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        QStringList again = find->arguments;
        again.replaceInStrings(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(data) + u'$'), run.output);
        EXPECT_EQ(RunIn(again, dir.path(), printed), 1) << "grep finds, after sed:\n" << printed.toStdString();

        RKorvaDataLoader loader(SplitScriptLines(QStringLiteral("$1D\nrepeat(grid(t)){t, v1, v2}:end=eof")), 0, 10000000, nullptr);
        ASSERT_EQ(loader.AssembleCode(), 0);
        const int result = loader.LoadData(dir.filePath(run.output));
        EXPECT_EQ(StoreText(loader, result).toStdString(), store.toStdString());
    }
}

// The advice for values that are no numbers holds for every spelling that C runtimes, Python,
// Fortran and Windows programs write: each stops the import as the manual says; the grep line
// finds every line that holds one and no other, the grep -v line keeps the others as they
// are, and the sed script puts 0 in their place and leaves everything else alone, whatever
// separates the columns and however the lines end.
TEST(Manual, NonNumberAdviceWorksForEverySpelling)
{
    QStringList errors;
    const std::vector<ManualCommand> commands = ManualCommands(errors);
    const ManualCommand* find = CommandOn(commands, "grep", "probe.txt", "-n");
    const ManualCommand* drop = CommandOn(commands, "grep", "probe.txt", "-v");
    const ManualCommand* zero = CommandOn(commands, "sed", "probe.txt");
    ASSERT_TRUE(find && drop && zero) << "no grep -n, grep -v and sed lines for probe.txt in the manual";

    const QStringList spellings = {"nan", "-nan", "+nan", "NAN", "NaN", "inf", "-inf", "+inf", "INF", "Inf", "-Inf",
        "infinity", "Infinity", "-Infinity", "+Infinity", "INFINITY", "1.#INF", "-1.#INF", "1.#QNAN", "-1.#IND",
        "1.#SNAN", "1.#INF00", "-1.#IND00", "1.#QNAN0", "-nan(ind)", "nan(snan)", "*", "***", "******"};
    for (const QString& spelling : spellings) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = WriteFile(dir.path(), "one.txt", "0 1\n1 " + spelling.toUtf8() + "\n");
        EXPECT_EQ(Imported("$1D\nrepeat(grid(x)){x, v1}:end=eof", path),
            "Error during importing data (CODE:1002);\n1 " + spelling)
            << spelling.toStdString();
    }

    // A heading of words that begin like the spellings (and a # with letters but no number
    // before it), then rows of x and two values: one row per spelling, one with two side by
    // side, and rows of numbers only.
    struct Row {
        QStringList cells;
        bool number; // no cell is a spelling
    };
    std::vector<Row> rows;
    int x = 0;
    for (qsizetype i = 0; i < spellings.size(); ++i, ++x) {
        rows.push_back({i % 2 ? QStringList {QString::number(x), "1.5", spellings[i]}
                              : QStringList {QString::number(x), spellings[i], "-2e-3"},
            false});
        if (i % 7 == 0)
            rows.push_back({{QString::number(++x), "1e5", ".5"}, true});
    }
    rows.push_back({{QString::number(x++), "-inf", "NaN"}, false});
    rows.push_back({{QString::number(x++), "+7", "0.125"}, true});
    const QString script = QStringLiteral("$1D\n/\nrepeat(grid(x)){x, v1, v2}:end=eof");
    for (const FileLayout& c : kFileLayouts) {
        // The pattern's separators are blanks, tabs and commas.
        if (QByteArray(c.separator) == "\u00A0")
            continue;
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString separator = QString::fromUtf8(c.separator);
        const QByteArray heading = QStringList {"#x", "Information", "nano"}.join(separator).toUtf8() + c.lineEnd;
        QByteArray data = heading, numbers = heading, zeros = heading, found;
        for (size_t r = 0; r < rows.size(); ++r) {
            QStringList cells = rows[r].cells;
            const QByteArray line = cells.join(separator).toUtf8() + c.lineEnd;
            data += line;
            if (rows[r].number) {
                numbers += line;
            } else {
                found += QByteArray::number(qsizetype(r) + 2) + ':' + cells.join(separator).toUtf8()
                    + (QByteArray(c.lineEnd) == "\r\n" ? "\r\n" : "\n");
                for (qsizetype k = 1; k < cells.size(); ++k) {
                    if (spellings.contains(cells[k]) || cells[k] == "NaN")
                        cells[k] = "0";
                }
            }
            zeros += cells.join(separator).toUtf8() + c.lineEnd;
        }
        EXPECT_EQ(RunOn(*find, "probe.txt", data, dir.path()), found);
        EXPECT_EQ(RunOn(*drop, "probe.txt", data, dir.path()), numbers);
        const QByteArray zeroed = RunOn(*zero, "probe.txt", data, dir.path());
        EXPECT_EQ(zeroed, zeros);
        // And the import reads every row of the mended file.
        const QString store = Imported(script, WriteFile(dir.path(), "zeroed.txt", zeroed));
        EXPECT_TRUE(store.startsWith("grid 0 GRID x: 0 1 2 ")) << store.toStdString();
        EXPECT_TRUE(store.contains(QStringLiteral(" %1\nV1").arg(x - 1))) << store.toStdString();
    }
}

// The advice for dates and times: the awk script turns a date and time, year first, into the
// seconds since the first line's, over the turn of a month, a leap day, the turn of a year and
// a century that is no leap year, with a fraction of a second, a T before the time or slashes
// in the date; the other columns, the heading and the CR LF line ends stay; and the import then
// reads those seconds as t.
TEST(Manual, DateAndTimeAdviceGivesTheSeconds)
{
    QStringList errors;
    const std::vector<ManualCommand> commands = ManualCommands(errors);
    const ManualCommand* seconds = CommandOn(commands, "awk", "stamps.csv");
    ASSERT_TRUE(seconds && !seconds->output.isEmpty()) << "no awk line for stamps.csv in the manual";
    QString script;
    for (const ManualExample& example : ManualExamples(errors)) {
        if (example.dataName == seconds->output)
            script = example.script;
    }
    ASSERT_FALSE(script.isEmpty()) << "no script for " << seconds->output.toStdString();

    const char* stamps[] = {"2023-12-31 23:59:59", "2024-01-01 00:00:00", "2024-01-31T23:59:59.25",
        "2024-02-01 00:00:00", "2024/02/28 23:59:59", "2024/02/29 00:00:00", "2024-03-01 00:00:00",
        "2024-12-31 12:00:00", "2100-02-28 00:00:00", "2100-03-01 00:00:00"};
    QByteArray data = "Time,Temperature,Pressure\r\n";
    QByteArray expected = "t,v1,v2\n";
    double first = 0;
    int k = 0;
    for (const char* stamp : stamps) {
        const QDateTime when = QDateTime::fromString(
            QString::fromLatin1(stamp).replace(u'/', u'-').replace(u' ', u'T'), Qt::ISODateWithMs);
        ASSERT_TRUE(when.isValid()) << stamp;
        const double at = QDateTime(when.date(), when.time(), Qt::UTC).toMSecsSinceEpoch() / 1000.0;
        if (k == 0)
            first = at;
        const QByteArray values = QByteArray::number(20 + k) + ".5," + QByteArray::number(1000 - k);
        data += QByteArray(stamp) + ',' + values + "\r\n";
        expected += QByteArray::number(at - first, 'g', 15) + ',' + values + '\n';
        ++k;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray written = RunOn(*seconds, "stamps.csv", data, dir.path());
    const QList<QByteArray> lines = written.split('\n');
    ASSERT_EQ(lines.size(), qsizetype(std::size(stamps)) + 2) << written.toStdString();
    EXPECT_EQ(lines[0], "Time,Temperature,Pressure\r");
    const QList<QByteArray> wanted = expected.split('\n');
    for (qsizetype i = 1; i <= qsizetype(std::size(stamps)); ++i) {
        SCOPED_TRACE(stamps[i - 1]);
        ASSERT_TRUE(lines[i].endsWith('\r'));
        const QList<QByteArray> got = lines[i].chopped(1).split(',');
        const QList<QByteArray> want = wanted[i].split(',');
        ASSERT_EQ(got.size(), 3);
        EXPECT_DOUBLE_EQ(got[0].toDouble(), want[0].toDouble()) << got[0].toStdString();
        EXPECT_EQ(got.mid(1), want.mid(1));
    }
    EXPECT_EQ(Imported(script, WriteFile(dir.path(), "seconds.csv", written)),
        Imported(script, WriteFile(dir.path(), "expected.csv", expected)));
}

// The awk script for nodes at the same place lists every node whose x and y equal an earlier
// node's as numbers, however they are written, with that node's line; nodes that are only close
// are not listed. The comma-separated table, read with the separator the manual gives, lists
// the same nodes (without it, "0,1,3" read as the number 0 was listed as a repeat of "0,0,1").
TEST(Manual, RepeatedNodeAdviceListsEveryRepeatedNode)
{
    QStringList errors;
    const std::vector<ManualCommand> commands = ManualCommands(errors);
    const ManualCommand* blanks = CommandOn(commands, "awk", "nodes-twice.txt");
    ASSERT_TRUE(blanks) << "no awk line for nodes-twice.txt in the manual";
    const ManualCommand* commas = CommandOn(commands, "awk", "nodes-twice.csv");
    ASSERT_TRUE(commas) << "no awk line for nodes-twice.csv in the manual";
    const QList<QByteArrayList> rows = {
        {"0", "0", "1"},
        {"1", "0", "2"},
        {"0.5", ".5", "3"},
        {"1.0", "0", "4"}, // 2
        {"+0.50", "0.5e0", "5"}, // 3
        {"0.50000001", "0.5", "6"},
        {"-0", "0.0", "7"}, // 1
        {"1e0", "0", "8"}, // 2
        {"0.1", "0.3", "9"},
        {"0.10", "0.30", "10"}, // 9
        {"0", "1", "11"},
    };
    const struct {
        const ManualCommand* command;
        const char* file;
        QByteArray separator;
    } cases[] = {
        {blanks, "nodes-twice.txt", " "},
        {blanks, "nodes-twice.txt", "\t"},
        {commas, "nodes-twice.csv", ","},
        {commas, "nodes-twice.csv", ", "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + std::string(" with \"") + c.separator.toStdString() + "\"");
        QByteArray nodes;
        for (const QByteArrayList& row : rows)
            nodes += row.join(c.separator) + '\n';
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        std::vector<std::pair<int, int>> listed;
        static const QRegularExpression line(QStringLiteral("^(\\d+): .*, as line (\\d+)$"));
        for (const QString& printed :
            QString::fromUtf8(RunOn(*c.command, c.file, nodes, dir.path())).split(u'\n', Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch m = line.match(printed);
            EXPECT_TRUE(m.hasMatch()) << printed.toStdString();
            listed.emplace_back(m.captured(1).toInt(), m.captured(2).toInt());
        }
        EXPECT_EQ(listed, (std::vector<std::pair<int, int>> {{4, 2}, {5, 3}, {7, 1}, {8, 2}, {10, 9}}));
    }
}

// The same advice on a result file of five steps, whose value lines follow the node table with
// numbers in the same columns and whose heading reads as the node (0, 0): read whole, the file
// has false repeats listed; given the node table's lines, only the table's repeats are.
TEST(Manual, RepeatedNodeAdviceReadsOnlyTheNodeTableOfAResultFile)
{
    QStringList errors;
    const std::vector<ManualCommand> commands = ManualCommands(errors);
    const ManualCommand* limited = nullptr;
    for (const ManualCommand& command : commands) {
        if (command.arguments[0] == u"awk" && command.files.count(QStringLiteral("twice.awk"))
            && command.arguments.contains(QStringLiteral("-v")))
            limited = &command;
    }
    ASSERT_TRUE(limited) << "no awk line for twice.awk with the node table's lines in the manual";

    QFile fixture(QStringLiteral(KORVA_TEST_DATA_DIR "/manual/result-steps.txt"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray bytes = fixture.readAll();
    const QStringList lines = QString::fromLatin1(bytes).split(u'\n');
    // "NODES n" heads the table of n nodes.
    int from = 0, to = 0;
    for (int i = 0; i < lines.size() && from == 0; ++i) {
        if (lines[i].startsWith(QStringLiteral("NODES "))) {
            from = i + 2;
            to = i + 1 + lines[i].mid(6).toInt();
        }
    }
    ASSERT_GT(to, from);
    // The repeats the plain reading of the table gives: x and y equal as numbers.
    std::vector<std::pair<int, int>> expected;
    std::map<std::pair<double, double>, int> first;
    for (int line = from; line <= to; ++line) {
        const QStringList fields = lines[line - 1].split(u' ', Qt::SkipEmptyParts);
        ASSERT_GE(fields.size(), 2) << line;
        const std::pair<double, double> key {fields[0].toDouble() + 0.0, fields[1].toDouble() + 0.0};
        const auto [at, fresh] = first.emplace(key, line);
        if (!fresh)
            expected.emplace_back(line, at->second);
    }
    ASSERT_FALSE(expected.empty()) << "the fixture has a repeated node in its table";

    const auto listed = [&](ManualCommand run) {
        QTemporaryDir dir;
        EXPECT_TRUE(dir.isValid());
        static const QRegularExpression repeat(QStringLiteral("^(\\d+): .*, as line (\\d+)$"));
        std::vector<std::pair<int, int>> found;
        const QByteArray name = run.arguments.last().toLatin1();
        for (const QString& printed : QString::fromUtf8(RunOn(run, name.constData(), bytes, dir.path()))
                 .split(u'\n', Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch m = repeat.match(printed);
            EXPECT_TRUE(m.hasMatch()) << printed.toStdString();
            found.emplace_back(m.captured(1).toInt(), m.captured(2).toInt());
        }
        return found;
    };
    ManualCommand run = *limited;
    for (QString& argument : run.arguments) {
        if (argument.startsWith(QStringLiteral("from=")))
            argument = QStringLiteral("from=%1").arg(from);
        else if (argument.startsWith(QStringLiteral("to=")))
            argument = QStringLiteral("to=%1").arg(to);
    }
    ManualCommand whole = *limited; // no lines given: the whole file
    whole.arguments.clear();
    for (qsizetype i = 0; i < limited->arguments.size(); ++i) {
        if (limited->arguments[i] == u"-v")
            ++i;
        else
            whole.arguments << limited->arguments[i];
    }
    EXPECT_EQ(listed(run), expected);
    const std::vector<std::pair<int, int>> falseRepeats = listed(whole);
    EXPECT_TRUE(std::any_of(falseRepeats.begin(), falseRepeats.end(), [&](const auto& r) { return r.first > to; }))
        << "the fixture's value lines look like repeated nodes when the whole file is read";
}

// A tagged text export ends its lines in CR LF, as the manual says, and its tr line takes out
// the CRs and nothing else.
TEST(Manual, TextExportAdviceTakesOutTheCRs)
{
    QStringList errors;
    const std::vector<ManualCommand> commands = ManualCommands(errors);
    const ManualCommand* lf = nullptr;
    for (const ManualCommand& command : commands) {
        if (command.arguments[0] == u"tr" && command.input.endsWith(QStringLiteral("_Frame-1.TXT")))
            lf = &command;
    }
    ASSERT_TRUE(lf && !lf->output.isEmpty()) << "no tr line for a text export in the manual";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    ASSERT_EQ(RunKorvaTool(QStringLiteral("korva-render"),
                  {QStringLiteral("--export"), QStringLiteral("text"),
                      QStringLiteral(KORVA_SOURCE_DIR "/examples/normal.Korva"), dir.path()},
                  error),
        0)
        << error.toStdString();
    QFile exported(dir.filePath("normal_Frame-1.TXT"));
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QByteArray bytes = exported.readAll();
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF<!-- Normal -->\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n'));
    EXPECT_EQ(bytes.count('\r'), bytes.count('\n'));
    EXPECT_TRUE(bytes.endsWith("\r\n"));

    QByteArray expected = bytes;
    expected.replace("\r", "");
    EXPECT_EQ(RunOn(*lf, lf->input.toLatin1().constData(), bytes, dir.path()), expected);
}

// The shell blocks run only the few filters the manual shows, as plain programs with their
// arguments: nothing a shell would interpret gets through.
TEST(Manual, ShellBlocksRefuseWhatTheyDoNotRun)
{
    const ManualBlock data {
        QStringLiteral("data"), QStringLiteral("in.txt"), QStringLiteral("1,5"), QStringLiteral("test.md"), 1, {}};
    struct Case {
        const char* line;
        bool accepted;
    };
    const Case cases[] = {
        {"tr ',;' '. ' < in.txt > out.txt", true},
        {"grep -n -F '1,5' in.txt", true},
        {"grep -v '^!' in.txt > out.txt", true},
        {"rm in.txt", false},
        {"tr ',' '.' < in.txt | grep 1", false},
        {"tr ',' '.' < in.txt > ../out.txt", false},
        {"tr ',' '.' < in.txt; rm in.txt", false},
        {"grep $HOME in.txt", false},
        {"grep `id` in.txt", false},
        {"grep 'open in.txt", false},
        {"tr ',' '.' < missing.txt", false},
        {"grep -n x", false},
        {"sed -E 's/([0-9])([+-])/\\1 \\2/g' in.txt > out.txt", true},
        {"sed 's/a/b/' in.txt | sh", false},
        {"sed -n '1p' in.txt > /tmp/out.txt", false},
        // awk has no sandbox: its program may neither run a command nor open a file.
        {"awk -F, -v OFS=, '{ $1 = $1 * 2 } 1' in.txt > out.txt", true},
        {"awk -f safe.awk in.txt", true},
        {"awk '{ system(\"rm in.txt\") }' in.txt", false},
        {"awk '{ print > \"/tmp/out\" }' in.txt", false},
        {"awk '{ print | \"sh\" }' in.txt", false},
        {"awk '{ getline line < \"/etc/passwd\" }' in.txt", false},
        {"awk -f unsafe.awk in.txt", false},
        {"awk -f missing.awk in.txt", false},
        {"awk -W exec in.txt", false},
    };
    const ManualBlock safe {QStringLiteral("data"), QStringLiteral("safe.awk"), QStringLiteral("{ print $1 }"),
        QStringLiteral("test.md"), 1, {}};
    const ManualBlock unsafe {QStringLiteral("data"), QStringLiteral("unsafe.awk"),
        QStringLiteral("{ print $1 }\n{ system(\"id\") }"), QStringLiteral("test.md"), 1, {}};
    for (const Case& c : cases) {
        ManualBlock block {QStringLiteral("shell"), {}, QString::fromLatin1(c.line), QStringLiteral("test.md"), 2, {}};
        ManualCommand command;
        QString error;
        EXPECT_EQ(ParseManualCommand(block, {data, safe, unsafe}, command, error), c.accepted)
            << c.line << ": " << error.toStdString();
    }
}

// The error codes shown to the user, as the entries of the manual name them.
QSet<int> EntriesCalled(const QString& heading)
{
    QSet<int> codes;
    const QRegularExpression entry(QStringLiteral("^#{2,4} ") + heading + QStringLiteral(" (-?\\d+)\\b"));
    for (const QString& line : ManualLines()) {
        const QRegularExpressionMatch m = entry.match(line);
        if (m.hasMatch())
            codes.insert(m.captured(1).toInt());
    }
    return codes;
}

TEST(Manual, EveryErrorCodeHasItsEntry)
{
    // Every code the compiler returns, and every code the importer returns as the user sees it
    // (its number + 1000); a loader that was never compiled is no user's matter.
    QSet<int> compile;
    for (const auto& entry : kAllCompileErrors)
        compile.insert(ErrorNumber(entry.error));
    QSet<int> import;
    for (const auto& entry : kAllImportErrors) {
        if (entry.error != ImportError::NotCompiled)
            import.insert(ShownNumber(entry.error));
    }
    const QSet<int> formatEntries = EntriesCalled(QStringLiteral("Format error"));
    const QSet<int> importEntries = EntriesCalled(QStringLiteral("Import error"));
    for (int code : compile)
        EXPECT_TRUE(formatEntries.contains(code)) << "no entry \"Format error " << code << "\"";
    for (int code : import)
        EXPECT_TRUE(importEntries.contains(code)) << "no entry \"Import error " << code << "\"";
    // And no entry for a code that cannot happen.
    for (int code : formatEntries)
        EXPECT_TRUE(compile.contains(code)) << "entry for format error " << code;
    for (int code : importEntries)
        EXPECT_TRUE(import.contains(code)) << "entry for import error " << code;
}

} // namespace
