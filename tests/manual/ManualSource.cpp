/*
 * Reads the manual's Markdown chapters from the source tree and turns their fenced blocks into
 * things the tests can check and run. ManualChapters and ManualBlocks give the chapters and their
 * blocks in file-name order. WalkManual goes through the blocks once: it parses shell and console
 * blocks against the data blocks seen so far and pairs each one with the output, file or store
 * blocks that follow it. RunManualCommand and RunKorvaTool run what was parsed, and
 * ConsoleOutputMatches compares the printed lines with the manual's. StoreText prints a loader's
 * store as the text a store block holds.
 */
#include "manual/ManualSource.h"

#include "loader/RKorvaDataLoader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <functional>

namespace korva {

// Only *.md files are taken, as full paths sorted by file name, so a prefix such as "01-" sets the
// chapter order. A missing folder gives an empty list.
QStringList ManualChapters()
{
    const QDir dir(QStringLiteral(KORVA_SOURCE_DIR "/doc/manual"));
    QStringList chapters;
    for (const QString& name : dir.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name))
        chapters.append(dir.filePath(name));
    return chapters;
}

namespace {

// Text mode turns "\r\n" into "\n" while reading. A file that ends in a newline therefore gives a
// last empty line, and a file that cannot be opened gives no lines.
QStringList ReadLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n');
}

} // namespace

// All chapters' lines run together in chapter order, with nothing to mark where one chapter ends.
QStringList ManualLines()
{
    QStringList lines;
    for (const QString& chapter : ManualChapters())
        lines += ReadLines(chapter);
    return lines;
}

// Runs a tool from the tools folder and returns its exit code. It returns -1 both on a timeout and
// on a crash, and the errors text is the only way to tell the two apart. printed may be null when
// standard output is not wanted.
int RunKorvaTool(const QString& tool, const QStringList& arguments, QString& errors, QString* printed)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Turns off LeakSanitizer's leak report, which in sanitizer builds would otherwise change the
    // tool's exit code and fill its standard error.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KORVA_TOOLS_DIR "/") + tool, arguments);
    // Slow under the sanitizers on a busy machine.
    if (!process.waitForFinished(400000)) {
        process.kill();
        // Waits for the killed process to end, so that the QProcess is not destroyed while it
        // still runs.
        process.waitForFinished();
        errors = tool + QStringLiteral(" did not end in time");
        return -1;
    }
    errors = QString::fromLocal8Bit(process.readAllStandardError());
    if (printed)
        *printed = QString::fromLocal8Bit(process.readAllStandardOutput());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The PDF path comes first and the chapter files follow. The tests expect 0 for a built PDF and 1
// for a picture that cannot be read.
int RunManualTool(const QString& pdf, const QStringList& chapters, QString& errors, QString* printed)
{
    return RunKorvaTool(QStringLiteral("korva-manual"), QStringList {pdf} + chapters, errors, printed);
}

std::vector<ManualBlock> ManualBlocks()
{
    // As an example, "```data table.csv crlf" gives the kind "data", the name "table.csv" and the
    // extra "crlf". A bare "```" also matches, with all three captures empty.
    static const QRegularExpression open(QStringLiteral("^```(\\w[\\w-]*)?(?:\\s+(\\S+))?(?:\\s+(.*?))?\\s*$"));
    std::vector<ManualBlock> blocks;
    for (const QString& chapter : ManualChapters()) {
        const QStringList lines = ReadLines(chapter);
        for (int i = 0; i < lines.size(); ++i) {
            const QRegularExpressionMatch m = open.match(lines[i]);
            if (!m.hasMatch())
                continue;
            ManualBlock block;
            block.kind = m.captured(1);
            block.name = m.captured(2);
            block.chapter = QFileInfo(chapter).fileName();
            // The line number is 1-based and is that of the opening fence.
            block.line = i + 1;
            block.extra = m.captured(3);
            QStringList body;
            // The body stops at the next line that starts with ```, or at the end of the chapter
            // if the block is never closed. The outer ++i then steps past that fence, so a closing
            // fence is never read as a new opening.
            for (++i; i < lines.size() && !lines[i].startsWith(QStringLiteral("```")); ++i)
                body.append(lines[i]);
            block.text = body.join(u'\n');
            blocks.push_back(block);
        }
    }
    return blocks;
}

