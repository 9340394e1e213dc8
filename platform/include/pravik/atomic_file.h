// Writing a whole file so that it is either complete or not there at all.
//
// The bytes go to a new temporary file beside the target (same folder, so
// the same file system), every write is checked, the data is synced to the
// disk, and only then is the temporary file renamed to the target's name. A
// failed write, sync or close (a full disk, a file-size limit, an I/O error)
// removes the temporary file and leaves whatever was at the target before
// untouched: a cut-off file is never put in place and never reported as
// written. A target that is a symbolic link is written through the link (the
// file it names is replaced or made), as an editor would.
#pragma once

#include <QByteArray>
#include <QString>

namespace pravik {

enum class ExistingFile {
    Replace,  // an earlier file of the name is replaced in one step
    Keep,     // an earlier file of the name is kept, and the write fails
};

// Writes bytes as the file at path. False, with the system's reason in
// *error (when error is given), when the file could not be written whole.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                         ExistingFile existing = ExistingFile::Replace);

}  // namespace pravik
