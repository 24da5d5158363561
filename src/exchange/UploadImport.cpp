#include "UploadImport.h"

#include "kinds/ReportKinds.h"

#include "store/DirectSelect.h"
#include "store/FieldDef.h"
#include "store/FileSync.h"
#include "store/ForeignTable.h"
#include "store/Query.h"
#include "store/ReplaceValues.h"
#include "store/SqlTranslator.h"
#include "store/Table.h"
#include "store/TablePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace exchange {

namespace {

using store::StoreError;

const QString keyField = u"qa01"_s;

// SQLite's NOCASE, which the tables' indexes use: ASCII letters only.
QString foldCase(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z') c = QChar(c.unicode() + ('a' - 'A'));
    return out;
}

// The report-number field of a table file, or nullopt when the file is not there.
std::optional<store::FieldDef> keyFieldOf(const QString& table)
{
    if (!QFileInfo::exists(store::resolveTablePath(table))) return std::nullopt;
    const store::TableSchema schema = store::Table::schemaOf(table);
    const int i = schema.fieldIndex(keyField);
    if (i < 0)
        throw StoreError(
            u"%1 中没有字段 %2"_s.arg(store::displayName(store::resolveTablePath(table)), keyField));
    return schema.fields.at(i);
}

// A copy in tmp that the next staging makes anew: a crash may take it, so it is not
// flushed to disk (a flush per file would cost more than the copy).
bool copyScratch(const QString& from, const QString& to)
{
    QFile in(from), out(to);
    return in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && store::fileSync::copyData(in, out) && out.flush();
}

} // namespace

const QStringList& UploadImport::deliveredFiles()
{
    static const QStringList files = reportKindOf(1)->tableFiles();
    return files;
}

const QStringList& UploadImport::scratchTables()
{
    static const QStringList tables = [] {
        QStringList staged;
        for (const QString& t : deliveredFiles())
            staged << u"tmp\\"_s + t;
        return staged;
    }();
    return tables;
}

QString UploadImport::listTable()
{
    return u"bhcl.DB"_s;
}