// Every line gets the ending, the last one included. With "crlf", the text "a\nb" becomes
// "a\r\nb\r\n", and an empty text becomes a single ending.
QByteArray ManualFileBytes(const ManualBlock& data)
{
    const QByteArray end = data.extra == u"crlf" ? QByteArray("\r\n") : QByteArray("\n");
    QByteArray bytes;
    for (const QString& line : data.text.split(u'\n'))
        bytes += line.toUtf8() + end;
    return bytes;
}

namespace {

// The programs a shell block may run: text filters that read and write files only. sed runs
// in its sandbox, where a script can neither run a command nor open a file of its own; awk has
// none, so its program may not hold what would do either (see AwkProgramError).
const QStringList kCommandPrograms
    = {QStringLiteral("tr"), QStringLiteral("grep"), QStringLiteral("sed"), QStringLiteral("awk")};

// Why an awk command line may not run, or an empty text. Its options are -F, -v and -f with a
// data block of the manual; its program, on the line or in that block, runs no command, reads
// no file but its input and writes nothing but its output: no system(), getline, "|" or ">".
QString AwkProgramError(const QStringList& words, const std::map<QString, QByteArray>& files)
{
    // words[0] is "awk" and is skipped. -F, -v and -f each take the next word, and "-F," written
    // as one word is also allowed. Only the first word that is not an option becomes the program,
    // so later words such as file names are ignored. The program from -f is read from a block that
    // ParseManualCommand has already put into files.
    QString program;
    bool haveProgram = false;
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString& word = words[i];
        if (word == u"-F" || word == u"-v" || word == u"-f") {
            if (++i >= words.size())
                return word + QStringLiteral(" without its value");
            if (word == u"-f") {
                const auto file = files.find(words[i]);
                if (file == files.end())
                    return QStringLiteral("-f without a data block");
                program = QString::fromUtf8(file->second);
                haveProgram = true;
            }
        } else if (word.startsWith(u"-F") && word.size() > 2) {
            continue;
        } else if (word.startsWith(u'-')) {
            return QStringLiteral("an awk option other than -F, -v and -f");
        } else if (!haveProgram) {
            program = word;
            haveProgram = true;
        }
    }
    if (!haveProgram)
        return QStringLiteral("awk without a program");
    // This matches anywhere in the program text, so a comparison such as "$1 > 2" is refused as
    // well.
    static const QRegularExpression unsafe(QStringLiteral("system|getline|[|>]"));
    const QRegularExpressionMatch m = unsafe.match(program);
    return m.hasMatch() ? QStringLiteral("an awk program with ") + m.captured(0) : QString();
}

bool IsPlainFileName(const QString& name)
{
    // The name must start with a letter or a digit and may hold only letters, digits, ".", "_" and
    // "-". "out.txt" passes, while "../x", "-o" and "a/b" do not.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]*$"));
    return plain.match(name).hasMatch();
}

// Splits a command line into words as a shell would for the simple lines the manual shows:
// blanks separate words, single quotation marks keep their text as it stands, "<" and ">"
// stand alone. Anything a shell would treat specially outside quotation marks is refused.
bool SplitCommand(const QString& line, QStringList& words, QString& error)
{
    words.clear();
    QString word;
    bool inWord = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u' ' || c == u'\t') {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else if (c == u'\'') {
            const qsizetype close = line.indexOf(u'\'', i + 1);
            if (close < 0) {
                error = QStringLiteral("an unclosed quotation mark");
                return false;
            }
            word += line.mid(i + 1, close - i - 1);
            inWord = true;
            // The loop's ++i then steps past the closing quotation mark.
            i = close;
        } else if (c == u'<' || c == u'>') {
            if (inWord) {
                error = QStringLiteral("a redirection inside a word");
                return false;
            }
            words.append(QString(c));
        } else if (c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'.' || c == u',' || c == u'/'
            || c == u'=') {
            word += c;
            inWord = true;
        } else {
            error = QStringLiteral("the character ") + c + QStringLiteral(" outside quotation marks");
            return false;
        }
    }
    if (inWord)
        words.append(word);
    return true;
}

} // namespace

