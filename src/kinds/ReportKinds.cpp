/*
 * Builds the fixed catalogue of report kinds once, as function-local statics, and answers lookups
 * on it. Small builders (table, detail, joined, extras, merged) fill KindTable and KindMerge
 * values, so each kind reads as one aggregate initializer in ReportKindInfo's member order.
 * reportKinds owns the list. reportKindOf, reportKindCode and validationAndQueryOffered map codes
 * and selector indexes onto it. The ReportKindInfo methods derive table lists and the sent-marker
 * statement from one kind's tables.
 */
#include "ReportKinds.h"

using namespace Qt::StringLiterals;

namespace {

// A table the entry window keys in; details give their sub-key and the index they are kept in.
KindTable table(const QString& file, const QString& ruleTable, const QString& key, const QString& counter,
    const QString& id, const QString& index, const QString& saveTitle)
{
    // Every field not passed keeps its default: subKeyField empty, the three separators "_" and
    // entered true; detail and joined then change a copy.
    KindTable t;
    t.file = file;
    t.ruleTable = ruleTable;
    t.keyField = key;
    t.counterField = counter;
    t.idField = id;
    t.index = index;
    t.saveTitle = saveTitle;
    return t;
}

// Takes the table by value and returns the changed copy, so it nests around table(...) and inside
// joined(...).
KindTable detail(KindTable t, const QString& subKey)
{
    t.subKeyField = subKey;
    return t;
}

// The park's number and the row's own follow each other directly on every path.
KindTable joined(KindTable t)
{
    // With all three cleared, every detail identifier is the report number followed directly by
    // the sub-key; the incubator enterprises clear only keyedSeparator instead.
    t.keyedSeparator.clear();
    t.mergedSeparator.clear();
    t.cascadedSeparator.clear();
    return t;
}

// One name per suffix, the table name, a dot and the suffix: extras("kfq_2", indexFiles) gives
// kfq_2.px, kfq_2.xg0 and kfq_2.yg0.
QStringList extras(const QString& table, const QStringList& suffixes)
{
    QStringList files;
    for (const QString& s : suffixes)
        files << table + u'.' + s;
    return files;
}

// Every kind built with it offers the merge; the two kinds that keep the source's pxh pass false
// for clearPxh.
KindMerge merged(bool clearPxh = true, bool pxhLeadsId = true)
{
    KindMerge m;
    m.offered = true;
    m.clearPxh = clearPxh;
    m.pxhLeadsId = pxhLeadsId;
    return m;
}

// The index suffixes every keyed table has beside it; kfq_1, gjxm and sjgxq add further ones of
// their own.
const QStringList indexFiles = { u"px"_s, u"xg0"_s, u"yg0"_s };

} // namespace

QString ReportKindInfo::sentMarkerSql() const
{
    // A kind the validation never runs on has nothing registered.
    if (resultTable.isEmpty()) return QString();
    // Names come in the order entered tables, registeredAlso, results table; a table with entered
    // false stays out. For code 4 the statement is: delete from sendname.db where name='gjxm.db'
    // or name='gjxm_r.db'.
    QStringList names;
    for (const KindTable& t : tables)
        if (t.entered) names << t.file;
    names << registeredAlso;
    if (!resultTable.isEmpty()) names << resultTable;
    QStringList terms;
    for (const QString& n : std::as_const(names))
        terms << u"name='"_s + n + u'\'';
    return u"delete from sendname.db where "_s + terms.join(u" or "_s);
}

QList<KindTable> ReportKindInfo::enteredTables() const
{
    // Keeps the declared order, so the master stays first; for code 8 it leaves out dxzfqyxm.db,
    // the one table with entered false.
    QList<KindTable> entered;
    for (const KindTable& t : tables)
        if (t.entered) entered << t;
    return entered;
}

QStringList ReportKindInfo::tableFiles() const
{
    QStringList files;
    for (const KindTable& t : tables)
        files << t.file;
    return files;
}

