/*
 * Keeps the survey table files of each report kind on disk. It backs them up to and restores them
 * from bak/, delivers them to another directory, keeps undo snapshots, and builds the project
 * table from a dBase list. Kinds are addressed by their position in one static list built from
 * reportKinds(). Every replacement goes through a temporary file beside the target. putInPlace
 * proves that file whole, either by a full read or by comparing bytes with the source, settles the
 * target's journal, runs the optional beforeReplace hook, replaces the target and syncs the
 * directory. Snapshots are time-named folders under bak/undo/. Each is written under a "partial-"
 * name and only renamed once its note is on disk. Failures are thrown as store::StoreError.
 */
#include "Maintenance.h"

#include "kinds/ReportKinds.h"
#include "query/ExportResult.h"
#include "store/FileSync.h"
#include "store/Query.h"
#include "store/ScopeGuard.h"
#include "store/Table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

namespace exchange {

namespace {

// One report kind with the file names and save titles of its tables. A position indexes a list of
// these.
struct KindFiles
{
    const ReportKindInfo* kind;
    QList<MaintainedTable> tables;
};

// In the main window's order.
const QList<KindFiles>& kindFiles()
{
    // Built once, on first use, in the order of reportKinds(). Every position-based method indexes
    // this list.
    static const QList<KindFiles> kinds = [] {
        QList<KindFiles> list;
        for (const ReportKindInfo& k : reportKinds()) {
            KindFiles files { &k, {} };
            for (const KindTable& t : k.tables)
                files.tables.append({ t.file, t.saveTitle });
            list.append(files);
        }
        return list;
    }();
    return kinds;
}

const KindFiles& kindAt(int position)
{
    const QList<KindFiles>& kinds = kindFiles();
    // The message counts from one: position 0 reads as the first kind and position 5 as the sixth.
    if (position < 0 || position >= kinds.size())
        throw store::StoreError(u"没有第 %1 种报表"_s.arg(position + 1));
    return kinds[position];
}

// Beside the target, keeping its extension so that the store opens it as the same type.
QString tempPathFor(const QString& target)
{
    // For dir/x.db this gives dir/x, then the fixed marker, then ".db". A target without a suffix
    // gets no trailing dot.
    const QFileInfo info(target);
    const QString suffix = info.suffix();
    return info.path() + u'/' + info.completeBaseName() + u".velto-new"_s
        + (suffix.isEmpty() ? QString() : u'.' + suffix);
}

bool isNativeTable(const QString& path)
{
    // Both the ".db" extension and the detected native format are required. Files that fail either
    // test are never given journal handling.
    return QFileInfo(path).suffix().compare("db"_L1, Qt::CaseInsensitive) == 0
        && store::formatOf(path) == store::TableFormat::Native;
}

// A rollback journal left beside a table by a crash belongs to the file it sits next to:
// copying the table without it, or putting another file under it, would corrupt the
// table. Opening the table lets the engine roll the journal back; what remains of it then
// is no journal the engine would use.
void settleJournal(const QString& path)
{
    const QString journal = path + u"-journal"_s;
    // Nothing is done when there is no journal, when the file is not a native table, or when the
    // table is open in this program.
    if (!QFileInfo::exists(journal) || !isNativeTable(path) || store::isTableFileOpen(path)) return;
    {
        // The inner scope destroys the Table before the journal is checked again.
        store::Table table;
        table.setTableName(path);
        table.open();
        table.close();
    }
    // Anything the open and close leave behind is removed. If removal fails, the copy or delivery
    // stops here.
    if (QFileInfo::exists(journal) && !QFile::remove(journal))
        throw store::StoreError(u"无法删除表 %1 的日志文件"_s.arg(store::displayName(path)));
}

// Reads a written table whole: a copy that does not must not replace anything.
void proveWhole(const QString& temp, const QString& target)
{
    try {
        // On failure the temporary files are removed first, so no half-written copy is left to be
        // mistaken for a real table.
        store::Table::verifyWhole(temp);
    } catch (const store::StoreError& e) {
        store::removeTableFiles(temp);
        QString reason = e.message();
        // The reader names the file it read, which is the temporary one.
        reason.replace(QDir::toNativeSeparators(QFileInfo(temp).absoluteFilePath()),
            QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath()));
        throw store::StoreError(
            u"写出的 %1 不完整，原文件未被替换: %2"_s.arg(QDir::toNativeSeparators(target), reason));
    }
}

// A copy of a table read whole just before is proved by its bytes: the same as the source's,
// read back from the system, is as whole as the source, at a fraction of a second reading.
void proveCopy(const QString& temp, const QString& source, const QString& target)
{
    QString reason;
    // On a mismatch, sameContents fills `reason`, which is added to the message after the source
    // path.
    if (store::fileSync::sameContents(source, temp, &reason)) return;
    store::removeTableFiles(temp);
    throw store::StoreError(
        u"写出的 %1 不完整，原文件未被替换: 与 %2 不同，%3"_s.arg(QDir::toNativeSeparators(target),
            QDir::toNativeSeparators(QFileInfo(source).absoluteFilePath()), reason));
}

// The names of the files in `dir` that only a working directory holds: the shipped
// catalogues and the register beside the survey tables, and a program's hold.
const QStringList& workingDirectoryMarks()
{
    // Any one of these files found in a directory marks it as a working directory.
    static const QStringList marks
        = { u"check_db.DB"_s, u"sendname.db"_s, u"query_db.db"_s, u"rept_db.db"_s, u"velto.lck"_s };
    return marks;
}

QString withSlash(const QString& dir)
{
    // Example: "C:\data" becomes "C:/data/". An empty string stays empty, so m_dir is either empty
    // or ends in "/".
    QString d = dir;
    d.replace(u'\\', u'/');
    if (!d.isEmpty() && !d.endsWith(u'/')) d += u'/';
    return d;
}

} // namespace

