/*
 * Tests exporting a query answer with ExportResult and exportSchema, and turning it round with
 * TransposeResult, by reading back the files they leave. The checks cover several rules: the
 * file's format follows its extension; grid column widths set text field sizes; a failed save
 * leaves the directory as it was; saving to query_p.db rewrites the print column heads in bt_p.db;
 * the save dialog's chosen type decides the name; errors name the file in Chinese; and a
 * transposed answer is reopened over hljh.db. init() gives every test a fresh WorkDir holding
 * src.db, and cleanup() drops it. Answer opens a query over that table. dBase and xlsx files are
 * also read back by a Python helper, and those tests are skipped when it is absent.
 */
#include "FakeServices.h"
#include "LinuxPeer.h"
#include "QueryFixture.h"
#include "WorkDir.h"
#include "query/ExportResult.h"
#include "store/Query.h"
#include "widgets/FileDialog.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The answer the tests save: a text, a number and a date column, three rows.
void makeSource()
{
    // The three rows put a null in every column: a full row, one without a date, and one without a
    // name or an amount.
    fixture::makeTable(u"src.db"_s,
        { fixture::text(u"name"_s, 20), fixture::number(u"amount"_s),
            { u"day"_s, store::FieldType::Date, 0, 0 } },
        { { u"高新区甲企业"_s, 1250.5, QDate(2012, 12, 31) }, { u"乙"_s, -3.0, QVariant() },
            { QVariant(), QVariant(), QDate(2013, 1, 2) } });
}

struct Answer
{
    store::Query query;
    // The default statement renames the columns with Chinese headings. The tests expect these back
    // as field names, except in dBase, where names are shortened.
    Answer(const QString& sql = u"select name 企业名称, amount 金额, day 日期 from \"src.db\""_s)
    {
        query.setSql(sql);
        query.open();
    }
};

QByteArray runPeer(const QString& mode, const QString& path)
{
    QProcess p;
    // The helper script is found under the directory named by VELTO_SOURCE_DIR and gets the mode
    // (dbf or xlsx) and the file's path.
    p.start(u"/usr/bin/python3"_s,
        { qEnvironmentVariable("VELTO_SOURCE_DIR") + u"/tests/query/export_peer.py"_s, mode, path });
    // The process gets up to 60 seconds; a timeout, crash or nonzero exit logs its error output
    // and returns empty bytes. Those parse to an empty JSON object or array, so the caller's
    // checks fail instead of reading garbage.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("export_peer.py %s: %s", qPrintable(mode), p.readAllStandardError().constData());
        return {};
    }
    return p.readAllStandardOutput();
}

// What python3-dbfread reads from a dBase file: field names and lengths, then the rows.
QJsonObject readWithDbfread(const QString& path)
{
    return QJsonDocument::fromJson(runPeer(u"dbf"_s, path)).object();
}

// The cells of the first sheet of an .xlsx.
QJsonArray readXlsx(const QString& path)
{
    return QJsonDocument::fromJson(runPeer(u"xlsx"_s, path)).array();
}

} // namespace

class TestExportResult : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // makeSource must run after the WorkDir exists, because fixture tables are made in the
        // current directory.
        m_dir = std::make_unique<WorkDir>();
        makeSource();
    }
    // Dropping the WorkDir after each test keeps files from one test out of the next.
    void cleanup() { m_dir.reset(); }

    void tableTypeByName_data();
    void tableTypeByName();
    void gridGivesNamesAndSizes();
    void narrowedColumnNeverCutsAValue_data();
    void narrowedColumnNeverCutsAValue();
    void failedSaveLeavesEarlierFile_data();
    void failedSaveLeavesEarlierFile();
    void dbaseReadByDbfread();
    void printCopyRewritesColumnHeads();
    void printCopyFitsLongNumbers();
    void otherNamesLeaveColumnHeads();
    void spreadsheets();
    void savedAsTheTypeChosen_data();
    void savedAsTheTypeChosen();
    void errorsNameTheFileInChinese_data();
    void errorsNameTheFileInChinese();
    void transpose_data();
    void transpose();
    void transposeTwiceReplacesTheTable();
    void transposeOfTooManyRowsSaysWhatToDo();

