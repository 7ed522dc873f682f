#pragma once
// The format library: the built-in format scripts followed by the user's own, which are kept in
// "FormatScript.TXT" in the user folder as "\BEGIN" / "\END" blocks (UTF-8 with a byte-order
// mark, CR LF line ends). The data loader dialog holds one library per showing.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace korva {

struct SFormatText {
    QString description;
    QStringList lines;
    int isUser = 0; // 1 for a user format, 0 for a built-in one
    int deleted = 0; // 1 while the maintenance dialog has it marked for deletion
};

// The library file in a user folder (given with its trailing separator; empty: the bare name).
QString FormatLibraryPath(const QString& userFolder);

// The header line of a block: "\BEGIN " and the description as comma-separated text.
QString FormatBlockHeader(const QString& description);

// True when a line of the script would close its block when read back ("\END" in any case).
bool HasBlockEndLine(const QStringList& lines);

// The whole library file's text for the user formats of a list, in order; empty when there is
// none.
QString FormatLibraryText(const std::vector<SFormatText>& list);

enum class FormatLibrarySaved { Written, Removed, Failed };

class FormatLibrary {
public:
    int FormatIndex = -1;
    bool FormatModified = false;
    std::vector<SFormatText> FormatList;
    QString FormatDescription;
    int BuiltinFormatCount = 0;
    // The user folder whose library file "OK" in "Save format script" and "Maintenance user
    // format" writes at once, so that a format saved survives whatever happens before the data
    // loader closes; none: only the close writes it.
    std::optional<QString> LibraryFolder;

    // Builds the list from the built-in formats and the library file at path (missing: none).
    void GetFormatText(const QString& path);
    // Writes the user formats to the library file in userFolder, creating the folder when
    // needed, or removes the file when none is left. A failed write leaves the old file as it
    // was and says why in why (when given).
    FormatLibrarySaved SaveFormatText(const QString& userFolder, QString* why = nullptr) const;

    int UserFormatCount() const { return static_cast<int>(FormatList.size()) - BuiltinFormatCount; }
};

} // namespace korva
