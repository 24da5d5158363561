/*
 * Compares this year's returns of one report kind with last year's in SQL over two scratch tables,
 * and writes the outcome into the results table. plan() reads the kind's catalogue rows into a
 * Plan. run() first checks the folder and the fields. It then copies last year's returns into a
 * trimmed, indexed scratch table and pairs returns by each match field in turn into a second one.
 * A single union query then yields the implausible changes, new returns and gone returns in list
 * order. Rows are buffered, and the results table is emptied and refilled last.
 */
#include "YearComparison.h"

#include "CheckRun.h"

#include "kinds/ReportKinds.h"
#include "store/Query.h"
#include "store/RowBuffer.h"
#include "store/SqlTranslator.h"
#include "store/StoreError.h"
#include "store/Table.h"
#include "store/TablePath.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

using namespace Qt::StringLiterals;
using store::sqlQuote;

const QString YearComparison::catalogueName = u"compare_db.db"_s;
const QString YearComparison::resultName = u"compare_r.db"_s;
const QString YearComparison::changedStatus = u"异常"_s;
const QString YearComparison::addedStatus = u"新增"_s;
const QString YearComparison::goneStatus = u"缺报"_s;
const QString YearComparison::noteStatus = u"提示"_s;

namespace {

// Last year's returns, and the pairs of this year's and last year's, as scratch tables.
const QString lastName = u"tmp\\cmp_l.db"_s;
const QString pairsName = u"tmp\\cmp_p.db"_s;

// Adds no escaping, which is why run() refuses a folder whose path holds a double quote.
QString quoted(const QString& fileName)
{
    return u'"' + fileName + u'"';
}

// The pairing loop adds what this returns to the counts as the number of returns it paired.
int exec(const QString& sql)
{
    store::Query q;
    q.setSql(sql);
    return q.execSql();
}

// Opens the table only to read its field definitions.
QList<store::FieldDef> fieldsOf(const QString& table)
{
    store::Table t;
    t.setTableName(table);
    t.open();
    return t.fieldDefs();
}

// Compares without regard to case, so a catalogue entry finds its field whatever its case.
bool hasField(const QList<store::FieldDef>& fields, const QString& name)
{
    for (const store::FieldDef& f : fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

store::FieldDef field(const QString& name, store::FieldType type, int size = 0)
{
    store::FieldDef f;
    f.name = name;
    f.type = type;
    f.size = size;
    return f;
}

void makeTable(const QString& name, const QList<store::FieldDef>& fields, const QStringList& indexed)
{
    store::TableSchema schema;
    schema.fields = fields;
    for (const QString& f : indexed) {
        store::IndexDef index;
        index.name = f;
        index.fields = { f };
        schema.indexes.append(index);
    }
    store::Table::createTable(name, schema);
}

// Up to 15 significant digits, so 2.5 prints as 2.5 and 1000000 as 1000000, not in exponent form.
QString number(double v)
{
    return QString::number(v, 'g', 15);
}

// A trimmed text, null when it is empty, so that blank codes and names pair with nothing.
QString trimmed(const QString& expression)
{
    return u"nullif(trim("_s + expression + u"),'')"_s;
}

// Whether a figure's change from `last` to `now` is implausible, as SQL.
QString implausible(const YearComparison::Figure& f, const QString& now, const QString& last)
{
    // A sign change always counts. With factor 3 and base 100, now 400 against last 100 counts
    // (400>300 and 400>=100), but 40 against 10 does not, since 40 is below the base.
    QString sql = u'(' + now + u'*' + last + u"<0"_s;
    if (f.factor > 1) {
        const QString factor = number(f.factor), base = number(f.base);
        // Both orders are tested, so a fall past the factor counts as much as a growth.
        for (const auto& [big, small] : { std::pair { now, last }, std::pair { last, now } })
            sql += u" or (abs("_s + big + u")>"_s + factor + u"*abs("_s + small + u") and abs("_s + big
                + u")>="_s + base + u')';
    }
    return sql + u')';
}

QString changeText(const YearComparison::Figure& f, double now, double last)
{
    QString text = f.caption + u": 上年 "_s + number(last) + u", 本年 "_s + number(now);
    // A zero on either side makes the product 0, not negative, so it falls to the zero cases
    // below, before any division by last.
    if (now * last < 0) return text + u", 正负号改变"_s;
    if (last == 0) return text + u", 上年为0"_s;
    if (now == 0) return text + u", 本年为0"_s;
    const QString limit = u"(限 "_s + number(f.factor) + u" 倍)"_s;
    // A growth is given as a multiple, e.g. 250 against 100 gives 2.5. A fall is given as a
    // percentage, e.g. 20 against 100 gives 20.0.
    if (std::abs(now) > std::abs(last))
        return text + u", 为上年的 "_s + QString::number(std::abs(now / last), 'f', 1) + u" 倍"_s + limit;
    return text + u", 为上年的 "_s + QString::number(std::abs(now / last) * 100, 'f', 1) + u"%"_s + limit;
}

} // namespace

// Scans every catalogue row and keeps the rows of the kind. The first of them supplies the table,
// match fields, name field and condition. Each kept row with a field name adds one figure, so
// several rows of a kind list several figures.
YearComparison::Plan YearComparison::plan(int reportKind)
{
    store::Table catalogue;
    catalogue.setTableName(catalogueName);
    catalogue.open();
    Plan p;
    for (catalogue.first(); !catalogue.eof(); catalogue.next()) {
        if (catalogue.fieldByName(u"kind"_s).asInteger() != reportKind) continue;
        if (p.table.isEmpty()) {
            p.table = catalogue.fieldByName(u"db_name"_s).asString().trimmed();
            // Empty parts are dropped and each part is trimmed, so " code ; name ;" gives code and
            // name.
            p.match = catalogue.fieldByName(u"match"_s).asString().split(u';', Qt::SkipEmptyParts);
            for (QString& m : p.match)
                m = m.trimmed();
            p.nameField = catalogue.fieldByName(u"name_field"_s).asString().trimmed();
            p.condition = catalogue.fieldByName(u"condition"_s).asString().trimmed();
        }
        Figure f;
        f.field = catalogue.fieldByName(u"field_name"_s).asString().trimmed();
        f.caption = catalogue.fieldByName(u"field_text"_s).asString();
        f.factor = catalogue.fieldByName(u"factor"_s).asFloat();
        f.base = catalogue.fieldByName(u"base"_s).asFloat();
        if (!f.field.isEmpty()) p.figures.append(f);
    }
    const ReportKindInfo* kind = reportKindOf(reportKind);
    if (p.table.isEmpty() || p.match.isEmpty() || !kind || kind->locateField.isEmpty())
        throw store::StoreError(u"%1 中没有报表类型 %2 的对比项目"_s.arg(catalogueName).arg(reportKind));
    // The report number comes from the kind's locate field, not from the catalogue.
    p.key = kind->locateField;
    // Falls back to the key, so that a gone return still shows something beside its number.
    if (p.nameField.isEmpty()) p.nameField = p.key;
    return p;
}

YearComparison::Counts YearComparison::run(int reportKind, const QString& lastYearDir)
{
    const Plan p = plan(reportKind);
    // The folder becomes part of a table reference, which a double quote would end.
    const QString dir = QDir(lastYearDir).absolutePath();
    if (dir.contains(u'"')) throw store::StoreError(u"上年数据目录名中不能有双引号: %1"_s.arg(lastYearDir));
    if (!QFileInfo(dir).isDir()) throw store::StoreError(u"找不到上年数据目录 %1"_s.arg(lastYearDir));
    // Against itself every return would pair and the list would say nothing changed.
    if (QFileInfo(dir).canonicalFilePath() == QFileInfo(QDir::currentPath()).canonicalFilePath())
        throw store::StoreError(u"上年数据目录不能是本年的工作目录: %1"_s.arg(lastYearDir));
    // Last year's table is read in place, through its full path.
    const QString lastTable = dir + u'/' + p.table;
    if (!QFileInfo::exists(store::resolveTablePath(lastTable)))
        throw store::StoreError(u"上年数据目录 %1 中没有 %2"_s.arg(lastYearDir, p.table));

    store::Table result;
    result.setTableName(resultName);

    // A figure one year's form did not ask is noted, not compared.
    const QList<store::FieldDef> nowFields = fieldsOf(p.table), lastFields = fieldsOf(lastTable);
    QList<Figure> figures;
    QList<std::pair<QString, QString>> notes; // field, why
    // Figures missing from either year become notes and are left out of every later column list,
    // so the indexes i below count only compared figures.
    for (const Figure& f : p.figures) {
        if (!hasField(nowFields, f.field))
            notes.append({ f.field, f.caption + u": 本年数据中没有此项("_s + f.field + u"), 未比较"_s });
        else if (!hasField(lastFields, f.field))
            notes.append({ f.field, f.caption + u": 上年数据中没有此项("_s + f.field + u"), 未比较"_s });
        else
            figures.append(f);
    }
    // Runs before any scratch table exists, so a missing field leaves nothing to clean up.
    for (const QString& m : p.match + QStringList { p.key, p.nameField })
        if (!hasField(lastFields, m) || !hasField(nowFields, m))
            throw store::StoreError(u"%1 的上年或本年数据中没有字段 %2"_s.arg(p.table, m));
    // The same condition limits last year's copy and this year's side of every join and of the
    // new-returns arm.
    const QString where = p.condition.isEmpty() ? QString() : u" where ("_s + p.condition + u')';
    const QString andCondition = p.condition.isEmpty() ? QString() : u" and ("_s + p.condition + u')';

    // Last year's returns with their match fields trimmed and indexed, so that every way
    // of pairing is one indexed join whatever folder they come from.
    QList<store::FieldDef> lastLayout { field(u"k"_s, store::FieldType::Text, 255),
        field(u"nm"_s, store::FieldType::Text, 255) };
    QStringList lastIndexed { u"k"_s };
    // One text column m0, m1, … per match field, each indexed for its join.
    for (qsizetype m = 0; m < p.match.size(); ++m) {
        lastLayout.append(field(u"m%1"_s.arg(m), store::FieldType::Text, 255));
        lastIndexed.append(u"m%1"_s.arg(m));
    }
    QList<store::FieldDef> pairLayout { field(u"k"_s, store::FieldType::Text, 255),
        field(u"lk"_s, store::FieldType::Text, 255), field(u"how"_s, store::FieldType::SmallInt) };
    // The key is copied as it stands. The name and match fields are trimmed, and blanks are made
    // null so they never pair.
    QString lastColumns = u"k,nm"_s, lastValues = p.key + u',' + trimmed(p.nameField);
    for (qsizetype m = 0; m < p.match.size(); ++m) {
        lastColumns += u",m%1"_s.arg(m);
        lastValues += u',' + trimmed(p.match[m]);
    }
    QString pairColumns = u"k,lk,how"_s;
    QString pairValues;
    // For figure i, the last-year table keeps v_i and the pairs table keeps t_i (this year) and
    // l_i (last year). A null figure reads as 0 on both sides.
    for (qsizetype i = 0; i < figures.size(); ++i) {
        const QString v = u"v%1"_s.arg(i), t = u"t%1"_s.arg(i), l = u"l%1"_s.arg(i);
        lastLayout.append(field(v, store::FieldType::Float));
        lastColumns += u',' + v;
        lastValues += u",ifnull("_s + figures[i].field + u",0)"_s;
        pairLayout.append(field(t, store::FieldType::Float));
        pairLayout.append(field(l, store::FieldType::Float));
        pairColumns += u',' + t + u',' + l;
        pairValues += u",ifnull(t."_s + figures[i].field + u",0),l."_s + v;
    }
    makeTable(lastName, lastLayout, lastIndexed);
    makeTable(pairsName, pairLayout, { u"k"_s, u"lk"_s });
    // Once the tables are made, the destructor deletes their files on every way out of run(), a
    // throw included.
    struct Scratch
    {
        ~Scratch()
        {
            store::removeTableFiles(store::resolveTablePath(lastName));
            store::removeTableFiles(store::resolveTablePath(pairsName));
        }
    } scratch;

    exec(u"insert into "_s + quoted(lastName) + u" ("_s + lastColumns + u") select "_s + lastValues
        + u" from "_s + quoted(lastTable) + where);
    Counts counts;
    // Each pass records in how which field paired the pair (1 for the first). With fields code and
    // name, returns whose codes agree pair first, and only the rest may then pair by name.
    for (qsizetype m = 0; m < p.match.size(); ++m) {
        QString sql = u"insert into "_s + quoted(pairsName) + u" ("_s + pairColumns + u") select t."_s + p.key
            + u",l.k,"_s + QString::number(m + 1) + pairValues + u" from "_s + quoted(p.table) + u" t join "_s
            + quoted(lastName) + u" l on l.m"_s + QString::number(m) + u'=' + trimmed(u"t."_s + p.match[m])
            + u" where 1=1"_s + andCondition;
        // A later field pairs only what the earlier ones left.
        if (m > 0)
            sql += u" and t."_s + p.key + u" not in (select k from "_s + quoted(pairsName)
                + u") and l.k not in (select lk from "_s + quoted(pairsName) + u')';
        // byMatch[0] counts the first field's pairs, and byMatch[1] adds up those of all later
        // fields.
        counts.byMatch[std::min<qsizetype>(m, 1)] += exec(sql);
    }

    // One answer in the list's order: implausible changes by return and figure, then the
    // new returns, then the gone ones.
    QStringList arms;
    // Each figure adds one arm, so one pair may be listed once for each implausible figure.
    for (qsizetype i = 0; i < figures.size(); ++i) {
        const QString t = u"t%1"_s.arg(i), l = u"l%1"_s.arg(i);
        arms.append(u"select k,lk,how,"_s + QString::number(i) + u" fig,"_s + t + u" now,"_s + l
            + u" last,null nm,1 grp from "_s + quoted(pairsName) + u" where "_s
            + implausible(figures[i], t, l));
    }
    // This year's returns that no pass paired, group 2.
    arms.append(u"select "_s + p.key + u",null,null,-1,null,null,"_s + trimmed(p.nameField) + u",2 from "_s
        + quoted(p.table) + u" where "_s + p.key + u" not in (select k from "_s + quoted(pairsName) + u')'
        + andCondition);
    // Last year's returns that no pass paired, group 3.
    arms.append(u"select null,k,null,-1,null,null,nm,3 from "_s + quoted(lastName)
        + u" where k not in (select lk from "_s + quoted(pairsName) + u')');
    store::Query answer;
    // The columns are k, lk, how, fig, now, last, nm and grp. Sorting by grp, then the numbers,
    // then the figure index gives changes, then new returns, then gone ones.
    answer.setSql(arms.join(u"\nunion all\n"_s) + u"\norder by 8,1,2,4"_s);
    answer.open();

    // Opened only to learn the layout and column positions, and closed before the rows are
    // written.
    result.open();
    const QList<store::FieldDef> fields = result.fieldDefs();
    // A column the results table lacks has index -1 and is left empty in every row.
    const int columns[]
        = { result.fieldIndex(u"编号"_s), result.fieldIndex(u"字段值"_s), result.fieldIndex(u"字段名"_s),
              result.fieldIndex(u"错误信息"_s), result.fieldIndex(u"状态"_s), result.fieldIndex(u"序号"_s) };
    result.close();
    store::RowBuffer rows(fields, resultName);
    int seq = 0;
    // Every row but the OK row takes the next sequence number, so seq counts the rows listed.
    auto add = [&](const QString& number, const QString& value, const QString& fieldName,
                   const QString& message, const QString& status) {
        const QString values[] = { number, value, fieldName, message, status,
            status == "OK"_L1 ? QString() : QString::number(++seq) };
        QVariantList row(fields.size());
        for (int c = 0; c < 6; ++c)
            if (columns[c] >= 0)
                row[columns[c]] = CheckRun::fitted(values[c], fields[columns[c]], resultName);
        rows.addRow(row);
    };
    // Notes come before every compared row.
    for (const auto& [f, why] : notes)
        add(QString(), QString(), f, why, noteStatus);
    counts.notCompared = int(notes.size());
    for (int r = 0; r < answer.recordCount(); ++r) {
        const QVariantList v = answer.rowAt(r);
        const QString number = v.value(0).toString(), lastNumber = v.value(1).toString();
        // Column 7 is grp, the arm the row came from.
        switch (v.value(7).toInt()) {
        case 1: {
            const Figure& f = figures[v.value(3).toInt()];
            const double now = v.value(4).toDouble(), last = v.value(5).toDouble();
            QString text = changeText(f, now, last);
            // A pair found by a later match field always names last year's number. A first-field
            // pair names it only when it differs.
            if (v.value(2).toInt() > 1)
                text += u" (按名称与上年编号 "_s + lastNumber + u" 对应)"_s;
            else if (lastNumber != number)
                text += u" (上年编号 "_s + lastNumber + u')';
            add(number, ::number(now), f.field, text, changedStatus);
            ++counts.changes;
            break;
        }
        case 2:
            add(number, QString(), p.key, u"本年新增: "_s + v.value(6).toString(), addedStatus);
            ++counts.added;
            break;
        // Group 3, a return gone since last year.
        default:
            add(QString(), QString(), p.key,
                u"上年编号 "_s + lastNumber + u' ' + v.value(6).toString() + u" 本年未报"_s, goneStatus);
            ++counts.gone;
        }
    }
    // Notes also raise seq, so the single OK row appears only when nothing at all was listed.
    if (seq == 0) add(QString(), QString(), QString(), u"与上年相比无新增、缺报及异常变动"_s, u"OK"_s);
    // The table is emptied only now, after the comparison query has run.
    result.emptyTable();
    result.batchAppend(rows);
    return counts;
}
