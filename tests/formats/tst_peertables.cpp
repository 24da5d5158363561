// Table files from other programs: dBase and FoxPro tables written by python-dbf or byte by
// byte from the published layouts, Paradox tables written by pxlib (plain and encrypted),
// in the code pages they declare, read by our readers and through `velto sql`.
#include "FormatTestSupport.h"

#include "cli/Cli.h"
#include "store/Query.h"
#include "store/Table.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <bit>
#include <cstring>

using namespace Qt::StringLiterals;
using namespace formats_test;
using store::CodePageDoubt;
using store::FieldType;
using store::ForeignTable;
using store::TableFormat;

namespace {

using Rows = QList<QVariantList>;

QString shown(const QVariant& v)
{
    if (v.isNull()) return u"null"_s;
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 17) + u" (double)"_s;
    return v.toString() + u" ("_s + QString::fromLatin1(v.typeName()) + u')';
}

void compareRows(ForeignTable& table, const Rows& expected)
{
    const auto rows = readRows(table);
    QCOMPARE(rows.size(), expected.size());
    for (qsizetype r = 0; r < rows.size(); ++r) {
        QCOMPARE(rows[r].second.size(), expected[r].size());
        for (qsizetype c = 0; c < expected[r].size(); ++c) {
            const QVariant& a = rows[r].second[c];
            const QVariant& e = expected[r][c];
            QVERIFY2(e.isNull() ? a.isNull() : a == e && a.typeId() == e.typeId(),
                qPrintable(
                    u"row %1 field %2: %3, expected %4"_s.arg(r + 1).arg(c + 1).arg(shown(a), shown(e))));
        }
    }
}

// ---- dBase built byte by byte -------------------------------------------------------------

struct DbfField
{
    QByteArray name;
    char type;
    int length;
    int decimals = 0;
    quint8 flags = 0;
};

