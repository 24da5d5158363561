#pragma once

#include <QString>

#include <memory>

class QFileDevice;
class QLockFile;

// The platform calls that make written files durable, in one place for every writer.
namespace store::fileSync {

// Flushes Qt's buffer and the system's cache of an open file to the disk. False on failure
// (the file's errorString() or errno tells why).
bool flushToDisk(QFileDevice& file);

// Copies the rest of `in` to `out` (both open), inside the kernel where the system can.
// False on failure (the files' errorString() or errno tells why).
bool copyData(QFileDevice& in, QFileDevice& out);

// Whether the files at `a` and `b` hold the same bytes, read back from the system. False
// with the reason (a file that cannot be read, another length, the first differing byte).
bool sameContents(const QString& a, const QString& b, QString* reason);

// Makes a file created, renamed or removed in `dirPath` durable (best effort: where the
// system keeps directory changes in its journal, nothing is needed).
void syncDirectory(const QString& dirPath);

// Moves `from` over `to` in one step: afterwards `to` is either the old file or the new
// one, never missing, also after a crash. Both must be in the same directory. On failure
// returns false and fills `error`.
bool replaceFile(const QString& from, const QString& to, QString* error = nullptr);

// Holds a working directory for one program: while one copy of the program (or one writing
// command) holds it, no other can. The hold ends with the object or with the process: a
// lock left by a process that no longer runs is taken over by the next one that asks.
class DirectoryLock
{
public:
    explicit DirectoryLock(const QString& dirPath);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    // True when this object holds the directory (also when it already did, and for a
    // directory nobody may write, which needs no hold; isLocked() then says false). False when
    // another process holds it; `error` then says which one, in a sentence naming the
    // directory.
    bool tryLock(QString* error = nullptr);
    void unlock();
    bool isLocked() const;
    QString lockFilePath() const;

private:
    QString m_dir;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace store::fileSync