Maintenance::Maintenance(const QString& programDir)
    : m_dir(withSlash(programDir.isEmpty() ? QDir::currentPath() : programDir))
{
}

int Maintenance::kindCount()
{
    return int(kindFiles().size());
}

QString Maintenance::kindText(int position)
{
    const ReportKindInfo& k = *kindAt(position).kind;
    // The maintenance text is used when set, and the menu item text otherwise.
    return k.maintenanceText.isEmpty() ? k.itemText : k.maintenanceText;
}

int Maintenance::kindCode(int position)
{
    return kindAt(position).kind->code;
}

// A linear search over the positions. It gives -1 for a code that no kind has.
int Maintenance::positionOfCode(int code)
{
    const QList<KindFiles>& kinds = kindFiles();
    for (qsizetype i = 0; i < kinds.size(); ++i)
        if (kinds[i].kind->code == code) return int(i);
    return -1;
}

const QList<MaintainedTable>& Maintenance::tablesOf(int position)
{
    return kindAt(position).tables;
}

const QStringList& Maintenance::furtherFilesOf(int position)
{
    return kindAt(position).kind->backupExtras;
}

const QStringList& Maintenance::deliveryTables()
{
    return deliveredTables();
}

// Code and name pairs, built once and kept in the order written.
const QList<Region>& Maintenance::regions()
{
    static const QList<Region> list = {
        { u"110"_s, u"北京"_s },
        { u"120"_s, u"天津"_s },
        { u"130"_s, u"河北"_s },
        { u"140"_s, u"山西"_s },
        { u"150"_s, u"内蒙古"_s },
        { u"210"_s, u"辽宁"_s },
        { u"211"_s, u"沈阳"_s },
        { u"212"_s, u"大连"_s },
        { u"220"_s, u"吉林"_s },
        { u"221"_s, u"长春"_s },
        { u"230"_s, u"黑龙江"_s },
        { u"231"_s, u"哈尔滨"_s },
        { u"310"_s, u"上海"_s },
        { u"320"_s, u"江苏"_s },
        { u"321"_s, u"南京"_s },
        { u"330"_s, u"浙江"_s },
        { u"331"_s, u"宁波"_s },
        { u"340"_s, u"安徽"_s },
        { u"350"_s, u"福建"_s },
        { u"351"_s, u"厦门"_s },
        { u"360"_s, u"江西"_s },
        { u"370"_s, u"山东"_s },
        { u"371"_s, u"青岛"_s },
        { u"410"_s, u"河南"_s },
        { u"420"_s, u"湖北"_s },
        { u"421"_s, u"武汉"_s },
        { u"430"_s, u"湖南"_s },
        { u"440"_s, u"广东"_s },
        { u"441"_s, u"广州"_s },
        { u"442"_s, u"深圳"_s },
        { u"450"_s, u"广西"_s },
        { u"460"_s, u"海南"_s },
        { u"500"_s, u"重庆"_s },
        { u"510"_s, u"四川"_s },
        { u"512"_s, u"成都"_s },
        { u"520"_s, u"贵州"_s },
        { u"530"_s, u"云南"_s },
        { u"540"_s, u"西藏"_s },
        { u"610"_s, u"陕西"_s },
        { u"611"_s, u"西安"_s },
        { u"620"_s, u"甘肃"_s },
        { u"630"_s, u"青海"_s },
        { u"640"_s, u"宁夏"_s },
        { u"650"_s, u"新疆"_s },
        { u"651"_s, u"新疆兵团"_s },
    };
    return list;
}

