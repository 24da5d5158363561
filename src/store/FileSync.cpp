#include "FileSync.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QLockFile>

#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace store::fileSync {

#ifdef Q_OS_WIN
namespace {

// The system's own words for an error, in the language of this Windows (the ANSI texts of
// std::system_category would come out garbled on a Chinese one).
QString errorText(DWORD code)
{
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    const QString message = n ? QString::fromWCharArray(text, int(n)).trimmed() : u"error %1"_s.arg(code);
    LocalFree(text);
    return message;
}

} // namespace
#endif

bool flushToDisk(QFileDevice& file)
{
    // A closed file has no handle; Windows' C library would abort on -1.
    if (!file.isOpen() || file.handle() < 0) return false;
    if (!file.flush()) return false;
#ifdef Q_OS_WIN
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle);
#elif defined(Q_OS_DARWIN)
    // fsync on macOS leaves the data in the drive's cache.
    return ::fcntl(file.handle(), F_FULLFSYNC) == 0 || ::fsync(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

bool copyData(QFileDevice& in, QFileDevice& out)
{
#ifdef Q_OS_LINUX
    // copy_file_range moves the bytes without a trip through this process's memory.
    if (out.flush()) {
        for (;;) {
            const ssize_t n = ::copy_file_range(in.handle(), nullptr, out.handle(), nullptr, 1 << 30, 0);
            if (n == 0) return true;
            if (n < 0) {
                if (errno == EINTR) continue;
                // Across file systems or on old kernels: the plain way below, from the start.
                if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return false;
                if (!in.seek(0) || !out.seek(0) || !out.resize(0)) return false;
                break;
            }
        }
    }
#endif
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0) return false;
        if (n == 0) return true;
        if (out.write(buffer.constData(), n) != n) return false;
    }
}

bool sameContents(const QString& a, const QString& b, QString* reason)
{
    QFile x(a), y(b);
    for (QFile* f : { &x, &y }) {
        if (!f->open(QIODevice::ReadOnly)) {
            *reason = u"无法读取 %1: %2"_s.arg(QDir::toNativeSeparators(f->fileName()), f->errorString());
            return false;
        }
    }
    if (x.size() != y.size()) {
        *reason = u"长度 %1 字节，应为 %2 字节"_s.arg(y.size()).arg(x.size());
        return false;
    }
    QByteArray one(1 << 20, Qt::Uninitialized), two(1 << 20, Qt::Uninitialized);
    for (qint64 at = 0;;) {
        const qint64 n = x.read(one.data(), one.size());
        const qint64 m = n > 0 ? y.read(two.data(), n) : n;
        if (n < 0 || m != n) {
            *reason = u"读取时出错: %1"_s.arg(n < 0 ? x.errorString() : y.errorString());
            return false;
        }
        if (n == 0) return true;
        if (std::memcmp(one.constData(), two.constData(), size_t(n)) != 0) {
            qint64 i = 0;
            while (one[i] == two[i])
                ++i;
            *reason = u"第 %1 字节起与原文件不同"_s.arg(at + i + 1);
            return false;
        }
        at += n;
    }
}

void syncDirectory(const QString& dirPath)
{
#ifdef Q_OS_WIN
    // NTFS journals directory changes; MoveFileEx with write-through already waited for it.
    Q_UNUSED(dirPath);
#else
    const int fd = ::open(QFile::encodeName(dirPath).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
#endif
}

bool replaceFile(const QString& from, const QString& to, QString* error)
{
#ifdef Q_OS_WIN
    const QString nativeFrom = QDir::toNativeSeparators(from);
    const QString nativeTo = QDir::toNativeSeparators(to);
    const bool ok = MoveFileExW(reinterpret_cast<const wchar_t*>(nativeFrom.utf16()),
        reinterpret_cast<const wchar_t*>(nativeTo.utf16()),
        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok && error) *error = errorText(GetLastError());
    return ok;
#else
    const bool ok = ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    if (!ok && error) *error = QString::fromLocal8Bit(std::strerror(errno));
    return ok;
#endif
}

DirectoryLock::DirectoryLock(const QString& dirPath)
    : m_dir(QFileInfo(dirPath.isEmpty() ? QDir::currentPath() : dirPath).absoluteFilePath())
{
}

DirectoryLock::~DirectoryLock() = default;

QString DirectoryLock::lockFilePath() const
{
    return QDir(m_dir).filePath(QStringLiteral("velto.lck"));
}

bool DirectoryLock::tryLock(QString* error)
{
    if (isLocked()) return true;
    auto lock = std::make_unique<QLockFile>(lockFilePath());
    // Only a holder that no longer runs makes the lock stale, never its age: a merge or a
    // long keying session may hold it for hours. QLockFile asks the system whether the
    // process in the file still runs, on every platform.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        m_lock = std::move(lock);
        return true;
    }
    // Nobody can write a directory that does not take the lock file (a write-protected
    // medium): there is nothing to keep apart, and reading it stays possible.
    if (lock->error() == QLockFile::PermissionError && !QFileInfo(m_dir).isWritable()) return true;
    if (error) {
        const QString dir = QDir::toNativeSeparators(m_dir);
        qint64 pid = 0;
        QString host, application;
        switch (lock->error()) {
        case QLockFile::LockFailedError:
            if (lock->getLockInfo(&pid, &host, &application))
                *error = QStringLiteral("工作目录 %1 正由另一个程序使用（%2，进程号 %3，计算机 "
                                        "%4），本程序不能同时修改其中的数据")
                             .arg(dir, application, QString::number(pid), host);
            else
                *error
                    = QStringLiteral("工作目录 %1 正由另一个程序使用，本程序不能同时修改其中的数据").arg(dir);
            break;
        case QLockFile::PermissionError:
            *error = QStringLiteral("无法在工作目录 %1 中建立占用标记 velto.lck").arg(dir);
            break;
        default:
            *error = QStringLiteral("无法占用工作目录 %1").arg(dir);
            break;
        }
    }
    return false;
}

void DirectoryLock::unlock()
{
    m_lock.reset(); // the destructor unlocks
}

bool DirectoryLock::isLocked() const
{
    return m_lock && m_lock->isLocked();
}

} // namespace store::fileSync
