#pragma once
// The manual's Markdown chapters as the tests read them: the fenced blocks that pair a data
// file with the script that reads it and the store it gives, and the error entries.
//
// Convention in doc/manual/*.md:
//   ```data NAME       the lines of a data file called NAME
//   ```shell           one command line that prepares or searches data files:
//                      PROGRAM ARGUMENT... [< INPUT] [> OUTPUT]
//   ```output          what the shell command before it prints (when it has no "> OUTPUT")
//   ```script NAME     a format script that reads the data file NAME: a data block's, or the
//                      OUTPUT of a shell command before it
//   ```store           what the store then holds (or the error message), as StoreText prints it
// A store block belongs to the script block before it.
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
};

// A shell block: a command of the few programs the manual shows, run without a shell.
struct ManualCommand {
    QStringList arguments; // the program first
    QString input; // the file after "<", or empty
    QString output; // the file after ">", or empty
    std::map<QString, QString> files; // the data blocks the command reads, by name
    QString expected; // the output block after it, when it writes to its standard output
    QString where;
};

struct ManualExample {
    QString data;
    QString dataName;
    // Set when a shell command makes the data file: the command's output is the data.
    std::optional<ManualCommand> command;
    QString script;
    QString store;
    QString where; // chapter:line of the script
};

// Every *.md file of doc/manual, in name order.
QStringList ManualChapters();
std::vector<ManualBlock> ManualBlocks();
// Script blocks with their data and store blocks; a problem with the pairing is added to errors.
std::vector<ManualExample> ManualExamples(QStringList& errors);
// Every shell block; a command the manual may not show, or one without its files, is added to
// errors.
std::vector<ManualCommand> ManualCommands(QStringList& errors);
// A shell block as a command; the data blocks it names are the latest of data with their names.
bool ParseManualCommand(
    const ManualBlock& block, const std::vector<ManualBlock>& data, ManualCommand& command, QString& error);
// Writes the command's files into folder and runs it there; its standard output, or an empty
// string and the problem in error. With "> OUTPUT" the output is written to that file too.
QString RunManualCommand(const ManualCommand& command, const QString& folder, QString& error);
// Every line of every chapter.
QStringList ManualLines();

// The store of a finished import (or the error message of a failed one) in the manual's form.
QString StoreText(const RKorvaDataLoader& loader, int result);

} // namespace korva
