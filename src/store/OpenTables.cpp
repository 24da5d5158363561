/*
 * Keeps a process-wide count of how often each table file is open, so that operations such as
 * dropping a table or changing its indexes can refuse a file still in use. Each add must be
 * matched by one remove.
 */
#include "detail/OpenTables.h"

#include "StoreError.h"
#include "TablePath.h"

#include <QFileInfo>
#include <QHash>

using namespace Qt::StringLiterals;

namespace store::openTables {

namespace {

QHash<QString, int>& registry()
{
    static QHash<QString, int> files;
    return files;
}

QString key(const QString& path)
{
    const QFileInfo info(path);
    // An existing file is keyed by its canonical path and a missing one by its absolute path. Keys
    // are lowercased, so paths differing only in case count as one file.
    return (info.exists() ? info.canonicalFilePath() : info.absoluteFilePath()).toLower();
}

} // namespace

void add(const QString& path)
{
    ++registry()[key(path)];
}

void remove(const QString& path)
{
    auto& r = registry();
    const QString k = key(path);
    auto it = r.find(k);
    if (it == r.end()) return;
    // A remove for an unknown path is ignored. At zero the entry is erased, so isOpen turns false.
    if (--it.value() <= 0) r.erase(it);
}

bool isOpen(const QString& path)
{
    return registry().contains(key(path));
}

void requireClosed(const QString& path, const QString& what)
{
    if (isOpen(path)) throw StoreError(u"表 %1 正在使用中，不能%2"_s.arg(displayName(path), what));
}

} // namespace store::openTables

namespace store {

bool isTableFileOpen(const QString& path)
{
    return openTables::isOpen(path);
}

void requireTableFileClosed(const QString& path, const QString& what)
{
    openTables::requireClosed(path, what);
}

} // namespace store
