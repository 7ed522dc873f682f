#pragma once
// The manual's Markdown chapters as the tests read them: the fenced blocks that pair a data
// file with the script that reads it and the store it gives, the commands it shows with what
// they print, and the error entries.
//
// Convention in doc/manual/*.md:
//   ```data NAME [crlf]  the lines of a data file called NAME; with crlf the file's lines end in
//                        CR LF, as files written on Windows do
//   ```shell             one command line that prepares or searches data files (tr, grep, sed
//                        or awk, whose script files are data blocks too):
//                        PROGRAM ARGUMENT... [< INPUT] [> OUTPUT]
//   ```output            what the shell command before it prints (when it has no "> OUTPUT")
//   ```script NAME [FORMAT]
//                        a format script that reads the data file NAME: a data block's, or the
//                        OUTPUT of a shell command before it; with FORMAT, the description of a
//                        built-in format, the block is that built-in's script and the import
//                        runs through the built-in itself
//   ```store             what the store then holds (or the error message), as StoreText prints it
//   ```console           "$ " and a command of the program's tools (korva-dump, korva-render,
//                        korva-mesh) on its first line, then what it prints on its standard
//                        output: a line "..." stands for any number of lines, a line ending in
//                        " ..." for any line that begins with the text before it
//   ```file NAME         the file NAME as the console command before it writes it
// A store block belongs to the script block before it.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace korva {

class RKorvaDataLoader;

struct ManualBlock {
    QString kind; // data, script, store, or another fence's word
    QString name;
    QString text;
    QString chapter;
    int line = 0; // of the opening fence, from 1
    QString extra; // the rest of the fence's line after the name
};

// The bytes of a data block's file: its lines with their line ends, the last one included.
QByteArray ManualFileBytes(const ManualBlock& data);

// A shell block: a command of the few programs the manual shows, run without a shell.
struct ManualCommand {
    QStringList arguments; // the program first
    QString input; // the file after "<", or empty
    QString output; // the file after ">", or empty
    std::map<QString, QByteArray> files; // the data blocks the command reads, by name
    QString expected; // the output block after it, when it writes to its standard output
    QString where;
};

struct ManualExample {
    QByteArray data;
    QString dataName;
    // Set when a shell command makes the data file: the command's output is the data.
    std::optional<ManualCommand> command;
    QString script;
    QString builtin; // the built-in format the script is, or empty
    QString store;
    QString where; // chapter:line of the script
};

// A console block: a tool of the program run on the manual's files.
struct ManualConsole {
    QStringList arguments; // the tool first
    std::map<QString, QByteArray> files; // the data blocks its arguments name, by name
    QString expected; // what it prints, with the "..." of the block
    std::map<QString, QString> writes; // the file blocks after it: the files it writes
    QString where;
};

// Every *.md file of doc/manual, in name order.
QStringList ManualChapters();
std::vector<ManualBlock> ManualBlocks();
// Script blocks with their data and store blocks; a problem with the pairing is added to errors.
std::vector<ManualExample> ManualExamples(QStringList& errors);
// Every shell block; a command the manual may not show, or one without its files, is added to
// errors.
std::vector<ManualCommand> ManualCommands(QStringList& errors);
// Every console block with the files it reads and writes.
std::vector<ManualConsole> ManualConsoles(QStringList& errors);
// A shell block as a command; the data blocks it names are the latest of data with their names.
bool ParseManualCommand(
    const ManualBlock& block, const std::vector<ManualBlock>& data, ManualCommand& command, QString& error);
// Writes the command's files into folder and runs it there; its standard output, or an empty
// string and the problem in error. With "> OUTPUT" the output is written to that file too.
QString RunManualCommand(const ManualCommand& command, const QString& folder, QString& error);
// Whether printed matches the expected text of a console block, "..." lines included.
bool ConsoleOutputMatches(const QStringList& expected, const QStringList& printed);
// Every line of every chapter.
QStringList ManualLines();
// Runs one of the tools built with the program (korva-render, korva-manual ...); its exit status
// (-1 when it did not end in time), what it printed on its standard error in errors and on its
// standard output in printed.
int RunKorvaTool(const QString& tool, const QStringList& arguments, QString& errors, QString* printed = nullptr);
// korva-manual writing the PDF from the chapters.
int RunManualTool(const QString& pdf, const QStringList& chapters, QString& errors, QString* printed = nullptr);

// The store of a finished import (or the error message of a failed one) in the manual's form.
QString StoreText(const RKorvaDataLoader& loader, int result);

} // namespace korva