void putLe(QByteArray& b, qsizetype at, quint64 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

QByteArray be(quint64 v, int bytes)
{
    QByteArray b(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        b[bytes - 1 - i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// A double as dBase 7 and Paradox keep it: high byte first, sortable as bytes.
QByteArray flipped(double d)
{
    quint64 bits = std::bit_cast<quint64>(d);
    bits = (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
    return be(bits, 8);
}

// A table of the given version: 32-byte descriptors, or 48-byte ones after a 68-byte header
// for dBase 7. `records` are whole records (deletion flag first); `recordSize` 0 counts the fields.
QByteArray dbfFile(quint8 version, quint8 mark, const QList<DbfField>& fields,
    const QList<QByteArray>& records, int recordSize = 0, const QByteArray& driverName = {})
{
    const bool level7 = (version & 0x07) == 4;
    const int descriptor = level7 ? 48 : 32;
    const int start = level7 ? 68 : 32;
    const bool foxPro = version == 0x30 || version == 0x31 || version == 0x32;
    const int headerSize = start + int(fields.size()) * descriptor + 1 + (foxPro ? 263 : 0);
    int size = 1;
    for (const DbfField& f : fields)
        size += f.length;
    QByteArray h(headerSize, '\0');
    h[0] = char(version);
    h[1] = 124, h[2] = 1, h[3] = 15;
    putLe(h, 4, quint64(records.size()), 4);
    putLe(h, 8, quint64(headerSize), 2);
    putLe(h, 10, quint64(recordSize ? recordSize : size), 2);
    h[29] = char(mark);
    if (level7) h.replace(32, driverName.size(), driverName);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const DbfField& f = fields[i];
        const qsizetype d = start + i * descriptor;
        h.replace(d, f.name.size(), f.name);
        const qsizetype t = level7 ? d + 32 : d + 11;
        h[t] = f.type;
        h[t + (level7 ? 1 : 5)] = char(f.length);
        h[t + (level7 ? 2 : 6)] = char(f.decimals);
        if (!level7) h[d + 18] = char(f.flags);
    }
    h[start + fields.size() * descriptor] = '\r';
    QByteArray out = h;
    for (const QByteArray& r : records)
        out += r;
    return out + '\x1A';
}

// A dBase II table: record count and length in the first 8 bytes, 16-byte field descriptors,
// the records after a fixed 521-byte header. `end` follows the last descriptor when there is room.
QByteArray dbase2File(const QList<DbfField>& fields, const QList<QByteArray>& records, char end = '\r')
{
    QByteArray h(521, '\0');
    h[0] = 0x02;
    putLe(h, 1, quint64(records.size()), 2);
    h[3] = 12, h[4] = 31, h[5] = 84;
    int size = 1;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const DbfField& f = fields[i];
        const qsizetype d = 8 + i * 16;
        h.replace(d, f.name.size(), f.name);
        h[d + 11] = f.type;
        h[d + 12] = char(f.length);
        putLe(h, d + 13, quint64(size), 2);
        h[d + 15] = char(f.decimals);
        size += f.length;
    }
    if (fields.size() < 32) h[8 + fields.size() * 16] = end;
    putLe(h, 6, quint64(size), 2);
    QByteArray out = h;
    for (const QByteArray& r : records)
        out += r;
    return out + '\x1A';
}

// A Visual FoxPro datetime: the Julian day, then milliseconds since midnight.
QByteArray foxDateTime(const QDate& day, quint32 ms)
{
    QByteArray b(8, '\0');
    putLe(b, 0, quint64(day.toJulianDay()), 4);
    putLe(b, 4, ms, 4);
    return b;
}

// The dBase 7 and Visual FoxPro cases: the file, its memo file when it has one, the
// expected field names and rows.
struct HandCase
{
    QByteArray dbf;
    QByteArray memo; // written as .dbt
    QStringList names;
    Rows rows;
};

HandCase foxBase()
{
    return { dbfFile(0x02, 0x00, { { "NAME", 'C', 5 }, { "QTY", 'N', 4 } },
                 { " abc    12", "*gone    1", " \xB8\xDF     -3" }),
        {}, { u"NAME"_s, u"QTY"_s }, { { u"abc"_s, qint64(12) }, { u"高"_s, qint64(-3) } } };
}

HandCase visualFoxProVarchar()
{
    // _NullFlags bits in field order: V takes its length bit, then its null bit; Q its
    // length bit; the autoincrement I is not nullable.
    const QList<DbfField> fields = { { "V", 'V', 6, 0, 0x02 }, { "Q", 'Q', 4, 0, 0x04 },
        { "ID", 'I', 4, 0, 0x0C }, { "_NullFlags", '0', 1, 0, 0x05 } };
    auto record = [](const QByteArray& v, quint32 id, quint8 flags) {
        QByteArray r = " " + v + QByteArray(4, '\x01');
        QByteArray n(4, '\0');
        putLe(n, 0, id, 4);
        return r + n + char(flags);
    };
    QByteArray shortValue("ab\0\0\0\x02", 6);
    return { dbfFile(0x32, 0x03, fields,
                 { record("abcdef", 1, 0x00), record(shortValue, 2, 0x01),
                     record(QByteArray(6, '\0'), 3, 0x02), record("caf\xE9  ", 4, 0x00) }),
        {}, { u"V"_s, u"Q"_s, u"ID"_s },
        { { u"abcdef"_s, QVariant(), qint64(1) }, { u"ab"_s, QVariant(), qint64(2) },
            { QVariant(), QVariant(), qint64(3) }, { u"café  "_s, QVariant(), qint64(4) } } };
}

HandCase dbase7()
{
    const QList<DbfField> fields = { { "NAME", 'C', 6 }, { "N", 'I', 4 }, { "AUTO", '+', 4 }, { "D", 'O', 8 },
        { "TS", '@', 8 }, { "DAY", 'D', 8 }, { "NOTE", 'M', 10 } };
    // 2024-01-15 is day 738900 counting 0001-01-01 as day 1.
    const double ms = 738900.0 * 86400000.0 + 3723000.0;
    const QByteArray row1 = " caf\xE9  " + be(quint32(-5) ^ 0x80000000u, 4) + be(1u ^ 0x80000000u, 4)
        + flipped(-2.5) + flipped(ms) + "20240115" + "         1";
    const QByteArray row2 = " " + QByteArray(6, ' ') + QByteArray(4, '\0') + be(2u ^ 0x80000000u, 4)
        + QByteArray(8, '\0') + QByteArray(8, '\0') + "        " + "          ";
    // A dBase IV memo file with 64-byte blocks: the header names the size.
    QByteArray memo(64, '\0');
    putLe(memo, 0, 3, 4);
    putLe(memo, 20, 64, 2);
    QByteArray block = QByteArray("\xFF\xFF\x08\x00", 4) + QByteArray(4, '\0')
        + "Gr\xF6\xDF"
          "e";
    putLe(block, 4, quint64(block.size()), 4);
    memo += block + QByteArray(128 - 64 - block.size(), '\0');
    return { dbfFile(0x8C, 0x00, fields, { row1, row2 }, 0, "DBWINUS0"), memo,
        { u"NAME"_s, u"N"_s, u"AUTO"_s, u"D"_s, u"TS"_s, u"DAY"_s, u"NOTE"_s },
        { { u"café"_s, qint64(-5), qint64(1), -2.5, u"2024-01-15 01:02:03"_s, QDate(2024, 1, 15),
              u"Größe"_s },
            { QVariant(), QVariant(), qint64(2), QVariant(), QVariant(), QVariant(), QVariant() } } };
}

HandCase tolerated()
{
    // The header's record length forgets the deletion flag, and the name repeats.
    return { dbfFile(0x03, 0x7A, { { "Point_ID", 'C', 3 }, { "Point_ID", 'C', 3 }, { "Point_ID_2", 'C', 1 } },
                 { " a  b  x", "*c  d  y" }, 7),
        {}, { u"Point_ID"_s, u"Point_ID_2"_s, u"Point_ID_2_2"_s }, { { u"a"_s, u"b"_s, u"x"_s } } };
}

HandCase dbase2()
{
    return {
        dbase2File({ { "NAME", 'C', 8 }, { "QTY", 'N', 5 }, { "PRICE", 'N', 7, 2 }, { "OK", 'L', 1 } },
            { " Widget     12  19.95T", "*Gone        1   1.00F", " \xB8\xDF\xD0\xC2       -3   0.50F" }),
        {}, { u"NAME"_s, u"QTY"_s, u"PRICE"_s, u"OK"_s },
        { { u"Widget"_s, qint64(12), 19.95, true }, { u"高新"_s, qint64(-3), 0.5, false } }
    };
}

HandCase dbase2Full()
{
    // Every descriptor used: the header has no room for an end mark.
    QList<DbfField> fields;
    QStringList names;
    QVariantList row;
    QByteArray record = " ";
    for (int i = 1; i <= 32; ++i) {
        fields.append({ "F" + QByteArray::number(i), 'C', 1 });
        names << u"F%1"_s.arg(i);
        row << QString(QChar(u'A' + (i - 1) % 26));
        record += char('A' + (i - 1) % 26);
    }
    return { dbase2File(fields, { record }), {}, names, { row } };
}

HandCase dbase2ZeroEnd()
{
    return { dbase2File({ { "N", 'N', 3 } }, { " 7  ", " -1 " }, '\0'), {}, { u"N"_s },
        { { qint64(7) }, { qint64(-1) } } };
}

HandCase visualFoxProDateTime()
{
    // Visual FoxPro stores 22:34:50 as 81289999 ms; a time a half second before midnight is the next day.
    const QDate day(2024, 1, 15);
    return { dbfFile(0x30, 0x03, { { "TS", 'T', 8 } },
                 { " " + foxDateTime(day, 81289999), " " + foxDateTime(day, 81290000),
                     " " + foxDateTime(day, 81289499), " " + foxDateTime(day, 86399500),
                     " " + foxDateTime(day, 0), " " + QByteArray(8, '\0') }),
        {}, { u"TS"_s },
        { { u"2024-01-15 22:34:50"_s }, { u"2024-01-15 22:34:50"_s }, { u"2024-01-15 22:34:49"_s },
            { u"2024-01-16 00:00:00"_s }, { u"2024-01-15 00:00:00"_s }, { QVariant() } } };
}

HandCase noFields()
{
    return { dbfFile(0x03, 0x00, {}, { " ", " " }), {}, {}, { {}, {} } };
}

// ---- writers nobody here wrote -------------------------------------------------------------

void writeWithPythonDbf(const QString& path, const QString& type, const QString& codePage,
    const QString& fields, const QByteArray& rows, const QByteArray& deleted)
{
    const QByteArray request
        = "{\"path\": " + QJsonDocument(QJsonArray { path }).toJson(QJsonDocument::Compact).mid(1).chopped(1)
        + ", \"type\": \"" + type.toLatin1() + "\", \"codepage\": \"" + codePage.toLatin1()
        + "\", \"fields\": \"" + fields.toUtf8() + "\", \"rows\": " + rows + ", \"deleted\": " + deleted
        + "}";
    run(u"/usr/bin/python3"_s, { sourceFile(u"tests/formats/dbf_writer.py"_s) }, request);
}

int sql(const QStringList& args, QString* out, QString* err)
{
    QTextStream o(out), e(err);
    const int status = cli::sqlCommand(args, o, e);
    o.flush();
    e.flush();
    return status;
}

} // namespace

Q_DECLARE_METATYPE(HandCase)

class TestPeerTables : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void dbaseFromPythonDbf_data();
    void dbaseFromPythonDbf();
    void dbaseByHand_data();
    void dbaseByHand();
    void invalidValuesAreNamed();
    void missingMemoFile();
    void codePageFromCpgFile_data();
    void codePageFromCpgFile();
    void codePageChosenForAFile_data();
    void codePageChosenForAFile();
    void paradoxFromPxlib_data();
    void paradoxFromPxlib();
    void paradoxDeclaringUtf8();
    void paradoxBcdFirstByte_data();
    void paradoxBcdFirstByte();
    void paradoxLastBlock();
    void paradox3HeaderOfAnySize();
    void veltoSql();

private:
    QTemporaryDir m_dir;
};

void TestPeerTables::init()
{
    ForeignTable::takeReadNotes();
    ForeignTable::takeCodePageDoubts();
    ForeignTable::setCodePageOverride(0);
}

void TestPeerTables::dbaseFromPythonDbf_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("codePage");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<QList<FieldType>>("types");
    QTest::addColumn<Rows>("expected");

    QTest::newRow("Visual FoxPro, every type, code page 1252")
        << u"vfp"_s << u"cp1252"_s
        << u"name C(20) NULL; amt Y NULL; dbl B NULL; cnt I NULL; ts T NULL; day D NULL; ok L NULL; note M NULL; num N(10,2) NULL"_s
        << QByteArray(R"([["química", {"decimal": "12.3456"}, 1.5, -7, {"datetime": "2024-01-15 01:02:03"},
              {"date": "2024-01-15"}, true, "memo ä ß", {"decimal": "3.25"}],
              [null, null, null, null, null, null, null, null, null],
              ["gone", null, null, 1, null, null, false, null, null]])")
        << QList<FieldType> { FieldType::Text, FieldType::Float, FieldType::Float, FieldType::Integer,
               FieldType::Text, FieldType::Date, FieldType::Logical, FieldType::Memo, FieldType::Float }
        << Rows { { u"química"_s, 12.3456, 1.5, qint64(-7), u"2024-01-15 01:02:03"_s, QDate(2024, 1, 15),
                      true, u"memo ä ß"_s, 3.25 },
               // python-dbf sets no null flags: a currency, double or integer it was given no
               // value for holds zero, and reads back so in python-dbf too.
               { QVariant(), 0.0, 0.0, qint64(0), QVariant(), QVariant(), QVariant(), QVariant(),
                   QVariant() } };
    QTest::newRow("Visual FoxPro, Cyrillic 866")
        << u"vfp"_s << u"cp866"_s << u"name C(20) NULL; note M NULL"_s
        << QByteArray(R"([["Привет, мир", "Заметка"], ["gone", null]])")
        << QList<FieldType> { FieldType::Text, FieldType::Memo }
        << Rows { { u"Привет, мир"_s, u"Заметка"_s } };
    QTest::newRow("Visual FoxPro, Thai 874")
        << u"vfp"_s << u"cp874"_s << u"name C(20) NULL"_s << QByteArray(R"([["ภาษาไทย"], ["gone"]])")
        << QList<FieldType> { FieldType::Text } << Rows { { u"ภาษาไทย"_s } };
    QTest::newRow("Visual FoxPro, Big5 950")
        << u"vfp"_s << u"cp950"_s << u"name C(20) NULL"_s << QByteArray(R"([["資料庫管理"], ["gone"]])")
        << QList<FieldType> { FieldType::Text } << Rows { { u"資料庫管理"_s } };
    QTest::newRow("FoxPro 2, Windows Cyrillic 1251, memo in .fpt")
        << u"fp"_s << u"cp1251"_s << u"name C(20); note M; day D"_s
        << QByteArray(R"([["Москва", "Длинная заметка", {"date": "1999-12-31"}], ["gone", null, null]])")
        << QList<FieldType> { FieldType::Text, FieldType::Memo, FieldType::Date }
        << Rows { { u"Москва"_s, u"Длинная заметка"_s, QDate(1999, 12, 31) } };
    QTest::newRow("dBase III, DOS 437, memo in .dbt")
        << u"db3"_s << u"cp437"_s << u"name C(20); note M; qty N(5,0)"_s
        << QByteArray(R"([["Müller", "Größe", 42], ["gone", null, null]])")
        << QList<FieldType> { FieldType::Text, FieldType::Memo, FieldType::Integer }
        << Rows { { u"Müller"_s, u"Größe"_s, qint64(42) } };
    QTest::newRow("dBase III, UTF-8 marked 0xF0")
        << u"db3"_s << u"utf8"_s << u"name C(20); note M"_s
        << QByteArray(R"([["高新区 Müller", "备注 ß"], ["gone", null]])")
        << QList<FieldType> { FieldType::Text, FieldType::Memo }
        << Rows { { u"高新区 Müller"_s, u"备注 ß"_s } };
    QTest::newRow("dBase III, GBK marked 0x4D")
        << u"db3"_s << u"cp936"_s << u"name C(20); qty N(5,0)"_s
        << QByteArray(R"([["高新区", 1], ["gone", 2]])")
        << QList<FieldType> { FieldType::Text, FieldType::Integer } << Rows { { u"高新区"_s, qint64(1) } };
}

