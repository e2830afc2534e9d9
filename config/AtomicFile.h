#pragma once
// Replacing a file so that it is always either the old file or the whole new one.
//
// The new content goes to an unnamed temporary file in the target's folder; commit()
// syncs it, gives it a name of its own (".vxsave.<pid>.<target name>") and renames that
// over the target. Nothing named exists before commit(), so a failure or a kill while
// writing leaves nothing behind; a kill in the instant between the naming and the
// rename leaves the named file, and the next save of the same target removes it once
// the process that made it is gone. On a file system without unnamed files the named
// file is written directly, with the same clean-up.
//
// The new file takes the mode of the file it replaces; a new file gets the usual mode
// (0666 less the umask). Not thread-safe; one object per save.

#include <QByteArrayView>
#include <QString>

namespace vx {

class AtomicFile {
public:
    explicit AtomicFile(QString path);
    ~AtomicFile();  // cancels an uncommitted save
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Removes leftovers of earlier saves of this target, then opens the temporary file.
    bool open();
    bool write(QByteArrayView bytes);
    // Puts the new file in place; false (the target untouched) on any failure.
    bool commit();
    // Drops the new content; the target stays as it was.
    void cancel();
    QString errorString() const { return m_error; }

    // Whether a save to `path` could create its new file there (the folder exists and
    // takes new files). Leaves nothing behind.
    static bool canCreateIn(const QString& path);

private:
    bool fail(const QString& what);
    void removeLeftovers();
    void closeAll();

    QString m_path;
    QString m_error;
    int m_dirFd = -1;
    int m_fd = -1;
    bool m_named = false;  // written straight to the named file (no unnamed files here)
    bool m_failed = false;
};

}  // namespace vx