private:
    std::unique_ptr<WorkDir> m_dir;
};

void TestExportResult::tableTypeByName_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("file"); // what lands on disk
    QTest::addColumn<int>("format");
    QTest::newRow(".db") << u"out.db"_s << u"out.db"_s << int(store::TableFormat::Native);
    // A name without an extension is saved with ".db" added, as a native table.
    QTest::newRow("no extension") << u"out"_s << u"out.db"_s << int(store::TableFormat::Native);
    QTest::newRow(".dbf") << u"out.dbf"_s << u"out.dbf"_s << int(store::TableFormat::Dbase);
    // The extension is recognised in capitals, and the name on disk keeps its case.
    QTest::newRow(".DBF") << u"OUT.DBF"_s << u"OUT.DBF"_s << int(store::TableFormat::Dbase);
    QTest::newRow(".txt") << u"out.txt"_s << u"out.txt"_s << int(store::TableFormat::Text);
}

void TestExportResult::tableTypeByName()
{
    QFETCH(QString, fileName);
    QFETCH(QString, file);
    QFETCH(int, format);
    Answer a;
    // The constructor does the whole save. A null grid keeps the answer's own field sizes.
    ExportResult(a.query, nullptr, fileName);
    QVERIFY(QFile::exists(file));
    store::Table t;
    t.setTableName(fileName);
    // A dBase file is opened only when its table type is set; the other formats are opened without
    // it.
    if (format == int(store::TableFormat::Dbase)) t.setTableType(store::TableType::Dbase);
    t.open();
    QCOMPARE(int(t.format()), format);
    QCOMPARE(t.fieldCount(), 3);
    QCOMPARE(t.recordCount(), 3);
    QCOMPARE(t.valueAt(0, 0).toString(), u"高新区甲企业"_s);
    QCOMPARE(t.valueAt(0, 1).toDouble(), 1250.5);
    QCOMPARE(t.valueAt(0, 2).toDate(), QDate(2012, 12, 31));
    QVERIFY(t.valueAt(2, 0).isNull());
    QCOMPARE(t.valueAt(1, 1).toDouble(), -3.0);
    // The heading is checked only outside dBase, which keeps ten bytes of a name.
    if (format != int(store::TableFormat::Dbase)) QCOMPARE(t.fieldDefs()[0].name, u"企业名称"_s);
}

void TestExportResult::gridGivesNamesAndSizes()
{
    Answer a;
    ExportGrid grid;
    // Text sizes come from the column width over the character width: 300 / 7.5 gives 40
    // characters for the first field.
    grid.charWidth = 7.5;
    grid.columns = { { u"名称"_s, 300 }, { u"金额合计"_s, 10 }, { u"日期"_s, 80 } };
    ExportResult(a.query, &grid, u"sized.db"_s);
    store::Table t;
    t.setTableName(u"sized.db"_s);
    t.open();
    QCOMPARE(t.fieldDefs()[0], (store::FieldDef { u"名称"_s, store::FieldType::Text, 40, 0 }));
    QCOMPARE(t.fieldDefs()[1].name, u"金额合计"_s);
    QCOMPARE(t.fieldDefs()[1].size, 0); // numbers carry no size, whatever the column's width
    QCOMPARE(t.fieldDefs()[2].type, store::FieldType::Date);
    QCOMPARE(t.recordCount(), 3);

    // Without a character width (no result window activated yet) the sizes stay.
    grid.charWidth = 0;
    QCOMPARE(exportSchema(a.query, &grid, u"x.db"_s).fields[0].size, a.query.fieldDefs()[0].size);
}

void TestExportResult::narrowedColumnNeverCutsAValue_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("type");
    QTest::newRow("native") << u"narrow.db"_s << int(store::TableType::Default);
    QTest::newRow("dBase") << u"narrow.dbf"_s << int(store::TableType::Dbase);
    QTest::newRow("text") << u"narrow.txt"_s << int(store::TableType::Default);
}

