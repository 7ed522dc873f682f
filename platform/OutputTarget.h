#pragma once
// Where an output file may be written. A name handed in by the user can be an existing FIFO
// (whose open waits for a reader for ever), a device node or a symlink planted by someone
// else; this decides, without opening anything that could block, what a writer may do there.
#include <QString>

namespace korva {

struct OutputTarget {
    enum Kind {
        NewFile, // nothing there yet: a new file is made at path
        RegularFile, // an existing regular file, replaced at path (a symlink's target)
        CharDevice, // a character device named directly (/dev/null): written in place
        Refused, // anything else: FIFO, socket, folder, block device, a foreign symlink
    };
    Kind kind = Refused;
    QString path;
};

// A symlink is followed only to an existing regular file owned by the user running the program,
// so that an export run as another user never writes into a file a symlink was planted for.
OutputTarget ExamineOutputTarget(const QString& path);

// Opens a character device that ExamineOutputTarget accepted for writing without blocking,
// checks with fstat that it still is one and returns a blocking descriptor; -1 when it cannot.
int OpenCharDeviceForWriting(const QString& path);

} // namespace korva