void TestPeerTables::dbaseFromPythonDbf()
{
    SKIP_WITHOUT_LINUX_PEER("python3 with dbf");
    QFETCH(QString, type);
    QFETCH(QString, codePage);
    QFETCH(QString, fields);
    QFETCH(QByteArray, rows);
    QFETCH(QList<FieldType>, types);
    QFETCH(Rows, expected);
    const QString path = m_dir.filePath(u"%1_%2.dbf"_s.arg(type, codePage));
    const QByteArray deleted
        = "[" + QByteArray::number(QJsonDocument::fromJson(rows).array().size() - 1) + "]";
    writeWithPythonDbf(path, type, codePage, fields, rows, deleted);
    auto table = ForeignTable::open(path, TableFormat::Dbase);
    QCOMPARE(table->schema().fields.size(), types.size());
    for (qsizetype i = 0; i < types.size(); ++i)
        QCOMPARE(table->schema().fields[i].type, types[i]);
    compareRows(*table, expected);
    // Only our own layout in GBK may be edited: anything else would mix layouts or encodings.
    QCOMPARE(table->isWritable(), type == u"db3"_s && codePage == u"cp936"_s);
    QVERIFY2(ForeignTable::takeReadNotes().isEmpty(), "a clean table reads without remarks");
}

void TestPeerTables::dbaseByHand_data()
{
    QTest::addColumn<HandCase>("table");
    QTest::newRow("FoxBase 0x02") << foxBase();
    QTest::newRow("dBase II 0x02: count and length at 1 and 6, 16-byte descriptors") << dbase2();
    QTest::newRow("dBase II, all 32 descriptors used") << dbase2Full();
    QTest::newRow("dBase II, field list ended by a zero byte") << dbase2ZeroEnd();
    QTest::newRow("Visual FoxPro 0x30: datetimes to the nearest second") << visualFoxProDateTime();
    QTest::newRow("Visual FoxPro 0x32: varchar, varbinary, autoincrement, _NullFlags")
        << visualFoxProVarchar();
    QTest::newRow("dBase 7 0x8C: long, autoincrement, double, timestamp, memo of 64-byte blocks") << dbase7();
    QTest::newRow("record length one short, repeated names") << tolerated();
    QTest::newRow("no fields") << noFields();
}