void TestExportResult::narrowedColumnNeverCutsAValue()
{
    // A column narrowed on the screen below its longest text still saves every value whole.
    QFETCH(QString, fileName);
    QFETCH(int, type);
    Answer a(u"select name from \"src.db\" where name is not null order by amount"_s); // 乙, 高新区甲企业
    ExportGrid grid;
    grid.charWidth = 8;
    grid.columns = { { u"名称"_s, 16 } }; // two bytes: holds 乙, not 高新区甲企业
    ExportResult(a.query, &grid, fileName);
    // The field grows to the longest value, not the two bytes the column allows: six two-byte
    // characters give 12.
    QCOMPARE(exportSchema(a.query, &grid, fileName).fields[0].size, 12);
    const QList<QVariantList> rows = fixture::rowsOf(fileName, store::TableType(type));
    QCOMPARE(rows.size(), 2);
    // Ordered by amount, -3 comes first, so the long name is the second row.
    QCOMPARE(rows[1][0].toString(), u"高新区甲企业"_s);
}

void TestExportResult::failedSaveLeavesEarlierFile_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("earlier");
    for (const QString& name : { u"keep.db"_s, u"keep.dbf"_s, u"keep.txt"_s }) {
        QTest::addRow("%s over an earlier file", qPrintable(name)) << name << true;
        QTest::addRow("%s, new", qPrintable(name)) << name << false;
    }
}

void TestExportResult::failedSaveLeavesEarlierFile()
{
    QFETCH(QString, fileName);
    QFETCH(bool, earlier);
    // The type is needed only to read the file back; the save itself goes by the name.
    const store::TableType type
        = fileName.endsWith(u".dbf"_s) ? store::TableType::Dbase : store::TableType::Default;
    if (earlier) {
        Answer before;
        ExportResult(before.query, nullptr, fileName);
    }
    // The listing includes hidden entries, so a temporary file left by the failed save would show
    // up as a difference.
    const QStringList filesBefore = QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // The second row is longer than any text field may be: the save stops there.
    fixture::makeTable(u"long.db"_s, { fixture::text(u"t"_s, 300) }, { { u"短"_s }, { QString(300, u'x') } });
    Answer failing(u"select t from \"long.db\""_s);
    ExportGrid grid;
    grid.charWidth = 8;
    // One character's width per column. The field would still have to hold the 300-character
    // value, which the save rejects.
    grid.columns = { { u"内容"_s, 8 } };
    // The save must throw StoreError, not return quietly.
    QVERIFY_THROWS_EXCEPTION(store::StoreError, ExportResult(failing.query, &grid, fileName));
    QStringList filesAfter = QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // long.db, made above, is the only entry allowed to be new.
    filesAfter.removeOne(u"long.db"_s);
    QCOMPARE(filesAfter, filesBefore);
    if (earlier) {
        const QList<QVariantList> rows = fixture::rowsOf(fileName, type);
        // The earlier export's three rows must survive intact.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0][0].toString(), u"高新区甲企业"_s);
    } else {
        // A new name that fails must leave no partial file.
        QVERIFY(!QFile::exists(fileName));
    }
}

void TestExportResult::dbaseReadByDbfread()
{
    SKIP_WITHOUT_LINUX_PEER("python3 with dbfread");
    // The two amount columns share their first five characters, which is all that fits in ten
    // bytes, so the test shows how such a clash is kept apart.
    Answer a(
        u"select name 企业详细名称, amount 全年产品产值合计, amount 全年产品产值合计二, day 日期 from \"src.db\""_s);
    ExportResult(a.query, nullptr, u"answer.dbf"_s);
    const QJsonObject seen = readWithDbfread(m_dir->filePath(u"answer.dbf"_s));
    QVERIFY(!seen.isEmpty());
    const QJsonArray fields = seen[u"fields"_s].toArray();
    QCOMPARE(fields.size(), 4);
    // dBase keeps ten bytes of a name: headings are shortened and stay distinct.
    QCOMPARE(fields[0].toArray()[0].toString(), u"企业详细名"_s);
    QCOMPARE(fields[1].toArray()[0].toString(), u"全年产品产"_s);
    // The second name of the clash ends in a digit after four characters, instead of repeating the
    // first.
    QCOMPARE(fields[2].toArray()[0].toString(), u"全年产品1"_s);
    // The dBase type letters: C for the text column and D for the date.
    QCOMPARE(fields[0].toArray()[1].toString(), u"C"_s);
    QCOMPARE(fields[3].toArray()[1].toString(), u"D"_s);
    const QJsonArray rows = seen[u"rows"_s].toArray();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0].toArray()[0].toString(), u"高新区甲企业"_s);
    // The helper hands numbers back as text, so they are parsed before comparing.
    QCOMPARE(rows[0].toArray()[1].toString().toDouble(), 1250.5);
    QCOMPARE(rows[0].toArray()[3].toString(), u"2012-12-31"_s);
    // A null text may come back as null or as an empty string, depending on how the reader treats
    // blank dBase fields.
    QVERIFY(rows[2].toArray()[0].isNull() || rows[2].toArray()[0].toString().isEmpty());
}

