// `velto demo` and `velto check` together: every kind's validation lists exactly the
// mistakes the demo was asked for, none with --mistakes 0, the zone return's too.
#include "WorkDir.h"
#include "cli/Cli.h"
#include "store/Query.h"

#include <QTest>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

struct Run
{
    int status = 0;
    QString out;
    QString err;
};

Run command(int (*f)(const QStringList&, QTextStream&, QTextStream&), const QStringList& args)
{
    Run r;
    QTextStream out(&r.out), err(&r.err);
    r.status = f(args, out, err);
    out.flush();
    err.flush();
    return r;
}

// The results' lines after the head, without the single "OK" line of a clean run.
QStringList failures(const Run& r)
{
    QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts).mid(1);
    lines.removeIf([](const QString& l) { return l.contains(u"\tOK\t"_s); });
    return lines;
}

} // namespace

class TestDemoChecks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noMistakesAnywhere();
    void zoneReturnListsItsFailures();
};

void TestDemoChecks::noMistakesAnywhere()
{
    WorkDir dir;
    const Run demo
        = command(cli::demoCommand, { u"60"_s, u"--mistakes"_s, u"0"_s, u"--institutions"_s, u"3"_s });
    QCOMPARE(demo.status, 0);
    QVERIFY2(demo.out.contains(u"带错误 0 个"_s), qPrintable(demo.out)); // the national projects
    for (int kind : { 1, 2, 3, 4, 6, 8, 9, 10, 11 }) {
        const Run check = command(cli::checkCommand, { QString::number(kind) });
        QCOMPARE(check.status, 0);
        QVERIFY2(failures(check).isEmpty(), qPrintable(QString::number(kind) + u'\n' + check.out));
        QVERIFY2(check.out.contains(u"无任何错误及警告"_s), qPrintable(check.out));
    }
}

void TestDemoChecks::zoneReturnListsItsFailures()
{
    WorkDir dir;
    QCOMPARE(command(cli::demoCommand, { u"0"_s }).status, 0);
    store::Query q;
    q.setSql(u"update \"kfqzh.db\" set kb13 = kb03 + 1, ka03 = '2150'"_s);
    QCOMPARE(q.execSql(), 1);
    q.setSql(u"select kb13 from \"kfqzh.db\""_s);
    q.open();
    const QString kb13 = store::displayText(q.value(0));
    const Run check = command(cli::checkCommand, { u"2"_s });
    QCOMPARE(check.status, 0);
    QCOMPARE(failures(check),
        (QStringList { u"1\t2150\tka03\t邮政编码必须是6位数字\t错误\t1"_s,
            u"1\t%1\tkb13\t当年认定的高新技术企业数大于工商注册企业数\t警告\t2"_s.arg(kb13) }));
    QVERIFY(check.err.contains(u"2 条校验失败记录"_s));
}

QTEST_GUILESS_MAIN(TestDemoChecks)
#include "tst_DemoChecks.moc"
