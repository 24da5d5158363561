#include "kinds/ReportKinds.h"
#include "shell/TableDefinition.h"
#include "shell/WorkDirSetup.h"

#include <QHash>
#include <QTest>

using namespace Qt::StringLiterals;

// Each kind's facts against the tables the program ships: a file, key, index or results
// table named in the kinds table but missing from what is laid out would only show when a
// window opens it in an office.
class TestReportKinds : public QObject
{
    Q_OBJECT

private:
    QHash<QString, TableDefinition> m_shipped; // by lower-case file name

    const TableDefinition* shipped(const QString& file) const
    {
        QString name = file.toLower();
        if (!name.contains(u'.')) name += u".db"_s;
        auto it = m_shipped.constFind(name);
        return it == m_shipped.constEnd() ? nullptr : &*it;
    }

    // The rows of a shipped table whose field `field` holds `value`.
    QList<QVariantList> rowsWhere(const QString& table, const QString& field, const QVariant& value) const
    {
        const TableDefinition* t = shipped(table);
        if (!t) return {};
        const int i = t->schema.fieldIndex(field);
        QList<QVariantList> rows;
        for (const QVariantList& r : t->rows)
            if (r.value(i).toString() == value.toString()) rows << r;
        return rows;
    }

private Q_SLOTS:
    void initTestCase()
    {
        for (const TableDefinition& d : WorkDirSetup().definitions())
            m_shipped.insert(d.tableName.toLower(), d);
        QVERIFY(shipped(u"check_db.DB"_s));
    }

    void kindAgreesWithShippedTables_data()
    {
        QTest::addColumn<int>("code");
        for (const ReportKindInfo& k : reportKinds())
            QTest::newRow(qPrintable(QString::number(k.code))) << k.code;
    }

    void kindAgreesWithShippedTables()
    {
        QFETCH(int, code);
        const ReportKindInfo& kind = *reportKindOf(code);
        for (const KindTable& t : kind.enteredTables()) {
            const TableDefinition* table = shipped(t.file);
            QVERIFY2(table, qPrintable(t.file));
            const store::TableSchema& s = table->schema;
            for (const QString& field : { t.keyField, t.subKeyField, t.counterField, t.idField })
                QVERIFY2(field.isEmpty() || s.fieldIndex(field) >= 0, qPrintable(t.file + u' ' + field));
            if (!t.index.isEmpty()) {
                const store::IndexDef* index = s.findIndex(t.index);
                QVERIFY2(index, qPrintable(t.file + u' ' + t.index));
                // Merges find a row by the index's leading fields: the number, then the sub-key.
                QStringList expected { t.keyField };
                if (!t.subKeyField.isEmpty()) expected << t.subKeyField;
                QCOMPARE(index->fields.mid(0, expected.size()).join(u';').toLower(),
                    expected.join(u';').toLower());
            }
            if (!t.ruleTable.isEmpty()) {
                const TableDefinition* rules = shipped(t.ruleTable);
                QVERIFY2(rules, qPrintable(t.ruleTable));
                // An entry window stops opening on a mask for a field its table lacks.
                const int name = rules->schema.fieldIndex(u"field_name"_s);
                const int mask = rules->schema.fieldIndex(u"field_mask"_s);
                for (const QVariantList& r : rules->rows) {
                    if (r.value(mask).toString().isEmpty()) continue;
                    QVERIFY2(s.fieldIndex(r.value(name).toString()) >= 0,
                        qPrintable(t.ruleTable + u' ' + r.value(name).toString()));
                }
            }
            QVERIFY2(deliveredTables().contains(t.file), qPrintable(t.file));
        }
        const TableDefinition* master = shipped(kind.tables.first().file);
        if (!kind.extraColumn.isEmpty()) QVERIFY(master->schema.fieldIndex(kind.extraColumn) >= 0);
        QVERIFY(kind.extraColumn.isEmpty() || kind.extraCondition.contains(kind.extraColumn));

        // The validation: the catalogue's first row of the kind names the results table.
        const QList<QVariantList> checks = rowsWhere(u"check_db.DB"_s, u"kind"_s, code);
        QCOMPARE(!checks.isEmpty(), kind.validatedAndQueried);
        if (!checks.isEmpty()) {
            const int result = shipped(u"check_db.DB"_s)->schema.fieldIndex(u"check_result"_s);
            QCOMPARE(checks.first().value(result).toString().toLower(), kind.resultTable.toLower());
            QVERIFY2(shipped(kind.resultTable), qPrintable(kind.resultTable));
            QVERIFY(kind.sentMarkerSql().contains(u"name='"_s + kind.resultTable + u'\''));
        }

        // The query: a dictionary over the kind's own tables.
        const QList<QVariantList> queries = rowsWhere(u"query_db.db"_s, u"id"_s, code);
        QCOMPARE(!queries.isEmpty(), kind.validatedAndQueried);
        if (!queries.isEmpty()) {
            const QString dictionary = queries.first().value(1).toString();
            const TableDefinition* fields = shipped(dictionary);
            QVERIFY2(fields, qPrintable(dictionary));
            const int db = fields->schema.fieldIndex(u"db_name"_s);
            for (const QVariantList& r : fields->rows) {
                const QString table = r.value(db).toString().section(u' ', 0, 0);
                QVERIFY2(kind.tableFiles().contains(table, Qt::CaseInsensitive), qPrintable(table));
            }
        }

        // The print window ticks the items of the kind's print kind; kinds sharing tables share it.
        QVERIFY(reportKindOf(kind.printKind));
        QCOMPARE(reportKindOf(kind.printKind)->tableFiles(), kind.tableFiles());
    }

    // Every printable item is ticked for some kind.
    void everyPrintableItemHasItsKind()
    {
        const TableDefinition* items = shipped(u"rept_db.db"_s);
        QVERIFY(items);
        const int id = items->schema.fieldIndex(u"id"_s);
        for (const QVariantList& r : items->rows) {
            bool found = false;
            for (const ReportKindInfo& k : reportKinds())
                found = found || k.printKind == r.value(id).toInt();
            QVERIFY2(found, qPrintable(r.value(0).toString()));
        }
    }

    // A change in an entry window takes off every registration the validation made for the
    // kind, and no kind's statement touches another kind's tables.
    void sentMarkerNamesTheKindsOwnTables()
    {
        QCOMPARE(reportKindOf(1)->sentMarkerSql(),
            u"delete from sendname.db where name='kfq_1.db' or name='kfq_2.db' or name='kfq_5.db' or "
            "name='kfq_6.db' or name='kfq_r.db'"_s);
        QCOMPARE(reportKindOf(5)->sentMarkerSql(), QString());
        for (const ReportKindInfo& k : reportKinds()) {
            for (const ReportKindInfo& other : reportKinds()) {
                if (other.tableFiles() == k.tableFiles()) continue;
                for (const QString& file : other.tableFiles())
                    QVERIFY2(
                        !k.sentMarkerSql().contains(u'\'' + file + u'\''), qPrintable(k.itemText + file));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestReportKinds)
#include "tst_ReportKinds.moc"