bool ParseManualCommand(
    const ManualBlock& block, const std::vector<ManualBlock>& data, ManualCommand& command, QString& error)
{
    // Empty lines are dropped before the count, so blank lines around the command are allowed.
    QStringList lines = block.text.split(u'\n');
    lines.removeAll(QString());
    if (lines.size() != 1) {
        error = QStringLiteral("a shell block holds one command line");
        return false;
    }
    QStringList words;
    if (!SplitCommand(lines[0], words, error))
        return false;
    for (qsizetype i = 0; i < words.size();) {
        if (words[i] == u"<" || words[i] == u">") {
            if (i + 1 >= words.size() || !IsPlainFileName(words[i + 1])) {
                error = words[i] + QStringLiteral(" without a plain file name");
                return false;
            }
            (words[i] == u"<" ? command.input : command.output) = words[i + 1];
            // i stays where it is, so the word that moves into place i is checked next.
            words.remove(i, 2);
        } else {
            ++i;
        }
    }
    if (words.isEmpty() || !kCommandPrograms.contains(words[0])) {
        error = QStringLiteral("a program other than ") + kCommandPrograms.join(QStringLiteral(", "));
        return false;
    }
    command.arguments = words;
    // Gives the chapter and the fence line, such as "02-tables.md:41", which is used in error
    // messages.
    command.where = QStringLiteral("%1:%2").arg(block.chapter).arg(block.line);
    auto take = [&](const QString& name) {
        // Searches from the back, so a later data block with the same name hides an earlier one.
        // WalkManual passes only the data blocks that come before this block.
        auto it = std::find_if(data.rbegin(), data.rend(), [&](const ManualBlock& d) { return d.name == name; });
        if (it == data.rend())
            return false;
        command.files[name] = ManualFileBytes(*it);
        return true;
    };
    if (!command.input.isEmpty() && !take(command.input)) {
        error = QStringLiteral("no data block named ") + command.input;
        return false;
    }
    // The result is ignored here, because words that name no data block are patterns, options or
    // the awk program.
    for (qsizetype i = 1; i < words.size(); ++i)
        take(words[i]);
    if (command.files.empty()) {
        error = QStringLiteral("the command reads no data block");
        return false;
    }
    // This check comes after the files are taken, so that the block named by -f is already in
    // command.files.
    if (words[0] == u"awk") {
        error = AwkProgramError(words, command.files);
        return error.isEmpty();
    }
    return true;
}