const QList<ReportKindInfo>& reportKinds()
{
    // Zone and out-of-zone enterprises share one window and one set of tables.
    static const QList<KindTable> zone = {
        table(u"kfq_1.db"_s, u"kfq1_chk"_s, u"qa01"_s, u"qa_one"_s, u"id"_s, u"kfq_1"_s,
            u"保存高新区企业（区外企业）企业情况库  文件名：kfq_1.dbf"_s),
        detail(table(u"kfq_2.db"_s, u"kfq2_chk"_s, u"qa01"_s, u"qe_one"_s, u"id"_s, u"kfq_2"_s,
                   u"保存高新区企业（区外企业）产品情况库  文件名：kfq_2.dbf"_s),
            u"qe01"_s),
        detail(table(u"kfq_5.db"_s, u"kfq5_chk"_s, u"qa01"_s, u"qh_one"_s, u"id"_s, u"kfq_5"_s,
                   u"保存高新区企业（区外企业）项目情况库  文件名：kfq_5.dbf"_s),
            u"qh00"_s),
    };
    // kfq_1 carries four index files beyond the shared three, so the list holds seven kfq_1 files,
    // then three each for kfq_2 and kfq_5: thirteen in all.
    static const QStringList zoneExtras
        = extras(u"kfq_1"_s, indexFiles + QStringList { u"xg1"_s, u"yg1"_s, u"xg2"_s, u"yg2"_s })
        + extras(u"kfq_2"_s, indexFiles) + extras(u"kfq_5"_s, indexFiles);
    // The validation registers the zone's tables under one further name.
    static const QStringList zoneRegistered = { u"kfq_6.db"_s };

    // Both tables have no key, counter, identifier or index field, so their rows are not keyed.
    KindTable comprehensive = table(u"kfqzh.db"_s, u"kzh_chk.db"_s, QString(), QString(), QString(),
        QString(), u"保存高新区综合情况库  文件名：kfqzh.dbf"_s);
    KindTable unreported = table(u"gj_wsb.db"_s, u"gj_wsb_chk.db"_s, QString(), QString(), QString(),
        QString(), u"保存国家级项目未上报清单  文件名：gj_wsb.dbf"_s);

    KindMerge projects = merged();
    // Rows of the issued list that nobody keyed in yet stay out of a merge.
    projects.takenWhenFilled = u"IS_CHGE"_s;

    KindTable incubatorEnterprises
        = detail(table(u"fhqzfqy.db"_s, u"fhqzfqy_chk"_s, u"CODE"_s, u"Fhqzfqy_one"_s, u"ID"_s, u"fhqzfqy"_s,
                     u"保存科技企业孵化器在孵企业库  文件名：fhqzfqy.dbf"_s),
            u"CODE2"_s);
    // Keyed rows join the numbers directly; merged and moved rows put "_" between them.
    incubatorEnterprises.keyedSeparator.clear();

    // Listed for code 8 after the tables its entry window opens, so tableFiles names it. With
    // entered false, enteredTables and sentMarkerSql leave it out.
    KindTable parkEnterpriseProjects = table(u"dxzfqyxm.db"_s, QString(), QString(), QString(), QString(),
        QString(), u"保存大学科技园项目库（企业填）  文件名：dxzfqyxm.dbf"_s);
    parkEnterpriseProjects.entered = false;

    // Codes 1 and 3 share the zone tables and the kfq_r.db results table. Code 7 is absent,
    // matching reportKindCode.
    static const QList<ReportKindInfo> kinds = {
        { u"国家高新技术产业开发区企业统计报表"_s, 1, u"TF_kfq"_s, u"高新区企业"_s, u"高新区企业"_s,
            u"qa01"_s, false, u"kfq_r.db"_s, true, zone, zoneRegistered, zoneExtras, QString(), merged(),
            QString(), QString(), 1 },
        { u"国家高新技术产业开发区综合情况报表"_s, 2, u"TF_kfqzh"_s, u"高新区综合情况"_s, QString(),
            QString(), false, u"kfqzh_r.db"_s, false, { comprehensive }, {}, {}, QString(), {}, QString(),
            QString(), 2 },
        { u"区外高新技术企业统计报表"_s, 3, u"TF_kfq"_s, u"区外企业"_s, u"区外企业"_s, u"qa01"_s, false,
            u"kfq_r.db"_s, true, zone, zoneRegistered, zoneExtras, QString(), merged(), QString(), QString(),
            1 },
        { u"国家级科技计划项目执行情况调查表"_s, 4, u"TF_gjxm"_s, u"国家级项目"_s, u"国家级项目"_s, u"jb00"_s,
            false, u"gjxm_r.db"_s, true,
            { table(u"gjxm.db"_s, u"gjxm_chk.db"_s, u"JB00"_s, u"GJ_ONE"_s, u"Id"_s, u"gjxm"_s,
                u"保存国家项目库  文件名：gjxm.dbf"_s) },
            {}, extras(u"gjxm"_s, indexFiles + QStringList { u"xg1"_s, u"yg1"_s }), QString(), projects,
            u"(is_chge=\"1\" or is_chge=\"2\")"_s, u"is_chge"_s, 4 },
        { u"国家级项目未统计原因"_s, 5, u"TF_gjwsb"_s, u"国家级项目未上报原因"_s, QString(), QString(), false,
            QString(), false, { unreported }, {}, { u"gj_wsb.px"_s }, QString(), {}, QString(), QString(),
            5 },
        { u"高新区创业投资机构情况表"_s, 6, u"TF_tzjg"_s, u"国家高新区创业投资机构情况表"_s,
            u"创业投资机构情况"_s, u"code"_s, false, u"tzjg_r.db"_s, true,
            { table(u"tzjg.db"_s, u"tzjg_chk"_s, u"CODE"_s, u"Tzjg_ONE"_s, u"ID"_s, u"tzjg"_s,
                u"保存创业投资机构数据  文件名：tzjg.dbf"_s) },
            {}, extras(u"tzjg"_s, indexFiles), QString(), merged(), QString(), QString(), 6 },
        { u"国家大学科技园情况表"_s, 8, u"TF_dxkjy"_s, u"大学科技园情况"_s, u"大学科技园情况"_s, u"code"_s,
            true, u"dx_r.db"_s, true,
            { joined(table(u"dx.db"_s, u"dx_chk"_s, u"CODE"_s, u"DX_ONE"_s, u"ID"_s, u"dx"_s,
                  u"保存大学科技园情况库  文件名：dx.dbf"_s)),
                joined(detail(table(u"dxzfqy.db"_s, u"dxzfqy_chk"_s, u"CODE"_s, u"DXzfqy_ONE"_s, u"ID"_s,
                                  u"dx3"_s, u"保存大学科技园在孵企业库  文件名：dxzfqy.dbf"_s),
                    u"CODE2"_s)),
                joined(detail(table(u"dxxm.db"_s, u"dxxm_chk"_s, u"CODE"_s, u"Dxxm_one"_s, u"ID"_s, u"dxxm"_s,
                                  u"大学科技园项目库（大学园填）  文件名：dxxm.dbf"_s),
                    u"Code2"_s)),
                parkEnterpriseProjects },
            // Its detail tables are validated and registered under these names too.
            { u"dx3.db"_s, u"dx2.db"_s },
            extras(u"dx"_s, indexFiles) + extras(u"dxxm"_s, indexFiles) + extras(u"dxzfqy"_s, indexFiles),
            QString(), merged(), QString(), QString(), 8 },
        { u"科技企业孵化器情况表"_s, 9, u"TF_fhq"_s, u"科技企业孵化器情况"_s, u"科技企业孵化器情况"_s,
            u"code"_s, true, u"fhq_r.db"_s, true,
            { table(u"fhq.db"_s, u"fhq_chk"_s, u"CODE"_s, u"FHQ_ONE"_s, u"ID"_s, u"fhq"_s,
                  u"保存科技企业孵化器库  文件名：fhq.dbf"_s),
                incubatorEnterprises },
            { u"fhq4.db"_s, u"fhq3.db"_s, u"fhq2.db"_s },
            extras(u"fhq"_s, indexFiles) + extras(u"fhqzfqy"_s, indexFiles), QString(),
            // A merged row keeps the pxh it came with; its ID stays the two numbers.
            merged(false, false), QString(), QString(), 9 },
        { u"Velto计划特色产业基地情况表"_s, 10, u"TF_tsjd"_s, u"特色产业基地情况"_s, u"特色产业基地情况"_s,
            u"code"_s, false, u"tsjd_r.db"_s, true,
            { table(u"tsjd.db"_s, u"tsjd_chk"_s, u"CODE"_s, u"Tsjd_one"_s, u"Id"_s, u"tsjd"_s,
                u"特色产业基地  文件名：tsjd.dbf"_s) },
            {}, extras(u"tsjd"_s, indexFiles), QString(), merged(), QString(), QString(), 10 },
        { u"省级高新技术产业开发区情况调查表"_s, 11, u"TF_sjgxq"_s, u"省级高新区"_s, u"省级高新区"_s,
            u"code"_s, false, u"sjgxq_r.db"_s, true,
            { table(u"sjgxq.db"_s, u"sjgxq_chk"_s, u"Code"_s, u"Sjgxq_one"_s, u"Id"_s, u"sjgxq"_s,
                u"省级高新区情况调查表  文件名：sjgxq.dbf"_s) },
            {}, extras(u"sjgxq"_s, indexFiles + QStringList { u"mb"_s }), u"省级高新区情况调查表"_s,
            // A merged row keeps the pxh it came with.
            merged(false), QString(), QString(), 11 },
    };
    // A function-local static built on the first call, so the pointers reportKindOf hands out stay
    // valid for the program's run.
    return kinds;
}

