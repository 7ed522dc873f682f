#pragma once
// The manual's Markdown chapters as the tests read them: the fenced blocks that pair a data
// file with the script that reads it and the store it gives, and the error entries.
//
// Convention in doc/manual/*.md:
//   ```data NAME       the lines of a data file called NAME
//   ```script NAME     a format script that reads the data file NAME
//   ```store           what the store then holds (or the error message), as StoreText prints it
// A store block belongs to the script block before it.
#include <QString>
#include <QStringList>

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

struct ManualExample {
    QString data;
    QString dataName;
    QString script;
    QString store;
    QString where; // chapter:line of the script
};

// Every *.md file of doc/manual, in name order.
QStringList ManualChapters();
std::vector<ManualBlock> ManualBlocks();
// Script blocks with their data and store blocks; a problem with the pairing is added to errors.
std::vector<ManualExample> ManualExamples(QStringList& errors);
// Every line of every chapter.
QStringList ManualLines();

// The store of a finished import (or the error message of a failed one) in the manual's form.
QString StoreText(const RKorvaDataLoader& loader, int result);

} // namespace korva