namespace {

// The tools a console block may run, built beside one another.
const QStringList kConsoleTools
    = {QStringLiteral("korva-dump"), QStringLiteral("korva-render"), QStringLiteral("korva-mesh")};

// A console block as the tool's command line, its files and what it prints.
bool ParseManualConsole(
    const ManualBlock& block, const std::vector<ManualBlock>& data, ManualConsole& console, QString& error)
{
    QStringList lines = block.text.split(u'\n');
    // The first line is "$ " followed by the command line, and every later line is the expected
    // output.
    if (lines.isEmpty() || !lines[0].startsWith(QStringLiteral("$ "))) {
        error = QStringLiteral("a console block begins with \"$ \" and the command");
        return false;
    }
    QStringList words;
    if (!SplitCommand(lines.takeFirst().mid(2), words, error))
        return false;
    if (words.isEmpty() || !kConsoleTools.contains(words[0]) || words.contains(QStringLiteral("<"))
        || words.contains(QStringLiteral(">"))) {
        error = QStringLiteral("a console block runs one of ") + kConsoleTools.join(QStringLiteral(", "))
            + QStringLiteral(", without redirections");
        return false;
    }
    console.arguments = words;
    console.expected = lines.join(u'\n');
    console.where = QStringLiteral("%1:%2").arg(block.chapter).arg(block.line);
    // Only arguments that name an earlier data block get a file. Other arguments, such as the
    // names of files the tool writes, are passed through as they stand.
    for (qsizetype i = 1; i < words.size(); ++i) {
        auto it = std::find_if(data.rbegin(), data.rend(), [&](const ManualBlock& d) { return d.name == words[i]; });
        if (it != data.rend())
            console.files[words[i]] = ManualFileBytes(*it);
    }
    return true;
}

// The blocks in order, with what each shell block makes of the data blocks before it.
struct ManualWalk {
    std::vector<ManualExample> examples;
    std::vector<ManualCommand> commands;
    std::vector<ManualConsole> consoles;
    // Each entry starts with "chapter:line: ".
    QStringList errors;
};

ManualWalk WalkManual()
{
    ManualWalk walk;
    // Data blocks, and shell commands that write a file, in the order they appear.
    struct Source {
        QString name;
        // This points into blocks, which is never changed during the walk, so the pointer stays
        // valid until the function returns.
        const ManualBlock* data = nullptr;
        std::optional<ManualCommand> command;
    };
    std::vector<Source> sources;
    // Holds the data blocks seen so far, so a shell or console block can use only data blocks that
    // come before it.
    std::vector<ManualBlock> data;
    const std::vector<ManualBlock> blocks = ManualBlocks();
    for (size_t i = 0; i < blocks.size(); ++i) {
        const ManualBlock& b = blocks[i];
        const QString where = QStringLiteral("%1:%2").arg(b.chapter).arg(b.line);
        const bool outputFollows = i + 1 < blocks.size() && blocks[i + 1].kind == u"output";
        if (b.kind == u"data") {
            if (!b.extra.isEmpty() && b.extra != u"crlf")
                walk.errors.append(where + QStringLiteral(": a data block's name is followed by crlf or nothing"));
            data.push_back(b);
            sources.push_back(Source {b.name, &b, std::nullopt});
        } else if (b.kind == u"shell") {
            ManualCommand command;
            QString error;
            if (!ParseManualCommand(b, data, command, error)) {
                walk.errors.append(where + QStringLiteral(": ") + error);
                continue;
            }
            // This is an error when both sides agree. A command with no output file needs an
            // output block after it, and a command that writes a file must not have one. The
            // command is still kept after this error.
            if (command.output.isEmpty() == !outputFollows) {
                walk.errors.append(where
                    + (outputFollows ? QStringLiteral(": an output block after a command that writes a file")
                                     : QStringLiteral(": the command has no output block after it")));
            }
            if (outputFollows)
                command.expected = blocks[i + 1].text;
            // The written file becomes a source under its own name. The command is kept so that a
            // later script can run it to make that file.
            if (!command.output.isEmpty())
                sources.push_back(Source {command.output, nullptr, command});
            walk.commands.push_back(command);
        } else if (b.kind == u"output" && (i == 0 || blocks[i - 1].kind != u"shell")) {
            walk.errors.append(where + QStringLiteral(": an output block without its command"));
        } else if (b.kind == u"console") {
            ManualConsole console;
            QString error;
            if (!ParseManualConsole(b, data, console, error)) {
                walk.errors.append(where + QStringLiteral(": ") + error);
                continue;
            }
            // The run of file blocks after a console block gives the files the tool is expected to
            // write, by name.
            for (size_t k = i + 1; k < blocks.size() && blocks[k].kind == u"file"; ++k)
                console.writes[blocks[k].name] = blocks[k].text;
            walk.consoles.push_back(console);
        } else if (b.kind == u"file" && (i == 0 || (blocks[i - 1].kind != u"console" && blocks[i - 1].kind != u"file"))) {
            walk.errors.append(where + QStringLiteral(": a file block without its console block"));
        } else if (b.kind == u"script") {
            ManualExample example;
            example.script = b.text;
            // The fence's third word is kept as the script's builtin.
            example.builtin = b.extra;
            example.where = where;
            example.dataName = b.name;
            if (!b.name.isEmpty()) {
                // Searches from the back, so the latest data block or writing command of that name
                // is used.
                auto it
                    = std::find_if(sources.rbegin(), sources.rend(), [&](const Source& s) { return s.name == b.name; });
                if (it == sources.rend())
                    walk.errors.append(where + QStringLiteral(": no data block named ") + b.name);
                else if (it->data)
                    example.data = ManualFileBytes(*it->data);
                else
                    example.command = it->command;
            }
            // The store block must come right after the script.
            if (i + 1 < blocks.size() && blocks[i + 1].kind == u"store")
                example.store = blocks[i + 1].text;
            else
                walk.errors.append(where + QStringLiteral(": the script has no store block after it"));
            walk.examples.push_back(example);
        } else if (b.kind == u"store" && (i == 0 || blocks[i - 1].kind != u"script")) {
            walk.errors.append(where + QStringLiteral(": a store block without its script"));
        }
    }
    return walk;
}

} // namespace

