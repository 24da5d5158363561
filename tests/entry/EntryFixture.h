#pragma once

#include "FakeServices.h"
#include "WorkDir.h"
#include "shell/WorkDirSetup.h"
#include "store/Query.h"
#include "widgets/AppState.h"
#include "widgets/DbEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/SharedComponents.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

// A laid-out working directory, scripted services and the main window's shared objects.
struct EntryFixture
{
    WorkDir dir;
    FakeServices fake;
    SharedComponents shared;

    EntryFixture()
    {
        resetAppState();
        WorkDirSetup().run();
    }

    // Runs statements of the program's SQL on the working directory.
    static int sql(const QString& statement)
    {
        store::Query q;
        q.setSql(statement);
        return q.execSql();
    }
    // The first column of an answer, as text.
    static QStringList column(const QString& select)
    {
        store::Query q;
        q.setSql(select);
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.value(0).toString();
        return out;
    }
    // The field a window's focus is in: a box's field, or a grid's selected column.
    static QString focusedField(const QWidget* window)
    {
        for (QWidget* f = window->focusWidget(); f; f = f->parentWidget()) {
            if (auto* e = qobject_cast<DbEdit*>(f)) return e->dataField().toLower();
            if (auto* g = qobject_cast<DbGrid*>(f)) return g->columnField(g->selectedColumn()).toLower();
        }
        return {};
    }
    static QVariant scalar(const QString& select)
    {
        store::Query q;
        q.setSql(select);
        q.open();
        return q.isEmpty() ? QVariant() : q.value(0);
    }

    // A return that passes every blocking rule of the shipped rule tables.
    static void addEnterprise(const QString& number, const QString& name, const QString& orgCode)
    {
        sql(u"insert into \"kfq_1.db\" (id, qa01, qa03, qa04, qa19, qb03, qa_one) values ('%1','%1','%3','%2','110108','3911',1)"_s
                .arg(number, name, orgCode));
    }
    static void addProduct(const QString& number, const QString& seq)
    {
        sql(u"insert into \"kfq_2.db\" (id, qa01, qe01, qe02, qe_one) values ('%1_%2','%1','%2','产品%2',1)"_s
                .arg(number, seq));
    }
    static void addProject(const QString& number, const QString& seq)
    {
        sql(u"insert into \"kfq_5.db\" (id, qa01, qh00, xmmc, qh_one) values ('%1_%2','%1','%2','项目%2',1)"_s
                .arg(number, seq));
    }

    // Makes a dBase table read as other systems write UTF-8: no language mark, and each ASCII
    // `placeholder` in its rows replaced by `text` (its UTF-8 bytes, padded with spaces).
    static void recodeAsUnmarkedUtf8(const QString& path, const QByteArray& placeholder, const QString& text)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        const QByteArray utf8 = text.toUtf8();
        QVERIFY(utf8.size() <= placeholder.size() && bytes.contains(placeholder));
        bytes[29] = 0;
        bytes.replace(placeholder, utf8.leftJustified(placeholder.size(), ' '));
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(bytes), bytes.size());
    }
};
