#include "StoreFixture.h"
#include "store/FileSync.h"
#include "store/TablePath.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;
namespace fileSync = store::fileSync;

// The platform calls behind every writer, and the way table names find their files, run on
// Linux and on Windows alike.
class TestFileSync : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replaceFile_data();
    void replaceFile();
    void failedReplaceSaysWhyAndKeepsBothFiles();
    void flushAndCopy_data();
    void flushAndCopy();
    void flushOfClosedFileFails();
    void sameContents_data();
    void sameContents();
    void namesFindTheirFiles_data();
    void namesFindTheirFiles();
};

namespace {

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(f.errorString()));
    QCOMPARE(f.write(data), data.size());
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

void TestFileSync::replaceFile_data()
{
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("over an old file") << u"work"_s << u"kfq.db"_s << true;
    QTest::newRow("no old file") << u"work"_s << u"kfq.db"_s << false;
    QTest::newRow("Chinese names") << u"统计数据"_s << u"开发区企业.db"_s << true;
}

void TestFileSync::replaceFile()
{
    QFETCH(QString, dir);
    QFETCH(QString, target);
    QFETCH(bool, targetExists);
    WorkDirFixture wd;
    QVERIFY(QDir().mkpath(dir));
    const QString to = wd.path(dir + u'/' + target);
    const QString from = to + u".tmp"_s;
    if (targetExists) writeFile(to, "old");
    writeFile(from, "new contents");
    QString error;
    QVERIFY2(fileSync::replaceFile(from, to, &error), qPrintable(error));
    QCOMPARE(readFile(to), QByteArray("new contents"));
    QVERIFY(!QFileInfo::exists(from));
    fileSync::syncDirectory(wd.path(dir));
}

void TestFileSync::failedReplaceSaysWhyAndKeepsBothFiles()
{
    WorkDirFixture wd;
    const QString from = wd.path(u"表一.tmp"_s);
    writeFile(from, "new");
    // The target's folder is missing: nothing can be moved there.
    QString error;
    QVERIFY(!fileSync::replaceFile(from, wd.path(u"没有的目录/表一.db"_s), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY2(!error.contains(QChar::ReplacementCharacter), qPrintable(error));
    QCOMPARE(readFile(from), QByteArray("new"));
}

void TestFileSync::flushAndCopy_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::newRow("empty") << u"a.txt"_s << 0;
    QTest::newRow("past one buffer, Chinese name") << u"汇总表.dbf"_s << (3 << 20) + 17;
}

void TestFileSync::flushAndCopy()
{
    QFETCH(QString, name);
    QFETCH(int, size);
    WorkDirFixture wd;
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char(i * 7 + i / 251);
    QSaveFile saved(wd.path(name));
    QVERIFY(saved.open(QIODevice::WriteOnly));
    QCOMPARE(saved.write(data), qint64(size));
    QVERIFY(fileSync::flushToDisk(saved));
    QVERIFY(saved.commit());

    QFile in(wd.path(name));
    QFile out(wd.path(u"副本-"_s + name));
    QVERIFY(in.open(QIODevice::ReadOnly));
    QVERIFY(out.open(QIODevice::WriteOnly));
    QVERIFY(fileSync::copyData(in, out));
    QVERIFY(fileSync::flushToDisk(out));
    out.close();
    QCOMPARE(readFile(out.fileName()), data);
}

void TestFileSync::sameContents_data()
{
    QTest::addColumn<int>("changeAt"); // the copy's byte changed there; -1: none
    QTest::addColumn<int>("cut"); // bytes missing at the copy's end
    QTest::addColumn<bool>("missing"); // no copy at all
    QTest::addColumn<QString>("reason"); // part of the reason given
    QTest::newRow("same") << -1 << 0 << false << QString();
    QTest::newRow("one byte in the second buffer") << (1 << 20) + 5 << 0 << false << u"第 1048582 字节"_s;
    QTest::newRow("first byte") << 0 << 0 << false << u"第 1 字节"_s;
    QTest::newRow("last page missing") << -1 << 4096 << false << u"长度"_s;
    QTest::newRow("no copy") << -1 << 0 << true << u"无法读取"_s;
}

// A written copy is trusted only when every byte is the original's.
void TestFileSync::sameContents()
{
    QFETCH(int, changeAt);
    QFETCH(int, cut);
    QFETCH(bool, missing);
    QFETCH(QString, reason);
    WorkDirFixture wd;
    QByteArray data((2 << 20) + 100, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char(i * 7 + i / 251);
    writeFile(wd.path(u"原表.db"_s), data);
    QByteArray copy = data.left(data.size() - cut);
    if (changeAt >= 0) copy[changeAt] = char(copy[changeAt] ^ 0x40);
    if (!missing) writeFile(wd.path(u"副本.db"_s), copy);
    QString why;
    QCOMPARE(fileSync::sameContents(wd.path(u"原表.db"_s), wd.path(u"副本.db"_s), &why), reason.isEmpty());
    QVERIFY2(why.contains(reason), qPrintable(why));
}

void TestFileSync::flushOfClosedFileFails()
{
    WorkDirFixture wd;
    QFile f(wd.path(u"x.txt"_s));
    QVERIFY(!fileSync::flushToDisk(f));
}

void TestFileSync::namesFindTheirFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    // As on NTFS, letter case never matters and both separators work, on every system.
    QTest::newRow("other case") << u"KFQ_1.DB"_s << u"kfq_1.db"_s;
    QTest::newRow("backslash, folder in other case") << u"BAK\\kfq_1.db"_s << u"bak/kfq_1.db"_s;
    QTest::newRow("slash after backslash") << u".\\bak/KFQ_1.db"_s << u"bak/kfq_1.db"_s;
    QTest::newRow("default extension") << u"bak\\kfq_1"_s << u"bak/kfq_1.db"_s;
    QTest::newRow("Chinese folder and file") << u"统计数据\\开发区企业"_s << u"统计数据/开发区企业.db"_s;
    QTest::newRow("Chinese with Latin in other case") << u"统计数据/表A.DBF"_s << u"统计数据/表a.dbf"_s;
}

void TestFileSync::namesFindTheirFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    WorkDirFixture wd;
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    writeFile(file, "x");
    // Where names differ in case only, existing is what tells the right one (on Linux).
    auto same = [&](const QString& resolved) {
        return QFileInfo::exists(resolved)
            && QFileInfo(resolved).canonicalFilePath().toLower()
            == QFileInfo(file).canonicalFilePath().toLower();
    };
    QVERIFY2(same(store::resolveTablePath(name)), qPrintable(store::resolveTablePath(name)));
    // Found with an absolute name as well, written with the system's own separators.
    const QString absolute = QDir::toNativeSeparators(QDir::current().absoluteFilePath(name));
    QVERIFY2(same(store::resolveTablePath(absolute)), qPrintable(store::resolveTablePath(absolute)));
}

QTEST_GUILESS_MAIN(TestFileSync)
#include "tst_filesync.moc"