// Each of the three accessors walks the whole manual again and adds that walk's errors. A caller
// that uses two of them into one list therefore gets every error twice.
std::vector<ManualExample> ManualExamples(QStringList& errors)
{
    ManualWalk walk = WalkManual();
    errors += walk.errors;
    return std::move(walk.examples);
}

std::vector<ManualCommand> ManualCommands(QStringList& errors)
{
    ManualWalk walk = WalkManual();
    errors += walk.errors;
    return std::move(walk.commands);
}

std::vector<ManualConsole> ManualConsoles(QStringList& errors)
{
    ManualWalk walk = WalkManual();
    errors += walk.errors;
    return std::move(walk.consoles);
}

bool ConsoleOutputMatches(const QStringList& expected, const QStringList& printed)
{
    // Position in expected and printed; "..." may take any number of lines.
    std::function<bool(qsizetype, qsizetype)> match = [&](qsizetype e, qsizetype p) {
        if (e == expected.size())
            return p == printed.size();
        if (expected[e] == u"...") {
            for (qsizetype q = p; q <= printed.size(); ++q) {
                if (match(e + 1, q))
                    return true;
            }
            return false;
        }
        if (p == printed.size())
            return false;
        const QString& want = expected[e];
        // A line that ends in " ..." matches any printed line that starts with the text before it.
        // "Grid 3 ..." keeps "Grid 3", which matches "Grid 3 of 7" and also "Grid 30".
        const bool same = want.endsWith(QStringLiteral(" ..."))
            ? printed[p].startsWith(want.left(want.size() - 4))
            : printed[p] == want;
        return same && match(e + 1, p + 1);
    };
    return match(0, 0);
}

// Writes every block the command uses into the folder, then runs the program found on PATH there.
// It returns the program's standard output or, when the command writes a file, that file's text.
// An empty result can also be a real, empty output, so the caller tells failure by error, which is
// set only when something fails.
QString RunManualCommand(const ManualCommand& command, const QString& folder, QString& error)
{
    const QDir dir(folder);
    for (const auto& [name, bytes] : command.files) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0) {
            error = QStringLiteral("cannot write ") + file.fileName();
            return {};
        }
    }
    // arguments[0] is never empty here, because ParseManualCommand accepts only one of the listed
    // programs.
    const QString program = QStandardPaths::findExecutable(command.arguments[0]);
    if (program.isEmpty()) {
        error = QStringLiteral("no program ") + command.arguments[0];
        return {};
    }
    QStringList arguments = command.arguments.mid(1);
    if (command.arguments[0] == u"sed")
        arguments.prepend(QStringLiteral("--sandbox"));
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setStandardInputFile(command.input.isEmpty() ? QProcess::nullDevice() : dir.filePath(command.input));
    if (!command.output.isEmpty())
        process.setStandardOutputFile(dir.filePath(command.output));
    process.start(program, arguments);
    // A run that takes longer than 20 seconds, crashes or exits with a code other than 0 counts as
    // a failure.
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error = command.arguments.join(u' ') + QStringLiteral(" failed: ")
            + QString::fromLocal8Bit(process.readAllStandardError());
        return {};
    }
    if (command.output.isEmpty())
        return QString::fromUtf8(process.readAllStandardOutput());
    QFile written(dir.filePath(command.output));
    if (!written.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("no file ") + command.output;
        return {};
    }
    return QString::fromUtf8(written.readAll());
}