void TestPeerTables::dbaseByHand()
{
    QFETCH(HandCase, table);
    static int n = 0;
    const QString path = m_dir.filePath(u"hand%1.dbf"_s.arg(++n));
    QVERIFY(writeBytes(path, table.dbf));
    if (!table.memo.isEmpty()) QVERIFY(writeBytes(m_dir.filePath(u"hand%1.dbt"_s.arg(n)), table.memo));
    std::unique_ptr<ForeignTable> t;
    const QString error = storeErrorOf([&] { t = ForeignTable::open(path, TableFormat::Dbase); });
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList names;
    for (const auto& f : t->schema().fields)
        names << f.name;
    QCOMPARE(names, table.names);
    compareRows(*t, table.rows);

    // What the reader takes can be asked through SQL and opened as a table as well.
    store::Query q;
    q.setSql(u"select count(*) from \"%1\""_s.arg(path));
    const QString sqlError = storeErrorOf([&] { q.open(); });
    QVERIFY2(sqlError.isEmpty(), qPrintable(sqlError));
    QCOMPARE(q.value(0).toInt(), int(table.rows.size()));
    store::Table opened;
    opened.setTableName(path);
    const QString openError = storeErrorOf([&] { opened.open(); });
    QVERIFY2(openError.isEmpty(), qPrintable(openError));
    QCOMPARE(opened.recordCount(), int(table.rows.size()));
}