void TestExportResult::printCopyRewritesColumnHeads()
{
    // A stale bt_p.db with four rows: the export must replace it whole, so the fourth row, "gone",
    // must disappear.
    fixture::makeTable(u"bt_p.db"_s,
        { fixture::text(u"表头文字"_s, 255), { u"列宽度"_s, store::FieldType::SmallInt, 0, 0 } },
        { { u"old"_s, 3 }, { u"older"_s, 4 }, { u"oldest"_s, 5 }, { u"gone"_s, 6 } });
    Answer a;
    ExportGrid grid;
    grid.charWidth = 10;
    // With a character width of 10, 550 gives 55 characters, capped at 40; 100 gives 10; and 60
    // gives 6, raised to the minimum of 10.
    grid.columns = { { u"企业名称"_s, 550 }, { u"金额"_s, 100 }, { u"日期"_s, 60 } };
    ExportResult(a.query, &grid, u"query_p.db"_s);
    const QList<QVariantList> heads = fixture::rowsOf(u"bt_p.db"_s);
    QCOMPARE(heads.size(), 3);
    QCOMPARE(heads[0], (QVariantList { u"企业名称"_s, 40 })); // 55 characters, capped
    QCOMPARE(heads[1], (QVariantList { u"金额"_s, 10 })); // a number has no size: at least 10
    QCOMPARE(heads[2], (QVariantList { u"日期"_s, 10 }));

    // 120 / 10 gives 12 characters, under both the cap and above the minimum.
    grid.columns[0].width = 120;
    ExportResult(a.query, &grid, u"query_p.db"_s);
    QCOMPARE(fixture::rowsOf(u"bt_p.db"_s)[0], (QVariantList { u"企业名称"_s, 12 }));
}

void TestExportResult::printCopyFitsLongNumbers()
{
    // An average printed with all its digits gets a column it does not run out of.
    Answer a(u"select amount/7 平均 from \"src.db\""_s);
    ExportResult(a.query, nullptr, u"query_p.db"_s);
    const QList<QVariantList> heads = fixture::rowsOf(u"bt_p.db"_s);
    QCOMPARE(heads.size(), 1);
    // Both averages print with many decimals, so the width follows the longer one instead of the
    // minimum of 10.
    const int longest
        = int(std::max(store::displayText(1250.5 / 7).size(), store::displayText(-3.0 / 7).size()));
    QVERIFY(longest > 10);
    QCOMPARE(heads[0][1].toInt(), longest);
}

void TestExportResult::otherNamesLeaveColumnHeads()
{
    fixture::makeTable(u"bt_p.db"_s,
        { fixture::text(u"表头文字"_s, 255), { u"列宽度"_s, store::FieldType::SmallInt, 0, 0 } },
        { { u"keep"_s, 3 } });
    Answer a;
    // The capitalised name is not taken for the print copy, so bt_p.db stays untouched.
    ExportResult(a.query, nullptr, u"QUERY_P.DB"_s); // compared as written
    ExportResult(a.query, nullptr, u"other.db"_s);
    QCOMPARE(fixture::rowsOf(u"bt_p.db"_s), (QList<QVariantList> { { u"keep"_s, 3 } }));
}

