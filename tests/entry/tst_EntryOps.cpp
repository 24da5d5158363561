#include "EntryFixture.h"
#include "entry/EntryOps.h"
#include "store/Table.h"

#include <QFile>

namespace {

// A delivered product table in2.db merged into kfq_2.db by report number and sequence.
void openProductMerge(store::Table& source, store::Table& target)
{
    source.setTableName(u"in2.db"_s);
    source.open();
    target.setTableName(u"kfq_2.db"_s);
    target.setIndexName(u"kfq_2"_s);
    target.open();
}

entry::MergeKeys productKeys()
{
    entry::MergeKeys keys;
    keys.keyField = u"qa01"_s;
    keys.subKeyField = u"qe01"_s;
    keys.counterField = u"qe_one"_s;
    return keys;
}

// A table keyed by `code` (primary, `id`) with a unique name, and a delivered file of the
// same fields holding `rows` new returns ("0001"…); row `clashAt` (1-based) repeats a
// stored row's name or, for the blank-key case, has no `id`, like the stored row "0000".
// A `keyed` file has a primary index on `code` and was written last row first.
void makeUniqueMerge(int rows, int clashAt, const QString& clash, bool keyed)
{
    store::TableSchema schema;
    schema.fields = { { u"id"_s, store::FieldType::Text, 10 }, { u"code"_s, store::FieldType::Text, 10 },
        { u"name"_s, store::FieldType::Text, 20 }, { u"amount"_s, store::FieldType::Float } };
    schema.indexes = { { QString(), { u"id"_s }, true, true, false },
        { u"byname"_s, { u"name"_s }, false, true, true }, { u"bycode"_s, { u"code"_s } } };
    store::Table::createTable(u"u_target.db"_s, schema);
    schema.indexes.clear(); // delivered in the order written
    if (keyed) schema.indexes = { { QString(), { u"code"_s }, true, true, false } };
    store::Table::createTable(u"u_source.db"_s, schema);
    EntryFixture::sql(
        u"insert into \"u_target.db\" values ('9999','9999','已有','1'), (null,'0000','无号','1')"_s);
    store::Table in;
    in.setTableName(u"u_source.db"_s);
    in.open();
    in.beginWriteGroup(rows);
    for (int n = 1; n <= rows; ++n) {
        const int i = keyed ? rows + 1 - n : n;
        in.append();
        const QString code = QString::number(i).rightJustified(4, u'0');
        in.setValue(0, i == clashAt && clash == u"id"_s ? QVariant() : QVariant(code));
        in.setValue(1, code);
        in.setValue(2, i == clashAt && clash == u"name"_s ? u"已有"_s : u"新%1"_s.arg(i));
        in.post();
    }
    in.endWriteGroup();
}

// Every row of a table file as its stored values and their SQLite storage, in file order.
QStringList storedRows(const QString& file)
{
    store::Table t;
    t.setTableName(file);
    t.open();
    QStringList terms;
    for (const store::FieldDef& f : t.fieldDefs())
        terms << u"quote(%1)"_s.arg(f.name);
    t.close();
    return EntryFixture::column(
        u"select %1 from \"%2\" order by rowid"_s.arg(terms.join(u"||'|'||"_s), file));
}

// A master-like table keyed by `code` (unique when `uniqueKey`) or a detail-like one keyed by
// `code` and `sub`, with a field of every type, a unique name, two stored rows, and a
// delivered file of the same fields but `cnt` and `extra`, holding `rows` (SQL values).
void makeAtOnceMerge(const QString& rows, bool uniqueKey)
{
    using store::FieldType;
    store::TableSchema schema;
    schema.fields = { { u"id"_s, FieldType::Text, 12 }, { u"code"_s, FieldType::Text, 6 },
        { u"sub"_s, FieldType::Text, 4 }, { u"name"_s, FieldType::Text, 10 }, { u"n"_s, FieldType::Integer },
        { u"s"_s, FieldType::SmallInt }, { u"f"_s, FieldType::Float }, { u"d"_s, FieldType::Date },
        { u"memo"_s, FieldType::Memo }, { u"pxh"_s, FieldType::Text, 4 }, { u"flag"_s, FieldType::Logical } };
    store::TableSchema target = schema;
    target.fields << store::FieldDef { u"cnt"_s, FieldType::SmallInt }
                  << store::FieldDef { u"extra"_s, FieldType::Float };
    target.indexes = { { QString(), { u"id"_s }, true, true, false },
        { u"bycode"_s, { u"code"_s }, false, uniqueKey, true },
        { u"bycodesub"_s, { u"code"_s, u"sub"_s }, false, false, true },
        { u"byname"_s, { u"name"_s }, false, true, true } };
    store::Table::createTable(u"m_target.db"_s, target);
    store::Table::createTable(u"m_source.db"_s, schema);
    EntryFixture::sql(u"insert into \"m_target.db\" values "
                      u"('AB01','AB01','1','旧名',1,1,1.5,'2020-01-01','备注','P1',1,1,null),"
                      u"('ZZ99','ZZ99','1','另一',2,2,2.5,null,null,null,null,1,7)"_s);
    EntryFixture::sql(u"insert into \"m_source.db\" values "_s + rows);
}

// The keys of a makeAtOnceMerge() target: a detail's by code and sub, or the master's by
// code with its own store hook, as the windows install it.
entry::MergeKeys atOnceKeys(store::Table& target, bool detail)
{
    entry::MergeKeys keys;
    keys.keyField = u"code"_s;
    keys.counterField = u"cnt"_s;
    if (detail) {
        keys.subKeyField = u"sub"_s;
        keys.clearPxh = false;
        return keys;
    }
    keys.keyIndex = u"bycode"_s;
    keys.hookZeroFills = keys.hookIdIsKey = true;
    target.beforePost = [](store::Dataset& d) {
        entry::zeroFillNumericNulls(d);
        d.setValue(0, d.value(1));
    };
    return keys;
}

} // namespace