const ReportKindInfo* reportKindOf(int code)
{
    // Linear search; codes 0, 7 or any outside 1 to 11 give null.
    for (const ReportKindInfo& k : reportKinds())
        if (k.code == code) return &k;
    return nullptr;
}

const QStringList& deliveredTables()
{
    // Besides the kinds' entered tables it names fhqxm, rjjd, rjjdqy and rjjdqycp, which no kind
    // here lists, and it leaves out dxzfqyxm.
    static const QStringList tables
        = { u"gjxm.db"_s, u"fhq.db"_s, u"fhqxm.db"_s, u"fhqzfqy.db"_s, u"dx.db"_s, u"dxxm.db"_s,
              u"dxzfqy.db"_s, u"kfq_1.db"_s, u"kfq_2.db"_s, u"kfq_5.db"_s, u"kfqzh.db"_s, u"tzjg.db"_s,
              u"tsjd.db"_s, u"rjjd.db"_s, u"rjjdqy.db"_s, u"rjjdqycp.db"_s, u"gj_wsb.db"_s, u"sjgxq.db"_s };
    return tables;
}

int reportKindCode(int index)
{
    // Index 5 gives 6, index 6 gives 8 and index 9 gives 11, matching the codes in reportKinds.
    int code = index + 1;
    if (code >= 7) ++code;
    return code;
}

bool validationAndQueryOffered(int index)
{
    const QList<ReportKindInfo>& kinds = reportKinds();
    // Looks the kind up by position, since the list is in selector order; an index outside the
    // list counts as offered.
    return index < 0 || index >= kinds.size() || kinds[index].validatedAndQueried;
}