void TestExportResult::spreadsheets()
{
    SKIP_WITHOUT_LINUX_PEER("python3");
    Answer a;
    ExportResult(a.query, nullptr, u"answer.csv"_s);
    QFile csv(u"answer.csv"_s);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // The csv starts with a heading row. Lines end in CRLF, nulls are empty, dates are written as
    // year-month-day, and -3 is written without decimals.
    QCOMPARE(csv.readAll(),
        QByteArray("\xEF\xBB\xBF")
            + u"企业名称,金额,日期\r\n高新区甲企业,1250.5,2012-12-31\r\n乙,-3,\r\n,,2013-01-02\r\n"_s
                  .toUtf8());

    ExportResult(a.query, nullptr, u"answer.xlsx"_s);
    const QJsonArray rows = readXlsx(m_dir->filePath(u"answer.xlsx"_s));
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[0].toArray(), (QJsonArray { u"企业名称"_s, u"金额"_s, u"日期"_s }));
    QCOMPARE(rows[1].toArray()[0].toString(), u"高新区甲企业"_s);
    QCOMPARE(rows[1].toArray()[1].toObject()[u"n"_s].toDouble(), 1250.5); // a number, not a text
    QCOMPARE(rows[1].toArray()[2].toObject()[u"n"_s].toDouble(), 41274.0); // 2012-12-31 as a serial date
    // Writing the xlsx leaves no ".new" file behind.
    QVERIFY(!QFile::exists(u"answer.xlsx.new"_s));
}

void TestExportResult::savedAsTheTypeChosen_data()
{
    QTest::addColumn<QString>("earlier"); // the dialog's name from the save before
    QTest::addColumn<QString>("answered"); // what the system dialog hands back
    QTest::addColumn<int>("type"); // position in exportFileTypes()
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("head"); // the file's first bytes
    // A native table file starts with the SQLite header.
    const QByteArray native = "SQLite format 3";
    // Type indexes 0, 1, 3 and 4 go with .db, .dbf, .xlsx and .csv in these rows. Here the system
    // dialog returns the filter's case-insensitive pattern in place of an extension, and the saved
    // name must get ".xlsx".
    QTest::newRow("csv, then xlsx: the dialog's pattern replaced")
        << u"q1_big_dbf.csv"_s << u"q1_big_dbf.[xX][lL][sS][xX]"_s << 3 << u"q1_big_dbf.xlsx"_s
        << QByteArray("PK");
    QTest::newRow("xlsx, then csv: the extension swapped")
        << u"q1.xlsx"_s << u"q1.csv"_s << 4 << u"q1.csv"_s << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("csv, then table") << u"q1.csv"_s << u"q1.db"_s << 0 << u"q1.db"_s << native;
    QTest::newRow("table, then dBase") << u"q1.db"_s << u"q1.dbf"_s << 1 << u"q1.dbf"_s << QByteArray("\x03");
    // An extension typed from the list outranks the type chosen in the dialog.
    QTest::newRow("a listed extension typed under another type")
        << QString() << u"q1.xlsx"_s << 0 << u"q1.xlsx"_s << QByteArray("PK");
    QTest::newRow("dBase in capitals stays")
        << QString() << u"Q1.DBF"_s << 1 << u"Q1.DBF"_s << QByteArray("\x03");
    QTest::newRow("bare name takes the type")
        << QString() << u"q1"_s << 3 << u"q1.xlsx"_s << QByteArray("PK");
    // A dot that starts no listed extension is kept as part of the name, and the chosen type's
    // extension is added after it.
    QTest::newRow("other dot kept, type added")
        << QString() << u"年报.2012"_s << 4 << u"年报.2012.csv"_s << QByteArray("\xEF\xBB\xBF");
}