class TestEntryOps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { resetAppState(); }
    void loadFieldChecks();
    void loadFieldChecksUnknownField();
    void zeroFill();
    void statusLine_data();
    void statusLine();
    void mergeDetailRows();
    void mergeNeedsKeyFields();
    void mergeStopsAtClashKeepingEarlierRows_data();
    void mergeStopsAtClashKeepingEarlierRows();
    void mergeAtOnceStoresWhatRowByRowStores_data();
    void mergeAtOnceStoresWhatRowByRowStores();
    void mergeAtOnceInWholeGroup_data();
    void mergeAtOnceInWholeGroup();
};

void TestEntryOps::loadFieldChecks()
{
    EntryFixture fx;
    EntryFixture::sql(u"delete from \"kfq1_chk.db\""_s);
    EntryFixture::sql(
        u"insert into \"kfq1_chk.db\" (status, field_value, field_text, field_name, field_mask) values "
        u"('错误', 'qa04 is not null', '名称不能为空', 'qa04', ''), "
        u"('警告', 'qa05 is not null', '地址不能为空', 'qa05', '000000;1;_'), "
        u"('错误 ', 'qa06 is not null', '不是错误', 'qa06', '')"_s);
    store::Table t;
    t.setTableName(u"kfq_1.db"_s);
    entry::loadFieldChecks(t, fx.shared.Table1, u"kfq1_chk"_s);
    QVERIFY(t.isOpen());
    QVERIFY(!fx.shared.Table1.isOpen());
    // Only rows whose status is exactly 错误 become constraints; masks come from every row.
    QCOMPARE(t.constraints().size(), 1);
    QCOMPARE(t.constraints()[0].message, u"名称不能为空"_s);
    QCOMPARE(t.fieldByName(u"qa05"_s).editMask(), u"000000;1;_"_s);
    t.append();
    t.fieldByName(u"id"_s).setValue(u"1"_s);
    t.fieldByName(u"qa01"_s).setValue(u"000001"_s);
    try {
        t.post();
        QFAIL("a row breaking the rule was stored");
    } catch (const store::StoreError& e) {
        QCOMPARE(e.message(), u"名称不能为空"_s);
    }
}

void TestEntryOps::loadFieldChecksUnknownField()
{
    EntryFixture fx;
    EntryFixture::sql(
        u"insert into \"kfq1_chk.db\" (status, field_value, field_text, field_name, field_mask) values "
        u"('警告', '1', 'x', 'no_such_field', '000')"_s);
    store::Table t;
    t.setTableName(u"kfq_1.db"_s);
    QVERIFY_THROWS_EXCEPTION(store::StoreError, entry::loadFieldChecks(t, fx.shared.Table1, u"kfq1_chk"_s));
    QVERIFY(!fx.shared.Table1.isOpen());
}