QString Maintenance::projectTable()
{
    return u"gjxm.db"_s;
}

QString Maintenance::projectList()
{
    return u"gjxmqd.dbf"_s;
}

QString Maintenance::backupDir() const
{
    // Backups go in "bak/" under the program directory.
    return m_dir + u"bak/"_s;
}

QString Maintenance::source(const QString& name) const
{
    // Names are taken relative to the program directory.
    return store::resolveFilePath(m_dir + name);
}

QStringList Maintenance::backup(const QList<int>& positions)
{
    // Backup and restore are one copy run in opposite directions. `what` only changes the wording
    // of messages.
    return copyKinds(positions, m_dir, backupDir(), u"备份"_s);
}

QStringList Maintenance::restore(const QList<int>& positions)
{
    return copyKinds(positions, backupDir(), m_dir, u"还原"_s);
}

QStringList Maintenance::copyKinds(
    const QList<int>& positions, const QString& from, const QString& to, const QString& what)
{
    // Positions are sorted so that the work follows the main window's order whatever order the
    // caller used.
    QList<int> ordered = positions;
    std::sort(ordered.begin(), ordered.end());
    const QString targetDir = store::resolveFilePath(to);
    // The target directory must already exist; it is never created here.
    if (!QFileInfo(targetDir).isDir())
        throw store::StoreError(u"目录 %1 不存在"_s.arg(QDir::toNativeSeparators(targetDir)));
    // Every table is read whole before the first file is replaced: a damaged one would
    // otherwise go over the only good copy.
    for (int position : ordered) {
        for (const MaintainedTable& t : kindAt(position).tables) {
            const QString path = store::resolveFilePath(from + t.name);
            // A table missing from the source is skipped here and skipped again by copyFile.
            if (!QFileInfo(path).isFile()) continue;
            // The journal is settled before the read, so that the read sees the table as the
            // engine would leave it.
            settleJournal(path);
            try {
                store::Table::verifyWhole(path);
            } catch (const store::StoreError& e) {
                // One unreadable table stops the whole run before any file is written.
                throw store::StoreError(u"%1，数据%2未做，没有文件被替换"_s.arg(e.message(), what));
            }
        }
    }
    QStringList written;
    for (int position : ordered) {
        const KindFiles& kind = kindAt(position);
        for (const MaintainedTable& t : kind.tables) {
            QString target;
            // Tables pass `true`, so each copy is proved by its bytes and journals are settled.
            if (copyFile(store::resolveFilePath(from + t.name), targetDir, true, what, &target))
                written << target;
        }
        for (const QString& f : kind.kind->backupExtras) {
            QString target;
            // Extra files are copied as plain files, with no proof and no journal handling.
            if (copyFile(store::resolveFilePath(from + f), targetDir, false, what, &target))
                written << target;
        }
    }
    return written;
}