void TestExportResult::savedAsTheTypeChosen()
{
    QFETCH(QString, earlier);
    QFETCH(QString, answered);
    QFETCH(int, type);
    QFETCH(QString, file);
    QFETCH(QByteArray, head);
    FakeServices services;
    FileDialog dialog(FileDialog::Mode::Save);
    // Each export type becomes its own filter, with itself as its only pattern.
    for (const QString& t : exportFileTypes())
        dialog.filters.append({ t, { t } });
    dialog.defaultExtension = u"*.db"_s;
    dialog.fileName = earlier;
    // FakeServices hands back this name and type index as the system dialog's answer.
    services.setNextFileName(answered, type);
    QVERIFY(dialog.execute());
    QCOMPARE(dialog.fileName, file);
    // The selected extension must match the saved file's suffix, not just the filter that was
    // picked.
    QCOMPARE(dialog.selectedExtension().toLower(), u'.' + QFileInfo(file).suffix().toLower());
    Answer a;
    ExportResult(a.query, nullptr, dialog.fileName);
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.read(head.size()), head);
    // Exactly one file whose name holds q1 must exist when the answer names q1, so no second copy
    // under another extension is written. The 年报 case writes none.
    QCOMPARE(QDir().entryList(QDir::Files).filter(u"q1"_s, Qt::CaseInsensitive).size(),
        answered.startsWith(u"q1"_s, Qt::CaseInsensitive) ? 1 : 0);
}

void TestExportResult::errorsNameTheFileInChinese_data()
{
    QTest::addColumn<QString>("fileName");
    for (const QString& t : exportFileTypes()) {
        // Dropping the type's first character turns a pattern such as "*.db" into the extension,
        // giving names like "gone/结果.db" in a folder that does not exist.
        const QString name = u"gone/结果"_s + t.mid(1);
        QTest::addRow("%s into a folder that is gone", qPrintable(t)) << name;
    }
    QTest::newRow("xlsx over a folder") << u"taken.xlsx"_s;
    QTest::newRow("csv over a folder") << u"taken.csv"_s;
}

void TestExportResult::errorsNameTheFileInChinese()
{
    QFETCH(QString, fileName);
    // The folders are made in every row, so the last two rows fail because a directory already
    // takes the file's name.
    QVERIFY(QDir().mkdir(u"taken.xlsx"_s) && QDir().mkdir(u"taken.csv"_s));
    Answer a;
    try {
        ExportResult(a.query, nullptr, fileName);
        QFAIL("saved");
    } catch (const store::StoreError& e) {
        const QString message = e.message();
        QVERIFY2(message.contains(QFileInfo(fileName).fileName()), qPrintable(message));
        // Four or more Latin letters in a row count as English. The path and file name are removed
        // first, since they hold such letters themselves.
        static const QRegularExpression english(u"[A-Za-z]{4,}"_s);
        QString reason = message;
        // The path is removed in native separators, the form the message shows it in.
        reason.remove(QDir::toNativeSeparators(QFileInfo(fileName).absolutePath()));
        reason.remove(QFileInfo(fileName).fileName());
        QVERIFY2(!reason.contains(english), qPrintable(message));
    }
}

void TestExportResult::transpose_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QStringList>("headings"); // the grid's
    // The first column, 字段名, holds the source headings; each source row becomes a column 字段1, 字段2.
    // Dates are shown in the system's short format, and the null date is empty.
    QTest::newRow("3 columns, 2 rows")
        << u"select name 企业名称, amount 金额, day 日期 from \"src.db\" where amount is not null order by amount"_s
        << QStringList { u"字段名"_s, u"字段1"_s, u"字段2"_s } << 60
        << QList<QStringList> { { u"企业名称"_s, u"乙"_s, u"高新区甲企业"_s },
               { u"金额"_s, u"-3"_s, u"1250.5"_s },
               { u"日期"_s, QString(),
                   QLocale::system().toString(QDate(2012, 12, 31), QLocale::ShortFormat) } }
        << QStringList();
    // With no text field, every column is 60 wide.
    QTest::newRow("no text fields: 60 wide")
        << u"select amount from \"src.db\" where amount > 0"_s << QStringList { u"字段名"_s, u"字段1"_s }
        << 60 << QList<QStringList> { { u"amount"_s, u"1250.5"_s } } << QStringList();
    // The widest text field sets every column to its size plus one.
    QTest::newRow("wide text field: its size plus one")
        << u"select name || '                                                            ' wide from \"src.db\" where amount > 0"_s
        << QStringList { u"字段名"_s, u"字段1"_s } << 73
        << QList<QStringList> { { u"wide"_s,
               u"高新区甲企业                                                            "_s } }
        << QStringList();
    const QString longHeading = u"高新技术企业年末从业人员中具有大学本科以上学历的科技活动人员合计"_s;
    // Headings passed in name the rows in place of the query's field names. The width is the
    // longest heading's GBK length plus one.
    QTest::newRow("rows named as the grid heads the columns")
        << u"select name, amount from \"src.db\" where amount > 0"_s
        << QStringList { u"字段名"_s, u"字段1"_s } << int(store::gbkLength(longHeading)) + 1
        << QList<QStringList> { { u"企业名称"_s, u"高新区甲企业"_s }, { longHeading, u"1250.5"_s } }
        << QStringList { u"企业名称"_s, longHeading };
}