void TestPeerTables::invalidValuesAreNamed()
{
    // A date that is not one and bytes GBK does not hold: the row reads, the value says what
    // it can, and the remark names the rows.
    const QString path = m_dir.filePath(u"odd.dbf"_s);
    QVERIFY(writeBytes(path,
        dbfFile(0x03, 0x7A, { { "NAME", 'C', 6 }, { "DAY", 'D', 8 } },
            { " ab\xFF"
              "cd 20240115",
                " \xB8\xDF    NotAYear", " x     00000000",
                " qu\xED"
                "   2024023a",
                QByteArray(" ab\x81", 4) + "   20240230" })));
    auto table = ForeignTable::open(path, TableFormat::Dbase);
    compareRows(*table,
        { { u"ab\uFFFDcd"_s, QDate(2024, 1, 15) }, { u"高"_s, QVariant() }, { u"x"_s, QVariant() },
            { u"qu\uFFFD"_s, QVariant() }, { u"ab\uFFFD"_s, QVariant() } });
    const QStringList notes = ForeignTable::takeReadNotes();
    QCOMPARE(notes,
        (QStringList {
            u"dBase 表 odd.dbf 第 1、4、5 行的字段 NAME 有不能按代码页 936 解码的字节，已标为 \uFFFD"_s,
            u"dBase 表 odd.dbf 第 2、4、5 行的字段 DAY 不是有效日期，按空值读出"_s }));
}

void TestPeerTables::missingMemoFile()
{
    // The memo file went astray: the office's other columns still read, the memos are empty.
    const QString path = m_dir.filePath(u"nomemo.dbf"_s);
    QVERIFY(writeBytes(path,
        dbfFile(0x83, 0x7A, { { "NAME", 'C', 4 }, { "NOTE", 'M', 10 }, { "QTY", 'N', 3 } },
            { " \xB8\xDF\xD0\xC2         1 12", " ab             -5" })));
    auto table = ForeignTable::open(path, TableFormat::Dbase);
    compareRows(*table, { { u"高新"_s, QVariant(), qint64(12) }, { u"ab"_s, QVariant(), qint64(-5) } });
    QCOMPARE(ForeignTable::takeReadNotes(),
        QStringList { u"dBase 表 nomemo.dbf 的备注文件 nomemo.dbt 不存在，备注字段按空值读出"_s });
    // Writing would leave the memo links pointing nowhere.
    QVERIFY(!table->isWritable());
    QCOMPARE(storeErrorOf([&] {
        table->append({ u"x"_s, u"y"_s, qint64(1) });
    }),
        u"dBase 表 nomemo.dbf 的备注文件 nomemo.dbt 不存在，只能读取"_s);
}

void TestPeerTables::codePageFromCpgFile_data()
{
    QTest::addColumn<QByteArray>("cpg");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("clean");
    const QByteArray utf8 = u"高新区 ä"_s.toUtf8();
    QTest::newRow("UTF-8") << QByteArray("UTF-8") << utf8 << u"高新区 ä"_s << true;
    QTest::newRow("utf8 with a line end") << QByteArray("utf8\r\n") << utf8 << u"高新区 ä"_s << true;
    QTest::newRow("65001") << QByteArray("65001") << utf8 << u"高新区 ä"_s << true;
    QTest::newRow("ANSI 1251") << QByteArray("ANSI 1251") << QByteArray("\xCC\xE8\xF0") << u"Мир"_s << true;
    QTest::newRow("CP936") << QByteArray("CP936") << QByteArray("\xB8\xDF") << u"高"_s << true;
    QTest::newRow("unknown: GBK") << QByteArray("ISO-2022-KR") << QByteArray("\xB8\xDF") << u"高"_s << true;
    // UTF-8 bytes that are not one: marked, never dropped.
    QTest::newRow("UTF-8, broken") << QByteArray("UTF-8")
                                   << QByteArray("a\xE9"
                                                 "b")
                                   << u"a\uFFFDb"_s << false;
}

void TestPeerTables::codePageFromCpgFile()
{
    QFETCH(QByteArray, cpg);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(bool, clean);
    static int n = 0;
    const QString path = m_dir.filePath(u"cpg%1.dbf"_s.arg(++n));
    QVERIFY(writeBytes(
        path, dbfFile(0x03, 0x00, { { "NAME", 'C', 20 } }, { " " + bytes.leftJustified(20, ' ') })));
    QVERIFY(writeBytes(m_dir.filePath(u"cpg%1.cpg"_s.arg(n)), cpg));
    compareRows(*ForeignTable::open(path, TableFormat::Dbase), { { text } });
    QCOMPARE(ForeignTable::takeReadNotes().isEmpty(), clean);
}