bool Maintenance::copyFile(
    const QString& sourcePath, const QString& targetDir, bool isTable, const QString& what, QString* written)
{
    const QFileInfo sourceInfo(sourcePath);
    // A missing source writes nothing and returns false, so callers leave it out of their lists.
    if (!sourceInfo.isFile()) return false;
    const QString target = store::resolveFilePath(targetDir + u'/' + sourceInfo.fileName());
    // A table in use may have rows in flight; one being shown must not change under its window.
    store::requireTableFileClosed(sourcePath, what);
    store::requireTableFileClosed(target, what);
    // Settled again here because this method is also called from undoLastSnapshot without the
    // first pass.
    if (isTable) settleJournal(sourcePath);

    const QString temp = tempPathFor(target);
    store::removeTableFiles(temp); // left by an earlier copy that was cut off
    {
        QFile in(sourcePath);
        if (!in.open(QIODevice::ReadOnly))
            throw store::StoreError(
                u"无法读取 %1: %2"_s.arg(QDir::toNativeSeparators(sourcePath), in.errorString()));
        QFile out(temp);
        // The lambda never returns. It closes and deletes the temporary file, then throws.
        auto fail = [&](const QString& reason) {
            out.close();
            QFile::remove(temp);
            throw store::StoreError(u"无法写入 %1: %2"_s.arg(QDir::toNativeSeparators(target), reason));
        };
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) fail(out.errorString());
        // copyData reports failure only as false, so the reason is taken from errno.
        if (!store::fileSync::copyData(in, out)) fail(QString::fromLocal8Bit(std::strerror(errno)));
        // The data is forced to disk before the temporary file can replace the target.
        if (!store::fileSync::flushToDisk(out)) fail(out.errorString());
        out.close();
    }
    // The source path is passed as `copyOf`, so the copy is proved by comparing bytes instead of
    // reading it whole.
    putInPlace(temp, target, isTable, sourcePath);
    // `copied` is an optional hook, called only after the target has been replaced.
    if (copied) copied(sourcePath, target);
    if (written) *written = target;
    return true;
}

void Maintenance::putInPlace(const QString& temp, const QString& target, bool isTable, const QString& copyOf)
{
    if (isTable) {
        // Without a source to compare against, as in deliver, whose temporary file is an export
        // rather than a copy, the temporary file is read whole.
        if (copyOf.isEmpty())
            proveWhole(temp, target);
        else
            proveCopy(temp, copyOf, target);
        // Any journal beside the old target is settled before the new file takes its place.
        settleJournal(target);
    }
    // If the hook throws, the temporary files are removed and the same exception is passed on.
    if (beforeReplace) {
        try {
            beforeReplace(temp, target);
        } catch (...) {
            store::removeTableFiles(temp);
            throw;
        }
    }
    QString reason;
    if (!store::fileSync::replaceFile(temp, target, &reason)) {
        store::removeTableFiles(temp);
        throw store::StoreError(u"无法替换 %1: %2"_s.arg(QDir::toNativeSeparators(target), reason));
    }
    // Syncs the directory so that the replacement is itself written to disk.
    store::fileSync::syncDirectory(QFileInfo(target).absolutePath());
}

QList<MaintainedTable> Maintenance::transferTables(const QList<int>& positions)
{
    // The tables of the chosen kinds, joined in sorted position order.
    QList<int> ordered = positions;
    std::sort(ordered.begin(), ordered.end());
    QList<MaintainedTable> tables;
    for (int position : ordered)
        tables << kindAt(position).tables;
    return tables;
}

// Exports the named table from the program directory into `file`. The Table closes itself when the
// method ends.
void Maintenance::transfer(const QString& table, const QString& file)
{
    store::Table source;
    source.setTableName(this->source(table));
    source.open();
    ExportResult(source, nullptr, file);
}

QStringList Maintenance::workingDirectoryFiles(const QString& dir) const
{
    QStringList found;
    const QString d = store::resolveFilePath(dir);
    // This program's own directory is refused by the delivery itself.
    if (QFileInfo(d).canonicalFilePath() == QFileInfo(m_dir).canonicalFilePath()) return found;
    for (const QString& mark : workingDirectoryMarks()) {
        const QString path = store::resolveFilePath(d + u'/' + mark);
        if (QFileInfo(path).isFile()) found.append(QFileInfo(path).fileName());
    }
    return found;
}