namespace {

// Uses 12 significant digits, so 0.1 + 0.2 prints as 0.3 and very large or very small values
// switch to exponent form.
QString Number(double v) { return QString::number(v, 'g', 12); }

// Bit 1 is t, bit 2 is x, bit 4 is y and bit 16 is element. Mask 6 gives "x,y", mask 0 gives "-",
// and bit 8 is never printed.
QString Parameters(int mask)
{
    QStringList names;
    if (mask & 1)
        names.append(QStringLiteral("t"));
    if (mask & 2)
        names.append(QStringLiteral("x"));
    if (mask & 4)
        names.append(QStringLiteral("y"));
    if (mask & 16)
        names.append(QStringLiteral("element"));
    return names.isEmpty() ? QStringLiteral("-") : names.join(u',');
}

QString Named(const char* word, int number)
{
    // Only a positive number is appended: "GRID" with 3 gives "GRID3", and with 0 gives "GRID".
    return QString::fromLatin1(word) + (number > 0 ? QString::number(number) : QString());
}

QString Under(const SGridIndex& parent)
{
    // A negative grid means no parent and gives nothing; otherwise it gives, for example, " under
    // 2.5".
    return parent.grid < 0 ? QString() : QStringLiteral(" under %1.%2").arg(parent.grid).arg(parent.point);
}

} // namespace

QString StoreText(const RKorvaDataLoader& loader, int result)
{
    // Any result other than 0 prints only the loader's error message, in place of the store.
    if (result != 0) {
        QString message;
        loader.GetLoaderErrorMsg(message);
        return message;
    }
    QStringList lines;
    for (int g = 0; g < loader.Grids().Length(); ++g) {
        const StoreGrid& grid = loader.Grids()[g];
        // Grids whose mask is exactly 16 get no grid line.
        if (grid.mask == 16)
            continue;
        QStringList points;
        for (int p = 0; p < grid.points.Length(); ++p) {
            QStringList coordinates;
            for (int k = 0; k < 3; ++k) {
                // Bits 0 to 2 pick the t, x and y coordinates. A single coordinate prints bare and
                // several print in parentheses, so a mask of 2 gives "grid 1 GRID2 x: 0 0.5 1".
                if (grid.mask & (1 << k))
                    coordinates.append(Number(grid.points.Coordinate(k, p)));
            }
            points.append(coordinates.size() == 1 ? coordinates[0] : u'(' + coordinates.join(u' ') + u')');
        }
        // The four strings are filled in by one multi-argument arg, so a "%" inside them is not
        // replaced again.
        lines.append(QStringLiteral("grid %1 %2 %3%4: %5")
                         .arg(g)
                         .arg(Named("GRID", grid.number), Parameters(grid.mask), Under(grid.parent),
                             points.isEmpty() ? QStringLiteral("none") : points.join(u' ')));
    }
    for (int e = 0; e < loader.ElementTable().Length(); ++e) {
        const SElementTable& table = loader.ElementTable()[e];
        QStringList polygons;
        for (const SPolygon& polygon : table.polygons) {
            QStringList vertices;
            // At most four vertices of each polygon are printed, whatever vertexCount says.
            for (int v = 0; v < polygon.vertexCount && v < 4; ++v)
                vertices.append(QString::number(polygon.vertices[v]));
            polygons.append(u'(' + vertices.join(u' ') + u')');
        }
        // An element table's parent is that of its element grid. With no element grid, the parent
        // is {-1, -1}, which Under prints as nothing.
        const SGridIndex parent = table.elementGrid >= 0 ? loader.Grids()[table.elementGrid].parent : SGridIndex {-1, -1};
        lines.append(QStringLiteral("elements %1 %2%3 over grid %4: %5")
                         .arg(e)
                         .arg(Named("ELEMENT", table.number), Under(parent))
                         .arg(table.vertexGrid)
                         .arg(polygons.isEmpty() ? QStringLiteral("none") : polygons.join(u' ')));
    }
    for (const SNTable& n : loader.NTable())
        lines.append(QStringLiteral("N%1 = %2").arg(n.number).arg(n.value));
    for (int s = 0; s < loader.ScalarTable().Length(); ++s) {
        QStringList values;
        // Each scalar scans every stored value and keeps those that belong to it, in stored order.
        // This gives lines such as "V3 (t,x): 1 2 3".
        for (int64_t i = 0; i < loader.StoredValueCount(); ++i) {
            const SDataValue v = loader.ValueRecord(i);
            if (v.scalar == s)
                values.append(Number(v.value));
        }
        const SScalarTable& d = loader.ScalarTable()[s];
        lines.append(QStringLiteral("V%1 (%2): %3").arg(d.number).arg(Parameters(d.parameters), values.join(u' ')));
    }
    return lines.join(u'\n');
}

} // namespace korva