void TestEntryOps::zeroFill()
{
    EntryFixture fx;
    store::Table t;
    t.setTableName(u"kfq_2.db"_s);
    t.open();
    t.append();
    t.fieldByName(u"qe15"_s).setValue(2.5);
    entry::zeroFillNumericNulls(t);
    QCOMPARE(t.fieldByName(u"qe14"_s).value(), QVariant(0.0));
    QCOMPARE(t.fieldByName(u"qe15"_s).value(), QVariant(2.5));
    QVERIFY(t.fieldByName(u"qe02"_s).isNull());
}

void TestEntryOps::statusLine_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("text");
    QTest::newRow("full") << int(entry::StatusForm::Full) << false
                          << u"报表编号: 000007  当前记录: 3  总记录: 9  未修改"_s;
    QTest::newRow("full editing") << int(entry::StatusForm::Full) << true
                                  << u"报表编号: 000007  当前记录: 3  总记录: 9  已修改"_s;
    QTest::newRow("short") << int(entry::StatusForm::Short) << true << u"当前记录:3  总记录:9  已修改"_s;
}

void TestEntryOps::statusLine()
{
    QFETCH(int, form);
    QFETCH(bool, editing);
    QFETCH(QString, text);
    QCOMPARE(entry::statusLineText(entry::StatusForm(form), u"000007"_s, 3, 9, editing), text);
}

void TestEntryOps::mergeDetailRows()
{
    EntryFixture fx;
    EntryFixture::addProduct(u"000001"_s, u"1"_s);
    EntryFixture::sql(u"update \"kfq_2.db\" set qe17='3', qe14=9"_s);
    EntryFixture::sql(
        u"create table \"in2.db\" (qa01 char(6), qe01 char(4), qe02 char(50), qe14 float, pxh char(3))"_s);
    EntryFixture::sql(
        u"insert into \"in2.db\" values ('000001','1','新名', null, '110'), ('000002','1','别的', 4, '')"_s);
    store::Table source, target;
    openProductMerge(source, target);
    entry::MergeKeys keys = productKeys();
    QList<int> progress;
    entry::MergeCounts counts;
    QCOMPARE(entry::mergeRows(
                 source, target, keys, [&](int row) { progress << row; }, &counts),
        2);
    QCOMPARE(progress, (QList<int> { 1, 2 }));
    QCOMPARE(counts.updated, 1);
    QCOMPARE(counts.appended, 1);
    store::Query q;
    q.setSql(u"select id, qe02, qe14, qe17, pxh, qe_one from \"kfq_2.db\" order by id"_s);
    q.open();
    QCOMPARE(q.recordCount(), 2);
    QCOMPARE(q.rowAt(0), (QVariantList { u"000001_1"_s, u"新名"_s, 0.0, u"3"_s, QVariant(), 1.0 }));
    QCOMPARE(q.rowAt(1).value(0), QVariant(u"000002_1"_s));
}

void TestEntryOps::mergeNeedsKeyFields()
{
    EntryFixture fx;
    EntryFixture::sql(u"create table \"in2.db\" (qa01 char(6), qe02 char(50))"_s);
    EntryFixture::sql(u"insert into \"in2.db\" values ('000001','x')"_s);
    store::Table source, target;
    openProductMerge(source, target);
    entry::MergeKeys keys = productKeys();
    QVERIFY_THROWS_EXCEPTION(store::StoreError, entry::mergeRows(source, target, keys));
    QCOMPARE(target.recordCount(), 0);
}

void TestEntryOps::mergeStopsAtClashKeepingEarlierRows_data()
{
    QTest::addColumn<QString>("clash"); // which index the failing row breaks
    QTest::addColumn<int>("clashAt");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("keyed"); // rows are taken in the file's key order
    // The file's own unique index refuses the row; the message still names it.
    QTest::newRow("unique name, well into the run") << u"name"_s << 2500 << u"byname"_s << false;
    QTest::newRow("keyed file written backwards") << u"name"_s << 1200 << u"byname"_s << true;
    // A blank key part counts as a value: the second row without `id` clashes.
    QTest::newRow("blank primary key") << u"id"_s << 7 << u"Key violation."_s << false;
}