QStringList Maintenance::deliver(const QString& destination, bool replaceWorkingDirectory)
{
    const QString dir = store::resolveFilePath(destination);
    const QFileInfo dirInfo(dir);
    if (!dirInfo.isDir())
        throw store::StoreError(u"上报目录 %1 不存在"_s.arg(QDir::toNativeSeparators(destination)));
    const QString shownDir = QDir::toNativeSeparators(dirInfo.absoluteFilePath());
    // Each target would be the same file as its source, so this case is refused outright.
    if (dirInfo.canonicalFilePath() == QFileInfo(m_dir).canonicalFilePath())
        throw store::StoreError(
            u"不能上报到工作目录 %1 本身: 每个表都会写在它自己的上面。请选择另一个目录。"_s.arg(shownDir));
    // Unless the caller has agreed, another working directory is refused. The exception carries
    // the marker files found, so the caller can ask and call again with `true`.
    if (!replaceWorkingDirectory) {
        const QStringList marks = workingDirectoryFiles(dir);
        if (!marks.isEmpty()) throw OtherWorkingDirectory(dir, marks);
    }
    QStringList pending;
    // Only tables that exist in the program directory are delivered.
    for (const QString& name : deliveryTables())
        if (QFileInfo(source(name)).isFile()) pending.append(name);
    QStringList written;
    for (const QString& name : std::as_const(pending)) {
        const QString from = source(name);
        const QString target = store::resolveFilePath(dir + u'/' + store::displayName(from));
        try {
            store::requireTableFileClosed(target, u"上报"_s);
            const QString temp = tempPathFor(target);
            store::removeTableFiles(temp);
            {
                // The source table is closed when this scope ends, before putInPlace runs.
                store::Table table;
                table.setTableName(from);
                table.open();
                try {
                    ExportResult(table, nullptr, temp);
                } catch (const store::StoreError& e) {
                    store::removeTableFiles(temp);
                    // The writer names the file it wrote, which is the temporary one.
                    QString reason = e.message();
                    reason.replace(QFileInfo(temp).fileName(), QFileInfo(target).fileName());
                    throw store::StoreError(reason);
                } catch (...) {
                    store::removeTableFiles(temp);
                    throw;
                }
            }
            // No `copyOf` is given, so the exported file is read whole before it replaces the
            // target.
            putInPlace(temp, target, true);
        } catch (const store::StoreError& e) {
            QStringList done, left;
            for (const QString& w : std::as_const(written))
                done.append(QDir::toNativeSeparators(w));
            // Tables are written in order and `written` grows by one per success, so its size is
            // the index of the failed table. Example: with 5 pending and 2 written, "not
            // delivered" lists the third to the fifth.
            for (qsizetype i = written.size(); i < pending.size(); ++i)
                left.append(QDir::toNativeSeparators(
                    store::resolveFilePath(dir + u'/' + store::displayName(source(pending[i])))));
            throw store::StoreError(u"上报未完成，写 %1 时出错: %2\n已上报: %3\n未上报: %4"_s.arg(
                QDir::toNativeSeparators(target), e.message(), done.isEmpty() ? u"无"_s : done.join(u"、"_s),
                left.join(u"、"_s)));
        }
        // Runs only for a table that was actually replaced, before it is counted as written.
        if (copied) copied(from, target);
        written << target;
    }
    return written;
}

// Keeps the directory given, so the caller can retry the same delivery.
OtherWorkingDirectory::OtherWorkingDirectory(const QString& dir, const QStringList& marks)
    : StoreError(u"目录 %1 是另一套调查数据的工作目录（其中有 %2），上报会替换其中的数据表"_s.arg(
        QDir::toNativeSeparators(QFileInfo(dir).absoluteFilePath()), marks.join(u"、"_s)))
    , m_dir(dir)
{
}

int Maintenance::keptSnapshots()
{
    // The number of snapshot folders kept after each new one.
    return 3;
}