void TestPeerTables::codePageChosenForAFile_data()
{
    QTest::addColumn<int>("mark");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("doubtedPage"); // 0: the file reads cleanly, nothing to choose
    QTest::addColumn<bool>("declared");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("text");
    const QByteArray utf8 = u"高新区 ä"_s.toUtf8();
    QTest::newRow("UTF-8, no mark") << 0x00 << utf8 << 936 << false << 65001 << u"高新区 ä"_s;
    QTest::newRow("Windows Cyrillic, no mark")
        << 0x00 << QByteArray("\xCC\xE8\xF0") << 936 << false << 1251 << u"Мир"_s;
    QTest::newRow("marked UTF-8 but GBK")
        << 0xF0 << QByteArray("\xB8\xDF\xD0\xC2") << 65001 << true << 936 << u"高新"_s;
    QTest::newRow("GBK, clean") << 0x7A << QByteArray("\xB8\xDF") << 0 << true << 0 << u"高"_s;
}

// The user's choice for one file that did not read cleanly: the read says which file and in
// which page, the choice reads it right, and other files keep their own marks.
void TestPeerTables::codePageChosenForAFile()
{
    QFETCH(int, mark);
    QFETCH(QByteArray, bytes);
    QFETCH(int, doubtedPage);
    QFETCH(bool, declared);
    QFETCH(int, chosen);
    QFETCH(QString, text);
    static int n = 0;
    const QString path = m_dir.filePath(u"chosen%1.dbf"_s.arg(++n));
    const QString other = m_dir.filePath(u"other%1.dbf"_s.arg(n));
    const QByteArray gbk = dbfFile(
        0x03, 0x00, { { "NAME", 'C', 20 } }, { " " + QByteArray("\xB8\xDF").leftJustified(20, ' ') });
    QVERIFY(writeBytes(
        path, dbfFile(0x03, quint8(mark), { { "NAME", 'C', 20 } }, { " " + bytes.leftJustified(20, ' ') })));
    QVERIFY(writeBytes(other, gbk));

    readRows(*ForeignTable::open(path, TableFormat::Dbase));
    const QList<CodePageDoubt> doubts = ForeignTable::takeCodePageDoubts();
    if (doubtedPage == 0) {
        QVERIFY(doubts.isEmpty());
        return;
    }
    QCOMPARE(doubts.size(), 1);
    QCOMPARE(doubts[0].path, QFileInfo(path).absoluteFilePath());
    QCOMPARE(doubts[0].codePage, doubtedPage);
    QCOMPARE(doubts[0].declared, declared);

    // The choice goes before the file's mark and before the command line's page.
    ForeignTable::setCodePageOverride(1252);
    ForeignTable::setCodePageFor(path, chosen);
    ForeignTable::takeReadNotes();
    compareRows(*ForeignTable::open(path, TableFormat::Dbase), { { text } });
    QCOMPARE(ForeignTable::takeReadNotes(), QStringList());
    QVERIFY(ForeignTable::takeCodePageDoubts().isEmpty());
    ForeignTable::setCodePageOverride(0);
    compareRows(*ForeignTable::open(other, TableFormat::Dbase), { { u"高"_s } });

    ForeignTable::setCodePageFor(path, 0);
    readRows(*ForeignTable::open(path, TableFormat::Dbase));
    QCOMPARE(ForeignTable::takeCodePageDoubts().size(), 1);
    QCOMPARE(storeErrorOf([&] { ForeignTable::setCodePageFor(path, 12345); }), u"不支持代码页 12345"_s);
}

void TestPeerTables::paradoxFromPxlib_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<Rows>("rows");

    Rows many;
    for (int i = 1; i <= 300; ++i)
        many.append({ u"第%1行"_s.arg(i), qint64(i), i % 7 ? QVariant(u"备注%1"_s.arg(i)) : QVariant() });
    const QString manyFields = u"T:A12\tN:I\tM:M14"_s;
    QTest::newRow("Paradox 7 encrypted, memos, several blocks")
        << 70 << 936 << u"secret"_s << manyFields << many;
    QTest::newRow("Paradox 5 encrypted") << 50 << 936 << u"Pa$$w0rd"_s << manyFields << many;
    QTest::newRow("Paradox 3 encrypted")
        << 30 << 936 << u"x"_s << u"T:A12\tN:I"_s << Rows { { u"甲"_s, qint64(1) }, { u"乙"_s, qint64(2) } };
    QTest::newRow("Paradox 7, Cyrillic 866")
        << 70 << 866 << QString() << u"NAME:A20\tNOTE:M11"_s
        << Rows { { u"Привет"_s, u"Длинная заметка о чём-то"_s }, { u"Мир"_s, QVariant() } };
    QTest::newRow("Paradox 5, Western 1252")
        << 50 << 1252 << QString() << u"NAME:A20"_s << Rows { { u"química"_s }, { u"Ærø"_s } };
    QTest::newRow("Paradox 7, Big5 950")
        << 70 << 950 << QString() << u"NAME:A20"_s << Rows { { u"資料庫"_s } };
    // Formatted memo, OLE-sized and graphic-sized pointers need no leader.
    QTest::newRow("formatted memo of size 10")
        << 70 << 936 << QString() << u"ID:S\tFM:F10\tM:M10\tOL:O10\tGR:G10"_s
        << Rows { { qint64(1), u"格式备注正文"_s, u"备注"_s, QVariant(), QVariant() },
               { qint64(2), QVariant(), QVariant(), QVariant(), QVariant() } };
    // pxlib 0.6.8 writes no digits for a BCD without decimals, so precision starts at 1 here.
    QTest::newRow("BCD of every precision")
        << 70 << 936 << QString() << u"B1:#1\tB2:#2\tB15:#15\tB32:#32"_s
        << Rows { { 123.5, -12.34, 0.125, 0.12345678901234568 }, { -9999999.5, 0.5, -1.5, -0.5 },
               { QVariant(), QVariant(), QVariant(), QVariant() } };
    QTest::newRow("BCD of 32 decimals") << 70 << 936 << QString() << u"B32:#32\tB4:#4"_s
                                        << Rows { { 0.123, 0.123 }, { -0.123, -0.123 }, { 0.9999, 0.9999 } };
}

