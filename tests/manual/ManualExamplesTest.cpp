// Every script of the manual that reads a data file gives the store the manual shows; every
// error the compiler and the importer can give has its entry.
#include "manual/ManualSource.h"

#include "loader/FormatBlocks.h"
#include "loader/LoaderErrors.h"
#include "loader/RKorvaDataLoader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

// The manual's command of that program that reads the file, or none.
const ManualCommand* CommandOn(const std::vector<ManualCommand>& commands, const char* program, const char* file)
{
    for (const ManualCommand& command : commands) {
        if (command.arguments[0] == QLatin1String(program) && command.files.count(QString::fromLatin1(file)))
            return &command;
    }
    return nullptr;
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
    struct Case {
        const char* name;
        const char* separator;
        const char* lineEnd;
    };
    const Case cases[] = {
        {"blanks", "  ", "\n"},
        {"tabs", "\t", "\n"},
        {"commas", ",", "\n"},
        {"commas and blanks", ", ", "\n"},
        {"blanks, CR LF", "  ", "\r\n"},
        {"tabs, CR LF", "\t", "\r\n"},
        {"commas, CR LF", ",", "\r\n"},
        {"no-break spaces", "\u00A0", "\n"},
    };
    // The line numbers grep -n prints.
    auto lineNumbers = [](const QByteArray& printed) {
        QByteArrayList numbers;
        for (const QByteArray& line : printed.split('\n')) {
            if (!line.isEmpty())
                numbers.append(line.left(line.indexOf(':')));
        }
        return numbers.join('\n');
    };
    for (const Case& c : cases) {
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
    };
    for (const Case& c : cases) {
        ManualBlock block {QStringLiteral("shell"), {}, QString::fromLatin1(c.line), QStringLiteral("test.md"), 2, {}};
        ManualCommand command;
        QString error;
        EXPECT_EQ(ParseManualCommand(block, {data}, command, error), c.accepted)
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