QString Maintenance::snapshotDir() const
{
    return backupDir() + u"undo/"_s;
}

namespace {

const QString snapshotNote = u"snapshot.txt"_s;

std::optional<Maintenance::Snapshot> readSnapshot(const QString& folder)
{
    // The note holds the time on its first line, the operation on its second and one table file
    // name per line after that.
    QFile note(folder + u'/' + snapshotNote);
    if (!note.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
    const QStringList lines = QString::fromUtf8(note.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Blank lines are dropped, so a note with fewer than two lines of content gives no snapshot.
    if (lines.size() < 2) return std::nullopt;
    Maintenance::Snapshot s;
    s.folder = folder;
    s.when = QDateTime::fromString(lines[0], Qt::ISODateWithMs);
    s.what = lines[1];
    s.tables = lines.mid(2);
    return s;
}

// Snapshot folders, oldest first (their names are their times).
QStringList snapshotFolders(const QString& dir)
{
    // Timestamps sort by name as they sort in time. "partial-" names sort after them, because
    // digits come before letters.
    QStringList names = QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (QString& n : names)
        n = dir + n;
    return names;
}

} // namespace

Maintenance::Snapshot Maintenance::takeSnapshot(const QStringList& tables, const QString& what)
{
    const QString dir = snapshotDir();
    if (!QDir().mkpath(dir)) throw store::StoreError(u"无法建立目录 %1"_s.arg(QDir::toNativeSeparators(dir)));
    Snapshot s;
    s.when = QDateTime::currentDateTime();
    s.what = what;
    // Milliseconds make names distinct. A name that still exists gets "x" appended until it is
    // free.
    QString name = s.when.toString(u"yyyyMMdd-HHmmss-zzz"_s);
    while (QFileInfo::exists(dir + name))
        name += u'x';
    s.folder = dir + name;
    // Written under another name first: a folder without its note is no snapshot.
    const QString partial = dir + u"partial-"_s + name;
    // Clears any half-written folder of the same name first.
    QDir(partial).removeRecursively();
    if (!QDir().mkpath(partial))
        throw store::StoreError(u"无法建立目录 %1"_s.arg(QDir::toNativeSeparators(partial)));
    try {
        for (const QString& t : tables) {
            const QString from = source(t);
            // Tables that do not exist are neither copied nor listed in the note.
            if (!QFileInfo(from).isFile()) continue;
            store::Table::copyFile(from, partial + u'/' + QFileInfo(from).fileName());
            s.tables.append(QFileInfo(from).fileName());
        }
        QFile note(partial + u'/' + snapshotNote);
        if (!note.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            throw store::StoreError(
                u"无法写入 %1: %2"_s.arg(QDir::toNativeSeparators(note.fileName()), note.errorString()));
        note.write(
            (QStringList { s.when.toString(Qt::ISODateWithMs), what } + s.tables).join(u'\n').toUtf8());
        if (!store::fileSync::flushToDisk(note))
            throw store::StoreError(
                u"无法写入 %1: %2"_s.arg(QDir::toNativeSeparators(note.fileName()), note.errorString()));
        note.close();
        // The folder takes its final name only once its note is on disk.
        if (!QDir().rename(partial, s.folder))
            throw store::StoreError(u"无法建立目录 %1"_s.arg(QDir::toNativeSeparators(s.folder)));
        store::fileSync::syncDirectory(dir);
    } catch (...) {
        QDir(partial).removeRecursively();
        throw;
    }
    const QStringList folders = snapshotFolders(dir);
    // Example: with 5 folders, those at indexes 0 and 1 are removed and the newest 3 are kept.
    // Folders whose names start with "partial-" are never removed here.
    for (qsizetype i = 0; i + keptSnapshots() < folders.size(); ++i)
        if (!QFileInfo(folders[i]).fileName().startsWith(u"partial-"_s)) QDir(folders[i]).removeRecursively();
    return s;
}

std::optional<Maintenance::Snapshot> Maintenance::lastSnapshot() const
{
    QStringList folders = snapshotFolders(snapshotDir());
    while (!folders.isEmpty()) {
        // Newest first. A folder whose note is missing or too short is skipped.
        if (auto s = readSnapshot(folders.takeLast())) return s;
    }
    return std::nullopt;
}

Maintenance::Snapshot Maintenance::undoLastSnapshot()
{
    const std::optional<Snapshot> last = lastSnapshot();
    if (!last) throw store::StoreError(u"没有可以撤销的数据追加或数据入库"_s);
    const QString what = u"撤销"_s;
    // Every table must be closed in the program and read whole before any of them is copied back.
    for (const QString& t : last->tables) {
        const QString path = last->folder + u'/' + t;
        store::requireTableFileClosed(source(t), what);
        try {
            store::Table::verifyWhole(path);
        } catch (const store::StoreError& e) {
            throw store::StoreError(u"%1，没有撤销任何数据"_s.arg(e.message()));
        }
    }
    for (const QString& t : last->tables)
        copyFile(last->folder + u'/' + t, m_dir, true, what, nullptr);
    // The snapshot is removed once it has been restored, so the next undo goes to the one before
    // it.
    dropSnapshot(*last);
    return *last;
}

void Maintenance::dropSnapshot(const Snapshot& snapshot)
{
    QDir(snapshot.folder).removeRecursively();
}

Maintenance::ProjectListResult Maintenance::buildProjectList(const QString& region, bool emptyFirst)
{
    // The list is read before anything is emptied: without it the projects would be lost.
    store::Table list;
    list.setTableName(source(projectList()));
    // The list is opened as a dBase table.
    list.setTableType(store::TableType::Dbase);
    list.open();
    const int listRegion = list.fieldByName(u"pxh"_s).index();
    const int listNumber = list.fieldByName(u"jb00"_s).index();

    store::Table projects;
    projects.setTableName(source(projectTable()));
    // The table is emptied only after the list has opened.
    if (emptyFirst) projects.emptyTable();
    // The "gjxm" index is the one used by findKey below.
    projects.setIndexName(u"gjxm"_s);
    projects.open();

    struct Column
    {
        int from;
        int to;
        bool numeric;
    };
    QList<Column> columns;
    const QList<store::FieldDef>& listFields = list.fieldDefs();
    for (qsizetype i = 0; i < listFields.size(); ++i) {
        const int to = projects.fieldIndex(listFields[i].name);
        if (to < 0) continue;
        // Only fields named in both tables are copied. A column counts as numeric when either side
        // is numeric.
        columns.append({ int(i), to,
            store::isNumeric(listFields[i].type) || store::isNumeric(projects.fieldDefs()[to].type) });
    }
    const int counter = projects.fieldByName(u"gj_one"_s).index();
    const int regionField = projects.fieldByName(u"pxh"_s).index();
    const int id = projects.fieldByName(u"id"_s).index();

    ProjectListResult result;
    // Rows stored in groups; the group open when an error ends the work is committed too,
    // so the projects stored before the error stay.
    projects.beginWriteGroup();
    store::ScopeGuard endGroup([&projects] { projects.endWriteGroup(); });
    for (list.first(); !list.eof(); list.next()) {
        const QString code = list.value(listRegion).toString().trimmed();
        // The list's code is trimmed but `region` is not, so `region` must already be trimmed to
        // match.
        if (code != region) continue;
        const QString number = list.value(listNumber).toString();
        // A project number already present is updated in place; otherwise a new row is appended.
        // Each case has its own count.
        if (projects.findKey({ number })) {
            projects.edit();
            ++result.updated;
        } else {
            projects.append();
            ++result.added;
        }
        for (const Column& c : columns) {
            QVariant v = list.value(c.from);
            // Example: a null or all-blank value in a numeric column is stored as 0.
            if (c.numeric
                && (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())))
                v = 0;
            projects.setValue(c.to, v);
        }
        projects.setValue(counter, 1);
        projects.setValue(regionField, code);
        // The id is the region code followed by the number: code "r1" with number "12" gives
        // "r112".
        projects.setValue(id, code + number);
        projects.post();
    }
    // A last commit that fails is this run's error, not a success.
    endGroup.dismiss();
    projects.endWriteGroup();
    return result;
}

} // namespace exchange
