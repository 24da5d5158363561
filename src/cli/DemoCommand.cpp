/*
 * Implements the demo sub-command. It parses the enterprise count and the options, then runs the
 * demo generators in turn: enterprise returns, the project list, institution returns, national
 * projects and the zone return. It prints what each added, with mistake counts by kind and, with
 * --list, one line per mistaken item. Bad arguments print the usage and return 2, and a StoreError
 * from any step prints its message and returns 1.
 */
#include "Cli.h"

#include "demo/DemoData.h"
#include "demo/DemoInstitutions.h"
#include "demo/DemoNationalProjects.h"
#include "demo/DemoProjectList.h"
#include "demo/DemoZone.h"
#include "store/StoreError.h"

#include <QElapsedTimer>
#include <QMap>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace cli {

namespace {

const char* const demoUsage
    = "usage: velto demo N [-C DIR] [--institutions M] [--mistakes PERCENT] [--seed S] [--list]\n";

// What the institution returns add to N enterprises when not told: an office has some
// twenty enterprises to each venture fund, industry base and provincial zone it reports,
// some fifty to each incubator and some eight hundred to each university science park.
int defaultInstitutions(int enterprises, int per)
{
    // With 1000 enterprises per 20, this gives 50. With 10 per 50, it gives 1 rather than 0. Only
    // no enterprises gives no institutions.
    return enterprises > 0 ? std::max(1, enterprises / per) : 0;
}

void printInstitutions(const DemoInstitutions::Result& r, bool list, QTextStream& out)
{
    using Kind = DemoInstitutions::Kind;
    for (int k = 0; k < DemoInstitutions::kindCount; ++k) {
        const DemoInstitutions::Made& m = r.made[k];
        // Kinds that made no rows print nothing.
        if (m.rows == 0) continue;
        int mistaken = 0;
        for (const auto& p : r.mistakes)
            mistaken += p.kind == Kind(k);
        out << "已追加 " << m.rows << " 个" << DemoInstitutions::kindText(Kind(k)) << "（编号 "
            << m.firstNumber << " 至 " << m.lastNumber << "）";
        if (m.enterprises) out << "、其企业 " << m.enterprises << " 个";
        if (m.projects) out << "、国家级项目 " << m.projects << " 个";
        out << "，带错误的: " << mistaken << '\n';
    }
    // The map is keyed by mistake, so its lines print in the mistakes' numeric order, summed over
    // all kinds.
    QMap<int, int> counts;
    for (const auto& p : r.mistakes)
        ++counts[int(p.mistake)];
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        out << "  " << DemoInstitutions::mistakeText(DemoInstitutions::Mistake(it.key())) << ": "
            << it.value() << '\n';
    if (list)
        for (const auto& p : r.mistakes)
            out << p.reportNumber << (p.row.isEmpty() ? QString() : u'/' + p.row) << '\t'
                << DemoInstitutions::mistakeText(p.mistake) << '\t' << p.ruleTable << '\t' << p.field << '\n';
}

// The demo's issued national-project list and the projects filled from it.
void reportNationalProjects(const DemoNationalProjects::Result& r, QTextStream& out, bool list)
{
    if (r.listed) out << "已写出演示用的下发国家级项目清单 gjxm_s.dbf（" << r.listed << " 个项目）\n";
    // With no projects loaded, only the issued-list line can print.
    if (!r.loaded) return;
    out << "国家级项目: 清单 " << r.loaded << " 个（已录入 " << r.entered << " 个）、新增 " << r.added
        << " 个、带错误 " << r.mistakes.size() << " 个\n";
    if (list)
        for (const auto& m : r.mistakes)
            out << m.number << '\t' << DemoNationalProjects::mistakeText(m.kind) << "\tgjxm_chk.db\t"
                << m.field << '\n';
}

} // namespace

// Appends made-up zone-enterprise returns and returns of the single-table institution
// reports, to try the program out on a full directory.
int demoCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    DemoData::Options options;
    bool haveCount = false;
    bool list = false;
    int institutions = -1;
    // An option that takes a value consumes the next word. As the last word, it falls through to
    // the final branch and prints the usage.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        bool ok = true;
        if (a == "--mistakes"_L1 && i + 1 < args.size()) {
            options.mistakePercent = args[++i].toDouble(&ok);
            ok = ok && options.mistakePercent >= 0 && options.mistakePercent <= 100;
        } else if (a == "--seed"_L1 && i + 1 < args.size()) {
            options.seed = args[++i].toULongLong(&ok);
        } else if (a == "--institutions"_L1 && i + 1 < args.size()) {
            institutions = args[++i].toInt(&ok);
            ok = ok && institutions >= 0;
        } else if (a == "--list"_L1) {
            list = true;
        } else if (!haveCount && !a.startsWith(u'-')) {
            options.enterprises = a.toInt(&ok);
            ok = ok && options.enterprises >= 0;
            haveCount = true;
        } else {
            ok = false;
        }
        if (!ok) {
            err << demoUsage;
            return 2;
        }
    }
    if (!haveCount) {
        err << demoUsage;
        return 2;
    }
    try {
        QElapsedTimer timer;
        timer.start();
        // The timer covers every generator up to the enterprise summary, not only this one.
        const DemoData::Result r = DemoData(options).run();
        if (const int projects = demo::writeProjectList(u"gjxmqd.dbf"_s))
            out << "已写出演示用的国家级项目清单 gjxmqd.dbf（" << projects << " 个项目）\n";
        DemoInstitutions::Options more;
        // An explicit --institutions gives all five kinds the same count. Otherwise each kind's
        // share is derived from the enterprise count.
        more.ventureFunds = more.industryBases = more.provincialZones
            = institutions >= 0 ? institutions : defaultInstitutions(options.enterprises, 20);
        more.incubators = institutions >= 0 ? institutions : defaultInstitutions(options.enterprises, 50);
        more.universityParks
            = institutions >= 0 ? institutions : defaultInstitutions(options.enterprises, 800);
        more.mistakePercent = options.mistakePercent;
        more.seed = options.seed;
        const DemoInstitutions::Result other = DemoInstitutions(more).run();
        DemoNationalProjects::Options national;
        national.seed = options.seed;
        national.mistakePercent = options.mistakePercent;
        reportNationalProjects(DemoNationalProjects(national).run(), out, list);
        if (demo::writeZoneReturn(options.seed)) out << "已填写演示用的高新区综合情况报表（kfqzh.db）\n";
        // The enterprise summary prints after the national-project and zone lines, and the
        // institutions print last.
        if (r.enterprises == 0) {
            out << "没有追加企业\n";
        } else {
            out << "已追加 " << r.enterprises << " 个企业（报表编号 " << r.firstNumber << " 至 "
                << r.lastNumber << "）、" << r.products << " 个产品、" << r.projects << " 个科技项目，用时 "
                << QString::number(timer.elapsed() / 1000.0, 'f', 1) << " 秒\n";
            QMap<int, int> counts;
            for (const auto& m : r.mistakes)
                ++counts[int(m.kind)];
            out << "带错误的企业: " << r.mistakes.size() << '\n';
            for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                out << "  " << DemoData::mistakeText(DemoData::Mistake(it.key())) << ": " << it.value()
                    << '\n';
            if (list)
                for (const auto& m : r.mistakes)
                    out << m.reportNumber << '\t' << DemoData::mistakeText(m.kind) << '\t' << m.ruleTable
                        << '\t' << m.field << '\n';
        }
        printInstitutions(other, list, out);
        return 0;
    } catch (const store::StoreError& e) {
        err << e.message() << '\n';
        return 1;
    }
}

} // namespace cli