void TestPeerTables::paradoxFromPxlib()
{
    SKIP_WITHOUT_LINUX_PEER("px_fixture_gen (pxlib)");
    QFETCH(int, version);
    QFETCH(int, codePage);
    QFETCH(QString, password);
    QFETCH(QString, fields);
    QFETCH(Rows, rows);
    static int n = 0;
    const QString path = m_dir.filePath(u"px%1.db"_s.arg(++n));
    writeParadox(path, version, fields, rows, codePage, password);
    QCOMPARE(store::formatOf(path), TableFormat::Paradox);
    auto table = ForeignTable::open(path, TableFormat::Paradox);
    compareRows(*table, rows);
    QVERIFY2(ForeignTable::takeReadNotes().isEmpty(), "a clean table reads without remarks");
}

void TestPeerTables::paradoxDeclaringUtf8()
{
    SKIP_WITHOUT_LINUX_PEER("px_fixture_gen (pxlib)");
    // pxlib cannot write UTF-8: its table with the header's code page and the text swapped.
    const QString path = m_dir.filePath(u"utf8.db"_s);
    writeParadox(path, 70, u"NAME:A20"_s, { { u"abcdefghijkl"_s } });
    QByteArray bytes = readBytes(path);
    const qsizetype at = bytes.indexOf("abcdefghijkl");
    QVERIFY(at > 0);
    bytes.replace(at, 12, u"高新区 ä"_s.toUtf8());
    bytes[0x6A] = char(0xE9), bytes[0x6B] = char(0xFD);
    QVERIFY(writeBytes(path, bytes));
    compareRows(*ForeignTable::open(path, TableFormat::Paradox), { { u"高新区 ä"_s } });
    QVERIFY(ForeignTable::takeReadNotes().isEmpty());
}

void TestPeerTables::paradoxBcdFirstByte_data()
{
    QTest::addColumn<int>("positive"); // first byte of 0.123, both fields
    QTest::addColumn<int>("negative"); // first byte of -0.123
    QTest::newRow("pxlib: sign, 0x40 and the decimals") << -1 << -1;
    QTest::newRow("sign and decimals, negative inverted whole") << 0xA0 << 0x5F;
    QTest::newRow("sign only") << 0x80 << 0x00;
}

// Only the header says where the point goes: what else the first byte of a value holds
// differs between writers, and values read wrong when it was trusted.
void TestPeerTables::paradoxBcdFirstByte()
{
    SKIP_WITHOUT_LINUX_PEER("px_fixture_gen (pxlib)");
    QFETCH(int, positive);
    QFETCH(int, negative);
    static int n = 0;
    const QString path = m_dir.filePath(u"bcd%1.db"_s.arg(++n));
    const Rows rows { { 0.123, 0.123 }, { -0.123, -0.123 }, { 0.9999, 0.9999 } };
    writeParadox(path, 70, u"B32:#32\tB4:#4"_s, rows);
    QByteArray bytes = readBytes(path);
    const qsizetype block = qsizetype(quint8(bytes[2])) | qsizetype(quint8(bytes[3])) << 8;
    for (int r = 0; r < 3; ++r) {
        for (int f = 0; f < 2; ++f) {
            const qsizetype at = block + 6 + r * 34 + f * 17;
            const int first = r == 1 ? negative : positive;
            if (first >= 0) bytes[at] = char(first);
        }
    }
    QVERIFY(writeBytes(path, bytes));
    compareRows(*ForeignTable::open(path, TableFormat::Paradox), rows);
}

void TestPeerTables::paradoxLastBlock()
{
    SKIP_WITHOUT_LINUX_PEER("px_fixture_gen (pxlib)");
    const QString path = m_dir.filePath(u"short.db"_s);
    Rows rows;
    for (int i = 1; i <= 100; ++i)
        rows.append({ u"行%1"_s.arg(i), qint64(i) });
    writeParadox(path, 70, u"T:A10\tN:I"_s, rows);
    const QByteArray whole = readBytes(path);
    // 14-byte records, 2048-byte blocks of 146 rows: the single block ends after 100 rows.
    const int end = 0x800 + 6 + 100 * 14;
    QCOMPARE(whole.size(), 0x800 + 0x800);
    QVERIFY(writeBytes(path, whole.left(end)));
    compareRows(*ForeignTable::open(path, TableFormat::Paradox), rows);
    QVERIFY(writeBytes(path, whole.left(end - 14 * 3 - 5)));
    QCOMPARE(storeErrorOf([&] { readRows(*ForeignTable::open(path, TableFormat::Paradox)); }),
        u"Paradox 表 short.db 的文件头说有 100 行，文件里只有 96 行，缺少 4 行"_s);
}

void TestPeerTables::paradox3HeaderOfAnySize()
{
    SKIP_WITHOUT_LINUX_PEER("px_fixture_gen (pxlib)");
    // The DOS versions wrote headers of any size; the data blocks follow it.
    const QString path = m_dir.filePath(u"dos.db"_s);
    const Rows rows = { { u"甲"_s, qint64(1) }, { u"乙"_s, qint64(2) } };
    writeParadox(path, 30, u"T:A10\tN:I"_s, rows);
    QByteArray bytes = readBytes(path);
    bytes = bytes.left(0x300) + bytes.mid(0x800);
    bytes[2] = 0x00, bytes[3] = 0x03;
    QVERIFY(writeBytes(path, bytes));
    QCOMPARE(store::formatOf(path), TableFormat::Paradox);
    compareRows(*ForeignTable::open(path, TableFormat::Paradox), rows);
}