void TestEntryOps::mergeStopsAtClashKeepingEarlierRows()
{
    QFETCH(QString, clash);
    QFETCH(int, clashAt);
    QFETCH(QString, message);
    QFETCH(bool, keyed);
    EntryFixture fx;
    makeUniqueMerge(3000, clashAt, clash, keyed);
    store::Table source, target;
    source.setTableName(u"u_source.db"_s);
    source.open();
    target.setTableName(u"u_target.db"_s);
    target.setIndexName(u"bycode"_s);
    target.open();
    entry::MergeKeys keys;
    keys.keyField = u"code"_s;
    keys.idField.clear(); // the delivered `id` is kept
    target.beginWriteGroup(10000);
    int stored = 0;
    try {
        stored = entry::mergeRows(source, target, keys, [&](int row) { stored = row; });
        QFAIL("the clashing row was stored");
    } catch (const store::StoreError& e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
    target.cancel();
    target.endWriteGroup();
    QCOMPARE(stored, clashAt - 1);
    // Read from the file by another connection: exactly the rows before the failing one.
    const QString count = u"select count(*) from \"u_target.db\""_s;
    QCOMPARE(EntryFixture::scalar(count).toInt(), 2 + clashAt - 1);
    QCOMPARE(EntryFixture::column(
                 u"select code from \"u_target.db\" where code < '9999' order by code desc limit 1"_s),
        QStringList { QString::number(clashAt - 1).rightJustified(4, u'0') });
}

void TestEntryOps::mergeAtOnceStoresWhatRowByRowStores_data()
{
    QTest::addColumn<QString>("rows"); // the delivered rows, as SQL values
    QTest::addColumn<bool>("detail"); // keyed by code and sub, `id` made of pxh, code and sub
    QTest::addColumn<bool>("uniqueKey");
    QTest::addColumn<bool>("atOnce"); // whether SQLite may do it in one pass
    const QString plain = u"('x','ab01','1','新名',5,6,7.25,'2021-03-04','长备注','P9',null),"
                          u"('x','CD02','2','新二',null,null,null,null,null,null,null)"_s;
    QTest::newRow("master, an update by key in other case and a new row") << plain << false << true << true;
    QTest::newRow("master, key index not unique") << plain << false << false << true;
    QTest::newRow("detail rows") << plain << true << false << true;
    QTest::newRow("too long in UTF-8, within the size in GBK")
        << u"('x','CD02','1','五个汉字',1,1,1,null,null,null,null)"_s << false << true << true;
    QTest::newRow("too long in GBK") << u"('x','CD02','1','六个汉字六个',1,1,1,null,null,null,null)"_s
                                     << false << true << false;
    QTest::newRow("small integer out of range")
        << u"('x','CD02','1','n',1,40000,1,null,null,null,null)"_s << false << true << false;
    QTest::newRow("fraction in an integer field")
        << u"('x','CD02','1','n',2.5,1,1,null,null,null,null)"_s << false << true << false;
    QTest::newRow("not a day") << u"('x','CD02','1','n',1,1,1,'2021-02-30',null,null,null)"_s << false << true
                               << false;
    QTest::newRow("empty text") << u"('x','CD02','1','',1,1,1,null,null,null,null)"_s << false << true
                                << false;
    QTest::newRow("blank key") << u"('x',null,'1','n',1,1,1,null,null,null,null)"_s << false << true << false;
    QTest::newRow("key twice in the delivery")
        << u"('x','CD02','1','一',1,1,1,null,null,null,null),('x','cd02','1','二',2,2,2,null,null,null,null)"_s
        << false << false << false;
    QTest::newRow("name of another stored row")
        << u"('x','CD02','1','另一',1,1,1,null,null,null,null)"_s << false << true << false;
    QTest::newRow("logical value") << u"('x','CD02','1','n',1,1,1,null,null,null,1)"_s << false << true
                                   << false;
}

// The same delivery merged row by row and at once must leave the same rows, counts and
// error; SQLite takes it only where its values allow.
void TestEntryOps::mergeAtOnceStoresWhatRowByRowStores()
{
    QFETCH(QString, rows);
    QFETCH(bool, detail);
    QFETCH(bool, uniqueKey);
    QFETCH(bool, atOnce);
    EntryFixture fx;
    makeAtOnceMerge(rows, uniqueKey);
    QStringList stored[2], errors[2];
    entry::MergeCounts counts[2];
    for (int run = 0; run < 2; ++run) {
        const QString file = u"m_run%1.db"_s.arg(run);
        QVERIFY(QFile::copy(u"m_target.db"_s, file));
        store::Table source, target;
        source.setTableName(u"m_source.db"_s);
        source.open();
        target.setTableName(file);
        target.setIndexName(detail ? u"bycodesub"_s : QString());
        target.open();
        entry::MergeKeys keys = atOnceKeys(target, detail);
        keys.atOnce = run == 1;
        target.beginWriteGroup(100);
        try {
            entry::mergeRows(source, target, keys, {}, &counts[run]);
        } catch (const store::StoreError& e) {
            errors[run] << e.message();
        }
        if (target.isEditing()) target.cancel();
        target.endWriteGroup();
        target.close();
        stored[run] = storedRows(file);
        errors[run].replaceInStrings(file, u"m_target.db"_s);
    }
    QCOMPARE(counts[1].atOnce, atOnce);
    QCOMPARE(errors[1], errors[0]);
    QCOMPARE(counts[1].appended, counts[0].appended);
    QCOMPARE(counts[1].updated, counts[0].updated);
    QCOMPARE(stored[1], stored[0]);
    QVERIFY(!stored[0].isEmpty());
}

void TestEntryOps::mergeAtOnceInWholeGroup_data()
{
    QTest::addColumn<bool>("writtenBefore"); // a row stored in the group before the merge
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("merge first, group kept") << false << false;
    QTest::newRow("merge first, group cancelled") << false << true;
    QTest::newRow("after a write, group kept") << true << false;
    QTest::newRow("after a write, group cancelled") << true << true;
}

// A group that must stay whole holds a one-pass merge as it holds rows stored one by one:
// nothing reaches the file before the group ends, and a cancel takes all of it back.
void TestEntryOps::mergeAtOnceInWholeGroup()
{
    QFETCH(bool, writtenBefore);
    QFETCH(bool, cancelled);
    EntryFixture fx;
    makeAtOnceMerge(u"('x','ab01','1','新名',5,6,7.25,null,null,null,null),"
                    u"('x','CD02','2','新二',null,null,null,null,null,null,null)"_s,
        true);
    const QStringList before = storedRows(u"m_target.db"_s);
    store::Table source, target;
    source.setTableName(u"m_source.db"_s);
    source.open();
    target.setTableName(u"m_target.db"_s);
    target.open();
    entry::MergeKeys keys = atOnceKeys(target, false);
    keys.atOnce = true;
    auto merge = [&] {
        entry::MergeCounts counts;
        entry::mergeRows(source, target, keys, {}, &counts);
        return counts;
    };
    target.beginWriteGroup(0);
    if (writtenBefore) {
        target.append();
        target.setValue(0, u"QQ01"_s);
        target.setValue(1, u"QQ01"_s);
        target.post();
    }
    const entry::MergeCounts counts = merge();
    QCOMPARE(counts.atOnce, !writtenBefore);
    QCOMPARE(counts.appended, 1);
    QCOMPARE(counts.updated, 1);
    QCOMPARE(storedRows(u"m_target.db"_s), before); // another connection sees nothing yet
    if (cancelled) {
        QVERIFY(target.cancelWriteGroup());
        QCOMPARE(storedRows(u"m_target.db"_s), before);
    } else {
        target.endWriteGroup();
        QCOMPARE(storedRows(u"m_target.db"_s).size(), before.size() + (writtenBefore ? 2 : 1));
    }
    // The source was let go with the group: the next group merges it in one pass again.
    target.beginWriteGroup(0);
    QVERIFY(merge().atOnce);
    target.endWriteGroup();
    QCOMPARE(storedRows(u"m_target.db"_s).size(), before.size() + (writtenBefore && !cancelled ? 2 : 1));
}

QTEST_MAIN(TestEntryOps)
#include "tst_EntryOps.moc"