void TestExportResult::transpose()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, columns);
    QFETCH(int, width);
    QFETCH(QList<QStringList>, rows);
    QFETCH(QStringList, headings);
    Answer a(sql);
    // The same query is both source and target, so it is reopened on the transposed table.
    TransposeResult(a.query, a.query, headings);
    // The target's statement is rewritten to read hljh.db.
    QCOMPARE(a.query.sqlText(), u"Select * from hljh.db"_s);
    QVERIFY(a.query.isOpen());
    store::Table t;
    t.setTableName(u"hljh.db"_s);
    t.open();
    QStringList names;
    for (const store::FieldDef& f : t.fieldDefs()) {
        names << f.name;
        QCOMPARE(f.type, store::FieldType::Text);
        QCOMPARE(f.size, width);
    }
    QCOMPARE(names, columns);
    QCOMPARE(a.query.recordCount(), int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < columns.size(); ++c)
            QCOMPARE(a.query.valueAt(r, c).toString(), rows[r][c]);
}

void TestExportResult::transposeTwiceReplacesTheTable()
{
    Answer a(u"select name, amount from \"src.db\""_s);
    TransposeResult(a.query, a.query); // 2 rows × 4 columns
    TransposeResult(a.query, a.query); // back: 4 rows × 3 columns
    QCOMPARE(a.query.recordCount(), 4);
    QCOMPARE(a.query.fieldCount(), 3);
    // The first transpose's field names come back as the first row, with 字段名 heading it.
    QCOMPARE(a.query.valueAt(0, 0).toString(), u"字段名"_s);
    QCOMPARE(a.query.valueAt(0, 1).toString(), u"name"_s);
    QCOMPARE(a.query.valueAt(0, 2).toString(), u"amount"_s);
    QCOMPARE(a.query.valueAt(1, 1).toString(), u"高新区甲企业"_s);
    // After two transposes the amount is text, so -3 comes back as "-3".
    QCOMPARE(a.query.valueAt(2, 2).toString(), u"-3"_s);
}

void TestExportResult::transposeOfTooManyRowsSaysWhatToDo()
{
    // Every row becomes a column, and a table holds only so many: the user reads why, in
    // the program's language, and how to go on; the answer stays as it was.
    QList<QVariantList> fifty;
    for (int i = 0; i < 50; ++i)
        fifty.append(QVariantList { i });
    // Joining the 50 rows with themselves gives 2500 rows, one column each once transposed.
    fixture::makeTable(u"n.db"_s, { { u"n"_s, store::FieldType::Integer, 0, 0 } }, fifty);
    Answer a(u"select a.n, b.n from \"n.db\" a, \"n.db\" b"_s);
    // The test holds only while 2500 is more than a table's field limit.
    QVERIFY(2500 > store::Table::maxFieldCount());
    try {
        TransposeResult(a.query, a.query);
        QFAIL("transposed 2,500 rows");
    } catch (const store::StoreError& e) {
        // The message gives the row count and tells the user to reduce the rows of the result.
        QVERIFY2(e.message().contains(u"2500"_s) && e.message().contains(u"减少结果的行数"_s),
            qPrintable(e.message()));
    }
    // The refused transpose leaves the query open with all its rows.
    QVERIFY(a.query.isOpen());
    QCOMPARE(a.query.recordCount(), 2500);
    // No half-made hljh.db is left behind.
    QVERIFY(!QFile::exists(u"hljh.db"_s));
}

// QTEST_GUILESS_MAIN runs the test without a GUI application.
QTEST_GUILESS_MAIN(TestExportResult)
#include "tst_ExportResult.moc"