void TestPeerTables::veltoSql()
{
    SKIP_WITHOUT_LINUX_PEER("px_fixture_gen (pxlib)");
    const QString dir = m_dir.filePath(u"sql"_s);
    QVERIFY(QDir().mkpath(dir));
    writeWithPythonDbf(dir + u"/west.dbf"_s, u"vfp"_s, u"cp1252"_s, u"name C(20) NULL; ts T NULL"_s,
        R"([["química", {"datetime": "2024-01-15 01:02:03"}]])", "[]");
    // Paradox 3 headers name no code page: read as GBK unless told.
    writeParadox(dir + u"/dos.db"_s, 30, u"NAME:A20\tN:I"_s, { { u"Строка"_s, qint64(1) } }, 866, u"key"_s);
    QVERIFY(writeBytes(dir + u"/odd.dbf"_s,
        dbfFile(0x03, 0x7A, { { "NAME", 'C', 2 }, { "DAY", 'D', 8 } }, { " a 20240115", " \xFF NotAYear" })));
    QVERIFY(writeBytes(dir + u"/utf8.dbf"_s,
        dbfFile(
            0x03, 0x00, { { "NAME", 'C', 12 } }, { " " + u"高新区 ä"_s.toUtf8().leftJustified(12, ' ') })));
    QVERIFY(writeBytes(dir + u"/two.dbf"_s, dbase2().dbf));
    QVERIFY(writeBytes(dir + u"/nomemo.dbf"_s,
        dbfFile(0x83, 0x7A, { { "NAME", 'C', 2 }, { "NOTE", 'M', 10 } }, { " ab         1" })));
    QVERIFY(writeBytes(dir + u"/fox.dbf"_s,
        dbfFile(0x30, 0x03, { { "TS", 'T', 8 } }, { " " + foxDateTime(QDate(2024, 1, 15), 81289999) })));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir);
    QString out, err;
    QCOMPARE(sql({ u"select name, ts from \"west.dbf\""_s }, &out, &err), 0);
    QCOMPARE(out, u"NAME\tTS\nquímica\t2024-01-15 01:02:03\n"_s);
    QCOMPARE(err, QString());

    out.clear();
    QCOMPARE(sql({ u"select NAME from \"dos.db\""_s }, &out, &err), 0);
    QVERIFY2(!out.contains(u"Строка"_s), qPrintable(out)); // its bytes happen to be GBK too

    out.clear(), err.clear();
    QCOMPARE(sql({ u"--codepage"_s, u"866"_s, u"select NAME, N from \"dos.db\""_s }, &out, &err), 0);
    QCOMPARE(out, u"NAME\tN\nСтрока\t1\n"_s);
    QCOMPARE(err, QString());

    out.clear(), err.clear();
    QCOMPARE(sql({ u"select count(*) from \"odd.dbf\""_s }, &out, &err), 0);
    QCOMPARE(err,
        u"dBase 表 odd.dbf 第 2 行的字段 NAME 有不能按代码页 936 解码的字节，已标为 \uFFFD\n"
        u"dBase 表 odd.dbf 第 2 行的字段 DAY 不是有效日期，按空值读出\n"_s);

    // UTF-8 chosen for a table that declares nothing; dBase II, a lost memo file and Visual
    // FoxPro times as the command line shows them.
    out.clear(), err.clear();
    QCOMPARE(sql({ u"--codepage"_s, u"65001"_s, u"select NAME from \"utf8.dbf\""_s }, &out, &err), 0);
    QCOMPARE(out, u"NAME\n高新区 ä\n"_s);
    QCOMPARE(err, QString());
    ForeignTable::setCodePageOverride(0);

    out.clear(), err.clear();
    QCOMPARE(sql({ u"select NAME, QTY, PRICE from \"two.dbf\" where OK"_s }, &out, &err), 0);
    QCOMPARE(out, u"NAME\tQTY\tPRICE\nWidget\t12\t19.95\n"_s);
    QCOMPARE(err, QString());

    out.clear(), err.clear();
    QCOMPARE(sql({ u"select NAME, NOTE from \"nomemo.dbf\""_s }, &out, &err), 0);
    QCOMPARE(out, u"NAME\tNOTE\nab\t\n"_s);
    QCOMPARE(err, u"dBase 表 nomemo.dbf 的备注文件 nomemo.dbt 不存在，备注字段按空值读出\n"_s);

    out.clear(), err.clear();
    QCOMPARE(sql({ u"select TS from \"fox.dbf\""_s }, &out, &err), 0);
    QCOMPARE(out, u"TS\n2024-01-15 22:34:50\n"_s);
    QCOMPARE(err, QString());

    out.clear(), err.clear();
    QCOMPARE(sql({ u"--codepage"_s, u"12345"_s, u"select * from \"odd.dbf\""_s }, &out, &err), 1);
    QCOMPARE(err, u"不支持代码页 12345\n"_s);
    QDir::setCurrent(previous);
    ForeignTable::setCodePageOverride(0);
}

QTEST_GUILESS_MAIN(TestPeerTables)
#include "tst_peertables.moc"