UploadImport::StageResult UploadImport::stage(
    const QString& deliveryDir, const std::function<bool()>& chooseCodePage)
{
    const QString tmp = store::resolveFilePath(u"tmp"_s);
    if (!QFileInfo(tmp).isDir()) throw StoreError(u"找不到目录 tmp，无法复制上报数据"_s);
    for (qsizetype i = 0; i < deliveredFiles().size(); ++i) {
        const QString& name = deliveredFiles()[i];
        const QString source = store::resolveFilePath(QDir(deliveryDir).filePath(name));
        QFile in(source);
        if (!QFileInfo(source).isFile()) return { false, name, u"文件不存在"_s };
        if (!in.open(QIODevice::ReadOnly)) return { false, name, in.errorString() };
        in.close();
        const QString target = store::resolveTablePath(scratchTables()[i]);
        store::requireTableFileClosed(target, u"替换"_s);
        if (!store::removeTableFiles(target))
            throw StoreError(u"无法替换上次留下的 %1"_s.arg(scratchTables()[i]));
        try {
            const store::TableFormat format = store::formatOf(source);
            // Older software delivered Paradox tables; the renumbering and the merge
            // write to the copy, so it is made a native table. So is a file read in a code
            // page the user chose: a byte copy would be read in its own again.
            bool convert = format == store::TableFormat::Paradox;
            if (format != store::TableFormat::Native && chooseCodePage) {
                store::ForeignTable::takeCodePageDoubts();
                store::Table::verifyWhole(source);
                if (chooseCodePage()) convert = true;
            }
            if (store::ForeignTable::codePageFor(source) != 0) convert = true;
            if (convert) {
                store::Table::copyToNative(source, target);
            } else {
                if (!copyScratch(source, target))
                    throw StoreError(u"无法复制到 %1"_s.arg(scratchTables()[i]));
                // A delivery from a write-protected medium would give a copy nobody may renumber.
                QFile::setPermissions(
                    target, QFile::permissions(target) | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
                store::Table check; // a byte copy of anything but a table stops here
                check.setTableName(target);
                check.open();
            }
        } catch (const StoreError& e) {
            store::removeTableFiles(target);
            return { false, name, e.message() };
        }
    }
    return { true, {}, {} };
}

int UploadImport::refillList(store::Dataset& rows)
{
    store::Table list;
    list.setTableName(listTable());
    list.emptyTable();
    return list.batchAppend(rows);
}

int UploadImport::fillListFromStage()
{
    store::Query q;
    q.setSql(u"select qa01 原报表编号,qa01 修改后编号,qa03 法人代码,qa04 企业名称 from tmp\\kfq_1"_s);
    q.open();
    return refillList(q);
}

QList<ListRow> UploadImport::readList(store::Dataset& list)
{
    list.checkBrowseMode();
    QList<ListRow> rows;
    const int count = list.recordCount();
    rows.reserve(count);
    const int n = std::min(4, list.fieldCount());
    for (int r = 0; r < count; ++r) {
        const QVariantList v = list.rowAt(r);
        QString parts[4];
        for (int i = 0; i < n; ++i)
            parts[i] = v.value(i).toString();
        rows.append({ parts[0], parts[1], parts[2], parts[3] });
    }
    return rows;
}

int UploadImport::renumber(const QList<ListRow>& rows, const std::function<void(int)>& progress)
{
    // The plan: original number → new number, the list row of each, in list order.
    QHash<QString, QString> newOf;
    QHash<QString, int> rowOf;
    QStringList originals;
    for (int r = 0; r < rows.size(); ++r) {
        const ListRow& row = rows[r];
        if (row.renumbered != row.original) {
            const auto it = newOf.constFind(row.original);
            if (it == newOf.constEnd()) {
                newOf.insert(row.original, row.renumbered);
                rowOf.insert(row.original, r);
                originals.append(row.original);
            } else if (it.value() != row.renumbered) {
                throw RenumberRefused(r,
                    u"报表编号为“%1”的企业在清单中有两个不同的修改后编号：“%2”和“%3”"_s.arg(
                        row.original, it.value(), row.renumbered));
            }
        }
        if (progress) progress(r + 1);
    }
    if (originals.isEmpty()) return 0;

    // Every table the number goes into limits its length.
    int limit = std::numeric_limits<int>::max();
    QStringList names;
    for (const QString& t : scratchTables()) {
        const auto def = keyFieldOf(t);
        if (!def) throw StoreError(u"找不到表文件 %1"_s.arg(t));
        names.append(def->name);
        if (def->type == store::FieldType::Text) limit = std::min(limit, def->size);
    }
    for (const QString& t : deliveredFiles())
        if (const auto def = keyFieldOf(t); def && def->type == store::FieldType::Text)
            limit = std::min(limit, def->size);

    // The delivered enterprises' numbers after the renumbering must stay apart, as the
    // enterprise table's index compares them.
    QHash<QString, int> finalCount;
    {
        store::DirectSelect numbers;
        if (!numbers.prepare(u"select "_s + names[0] + u" from \""_s + scratchTables()[0] + u'"'))
            throw StoreError(u"%1 不是本系统的数据表"_s.arg(scratchTables()[0]));
        while (numbers.step()) {
            const QString number = numbers.column(0).toString();
            ++finalCount[foldCase(newOf.value(number, number))];
        }
    }
    for (const QString& original : std::as_const(originals)) {
        const QString& number = newOf[original];
        const int r = rowOf[original];
        if (number.isEmpty())
            throw RenumberRefused(
                r, u"报表编号为“%1”的企业的修改后编号为空，请填入新的报表编号"_s.arg(original));
        if (store::gbkLength(number) > limit)
            throw RenumberRefused(r,
                u"修改后编号“%1”太长：报表编号最多 %2 个字节（一个汉字占两个字节）"_s.arg(number).arg(limit));
        if (finalCount.value(foldCase(number)) > 1)
            throw RenumberRefused(r, u"修改后编号“%1”与上报数据中另一企业的报表编号相同"_s.arg(number));
    }

    // All three tables change in one transaction: a failure leaves them as they were.
    QList<store::TableField> targets;
    for (int i = 0; i < scratchTables().size(); ++i)
        targets.append({ scratchTables()[i], names[i] });
    return store::replaceValues(targets, newOf, true).value(0);
}

QList<ListRow> UploadImport::numberFrom(const QList<ListRow>& rows, const QString& start)
{
    const QString typed = start.trimmed();
    bool ok = !typed.isEmpty();
    for (QChar c : typed)
        ok = ok && c >= u'0' && c <= u'9';
    qulonglong next = ok ? typed.toULongLong(&ok) : 0;
    if (!ok) throw StoreError(u"起始编号“%1”不是数字"_s.arg(start));
    const int width = int(typed.size());
    QSet<QString> taken;
    for (const QString& table : { u"kfq_1.db"_s, scratchTables()[0] }) {
        store::DirectSelect numbers;
        if (!numbers.prepare(u"select qa01 from \""_s + table + u'"'))
            throw StoreError(u"%1 不是本系统的数据表"_s.arg(table));
        while (numbers.step())
            taken.insert(foldCase(numbers.column(0).toString()));
    }
    QHash<QString, QString> given;
    QList<ListRow> out = rows;
    for (ListRow& row : out) {
        if (const auto it = given.constFind(row.original); it != given.constEnd()) {
            row.renumbered = it.value();
            continue;
        }
        QString number;
        do {
            number = QString::number(next++).rightJustified(width, u'0');
        } while (taken.contains(foldCase(number)));
        taken.insert(foldCase(number));
        given.insert(row.original, number);
        row.renumbered = number;
    }
    return out;
}

QString UploadImport::clashStatement()
{
    // The two kinds of clash as two joins on one equality each: the office's indexes then
    // find the partners, where one condition with OR would compare every pair of rows.
    const QString select
        = u"select b.qa01 原报表编号,b.qa01 修改后编号,b.qa03 法人代码,b.qa04 企业名称 from tmp\\kfq_1.db b cross join \"kfq_1.db\" a"_s;
    return QStringList { select,
        u"where (a.qa03=b.qa03 collate nocase) and (a.qa01!=b.qa01 collate nocase)"_s, u"union all"_s, select,
        u"where (a.qa01=b.qa01 collate nocase) and (a.qa03!=b.qa03 collate nocase)"_s, u"order by 1"_s }
        .join(u'\n');
}

namespace {

// How the merge matches and stamps each delivered table's rows.
struct MergedTable
{
    QString office;
    QString staged;
    QStringList keys;
    QString idRest; // the sub-key after the report number in `id`; empty: `id` is the number
};

const QList<MergedTable>& mergedTables()
{
    static const QList<MergedTable> tables = {
        { u"kfq_1.db"_s, u"tmp\\kfq_1.db"_s, { u"qa01"_s }, {} },
        { u"kfq_2.db"_s, u"tmp\\kfq_2.db"_s, { u"qa01"_s, u"qe01"_s }, u"qe01"_s },
        { u"kfq_5.db"_s, u"tmp\\kfq_5.db"_s, { u"qa01"_s, u"qh00"_s }, u"qh00"_s },
    };
    return tables;
}

QList<IndexClash> s_lastClashes;

} // namespace

QString IndexClash::text() const
{
    const QString what = u"%1 的 %2（%3）“%4”"_s.arg(table, fields, index, value);
    return inDelivery ? u"上报企业 %1 与上报企业 %2 的 %3 相同"_s.arg(number, storedNumber, what)
                      : u"上报企业 %1 与库中企业 %2 的 %3 相同"_s.arg(number, storedNumber, what);
}

QList<IndexClash> UploadImport::indexClashes()
{
    QList<IndexClash> clashes;
    for (const MergedTable& m : mergedTables()) {
        const store::TableSchema schema = store::Table::schemaOf(m.office);
        auto sameKey = [&m](const QString& x, const QString& y) {
            QStringList parts;
            for (const QString& k : m.keys)
                parts.append(u"%1.%2=%3.%2 collate nocase"_s.arg(x, k, y));
            return parts.join(u" and "_s);
        };
        // What the merge stores in a field of a delivered row (alias `b`).
        auto stored = [&m](const QString& field, const QString& alias) {
            if (field.compare(u"id"_s, Qt::CaseInsensitive) != 0) return alias + u'.' + field;
            return m.idRest.isEmpty() ? alias + u".qa01"_s : u"%1.qa01||'_'||%1.%2"_s.arg(alias, m.idRest);
        };
        for (const store::IndexDef& index : schema.indexes) {
            if (!index.unique && !index.primary) continue;
            QStringList lowered;
            for (const QString& f : index.fields)
                lowered.append(f.toLower());
            // The index of the key itself: a stored row with the key is the one overwritten.
            if (lowered == QStringList(m.keys)) continue;
            const QString collate = index.caseInsensitive ? u" collate nocase"_s : QString();
            QStringList values, equal;
            for (const QString& f : index.fields)
                values.append(stored(f, u"b"_s));
            // Against the office's rows, and between two delivered returns.
            for (const bool inDelivery : { false, true }) {
                const QString other = inDelivery ? u"c"_s : u"a"_s;
                equal.clear();
                for (const QString& f : index.fields)
                    equal.append(u"%1=%2%3"_s.arg(
                        inDelivery ? stored(f, u"c"_s) : u"a."_s + f, stored(f, u"b"_s), collate));
                if (inDelivery && lowered.contains(u"id"_s)) continue; // stamped from the key
                // The delivery, the smaller side, is read row by row, the other side found by its index.
                const QString from = inDelivery ? u"%1 b cross join %1 c"_s.arg(m.staged)
                                                : u"%2 b cross join \"%1\" a"_s.arg(m.office, m.staged);
                store::Query q;
                q.setSql(u"select b.qa01,%1.qa01,%2 from %3 where %4 and not (%5) order by 1,2"_s.arg(
                    other, values.join(u','), from, equal.join(u" and "_s), sameKey(other, u"b"_s)));
                q.open();
                const int rows = q.recordCount();
                for (int r = 0; r < rows; ++r) {
                    const QVariantList row = q.rowAt(r);
                    QStringList value;
                    for (qsizetype i = 2; i < row.size(); ++i)
                        value.append(store::displayText(row[i]));
                    clashes.append(
                        { m.office, index.primary ? u"主键"_s : index.name, index.fields.join(u'、'),
                            value.join(u"、"_s), row[0].toString(), row[1].toString(), inDelivery });
                }
            }
        }
    }
    return clashes;
}

QList<IndexClash> UploadImport::lastIndexClashes()
{
    return s_lastClashes;
}

int UploadImport::checkClashes()
{
    s_lastClashes = indexClashes();
    store::Query q;
    q.setSql(clashStatement());
    q.open();
    const int pairs = q.recordCount();
    if (pairs == 0 && s_lastClashes.isEmpty()) return 0;
    QList<ListRow> rows;
    if (pairs > 0) rows = readList(q);
    q.close();
    // The enterprises of the index clashes, as the list shows a delivered enterprise.
    if (!s_lastClashes.isEmpty()) {
        store::Table staged;
        staged.setTableName(scratchTables()[0]);
        staged.setIndexFieldNames(u"qa01"_s);
        staged.open();
        const int code = staged.fieldIndex(u"qa03"_s);
        const int name = staged.fieldIndex(u"qa04"_s);
        QSet<QString> listed;
        for (const ListRow& r : std::as_const(rows))
            listed.insert(r.original);
        for (const IndexClash& c : std::as_const(s_lastClashes)) {
            if (listed.contains(c.number)) continue;
            listed.insert(c.number);
            ListRow row { c.number, c.number, {}, {} };
            if (staged.locate({ u"qa01"_s }, { c.number })) {
                row.orgCode = staged.value(code).toString();
                row.name = staged.value(name).toString();
            }
            rows.append(row);
        }
        std::stable_sort(rows.begin(), rows.end(),
            [](const ListRow& x, const ListRow& y) { return x.original < y.original; });
    }
    store::Table list;
    list.setTableName(listTable());
    list.open();
    list.beginWriteGroup(0); // the list is replaced whole
    list.emptyTable();
    for (const ListRow& r : std::as_const(rows)) {
        list.append();
        list.setValue(0, r.original);
        list.setValue(1, r.renumbered);
        list.setValue(2, r.orgCode);
        list.setValue(3, r.name);
        list.post();
    }
    list.endWriteGroup();
    list.close();
    return int(rows.size());
}

QStringList UploadImport::removeStage()
{
    QStringList left;
    for (const QString& t : scratchTables())
        if (!store::removeTableFiles(store::resolveTablePath(t))) left.append(t);
    return left;
}

} // namespace exchange
