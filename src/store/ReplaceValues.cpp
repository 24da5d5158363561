/*
 * Replaces field values across one or more native table files through one SQLite connection. The
 * first target's file is opened as main and each further one is attached as s1, s2 and so on, so a
 * single transaction covers them all. The replacement map is loaded into a temporary table. Each
 * target in turn records its matching rowids with their new values, blanks those rows, then fills
 * them from that record.
 */
#include "ReplaceValues.h"

#include "SqlTranslator.h"
#include "TablePath.h"
#include "detail/Connection.h"
#include "detail/NativeTable.h"

using namespace Qt::StringLiterals;

namespace store {

QList<int> replaceValues(
    const QList<TableField>& targets, const QHash<QString, QString>& replacements, bool scratch)
{
    QList<int> changed;
    if (targets.isEmpty()) return changed;
    const QString main = resolveTablePath(targets[0].table);
    auto c = Connection::open(main, displayName(main), false);
    for (qsizetype i = 1; i < targets.size(); ++i) {
        // ATTACH cannot run inside a transaction, so every file is attached before the transaction
        // below begins. With three targets the schemas are main, s1 and s2.
        Statement attach = c->prepare(u"ATTACH ? AS "_s + sqlIdentifier(u"s%1"_s.arg(i)));
        attach.bind(1, resolveTablePath(targets[i].table));
        attach.run();
    }

    if (scratch) {
        c->exec(u"PRAGMA main.synchronous=OFF"_s);
        for (qsizetype i = 1; i < targets.size(); ++i)
            c->exec(u"PRAGMA %1.synchronous=OFF"_s.arg(sqlIdentifier(u"s%1"_s.arg(i))));
    }
    Connection::Transaction transaction(*c);
    c->exec(u"CREATE TEMP TABLE replacing (old TEXT PRIMARY KEY, new TEXT NOT NULL);"
            u"CREATE TEMP TABLE moved (r INTEGER PRIMARY KEY, new TEXT NOT NULL)"_s);
    {
        Statement insert = c->prepare(u"INSERT INTO temp.replacing VALUES (?, ?)"_s);
        for (auto it = replacements.constBegin(); it != replacements.constEnd(); ++it) {
            insert.bind(1, it.key());
            insert.bind(2, it.value());
            insert.run();
            insert.reset();
        }
    }
    const QString inner = sqlIdentifier(QString::fromLatin1(native::kTable));
    for (qsizetype i = 0; i < targets.size(); ++i) {
        const QString table = (i == 0 ? u"\"main\""_s : sqlIdentifier(u"s%1"_s.arg(i))) + u'.' + inner;
        const QString field = sqlIdentifier(targets[i].field);
        c->exec(u"DELETE FROM temp.moved"_s);
        // Matches are taken from the values as they stand before this target's updates. So with A
        // to B and B to C, a row holding A ends with B, not C.
        c->exec(
            u"INSERT INTO temp.moved SELECT d.rowid, m.new FROM %1 d JOIN temp.replacing m ON m.old = ifnull(d.%2, '')"_s
                .arg(table, field));
        // The count is the rows matched, including any whose mapped value equals the old one.
        changed.append(c->changes());
        c->exec(u"UPDATE %1 SET %2 = NULL WHERE rowid IN (SELECT r FROM temp.moved)"_s.arg(table, field));
        c->exec(
            u"UPDATE %1 SET %2 = (SELECT new FROM temp.moved WHERE r = %3.rowid) WHERE rowid IN (SELECT r FROM temp.moved)"_s
                .arg(table, field, inner));
    }
    c->exec(u"DROP TABLE temp.replacing; DROP TABLE temp.moved"_s);
    transaction.commit();
    return changed;
}

} // namespace store
