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
// A replaced file keeps what makes it the operator's file: its mode, owner, group and
// extended attributes (ACLs included). Where the new file cannot carry them (a save by
// someone who may not give files away), where replacing would split a hard-linked file
// into two, or where the folder takes no new file but the file itself is writable, the
// file is written in place instead: the new content is kept in memory until commit(),
// then written over the old, the rest cut off and the file synced. That way cannot
// survive a kill half-way, but it loses nothing the operator asked to keep.
//
// A new file gets the usual mode (0666 less the umask). Not thread-safe; one object per save.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <sys/types.h>

namespace vx {

class AtomicFile {
public:
    explicit AtomicFile(QString path);
    ~AtomicFile();  // cancels an uncommitted save
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Removes leftovers of earlier saves of this target, then opens the temporary file
    // (or prepares the write in place).
    bool open();
    bool write(QByteArrayView bytes);
    // Puts the new file in place; false (the target untouched, unless written in place)
    // on any failure.
    bool commit();
    // Drops the new content; the target stays as it was.
    void cancel();
    // Why the save failed, in words (what could not be done and the system's reason).
    QString errorString() const { return m_error; }
    // The save writes the existing file in place rather than replacing it.
    bool inPlace() const { return m_inPlace; }

    // Whether a save to `path` could write there: its folder takes a new file, or the
    // file exists and may be written in place. Leaves nothing behind. On false,
    // `reason` (when given) says why.
    static bool canSave(const QString& path, QString* reason = nullptr);

private:
    bool fail(const QString& what);
    bool failWith(const QString& what, int error);
    void removeLeftovers();
    void closeAll();
    bool openInPlace();
    bool commitInPlace();
    bool takeIdentity(uid_t owner, gid_t group);
    bool dropNewFileAndOpenInPlace();

    QString m_path;
    QString m_error;
    int m_dirFd = -1;
    int m_fd = -1;
    bool m_named = false;    // written straight to the named file (no unnamed files here)
    bool m_failed = false;
    bool m_inPlace = false;  // the new content waits in m_pending for commit()
    QByteArray m_pending;
};

}  // namespace vx
