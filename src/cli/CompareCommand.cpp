#include "Cli.h"

#include "check/YearComparison.h"
#include "shell/WorkDirSetup.h"
#include "store/StoreError.h"

#include <QElapsedTimer>

using namespace Qt::StringLiterals;

namespace cli {

// This year's returns of one report kind against last year's working directory or delivery
// folder, as "与上年对比" lists them: the list as tab-separated text on `out`, what was
// found on `err`.
int compareCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    bool ok = args.size() == 2;
    const int kind = ok ? args[0].toInt(&ok) : 0;
    if (!ok || kind <= 0 || args[1].startsWith(u'-')) {
        err << "usage: velto compare KIND LAST-YEAR-DIR [-C DIR]\n";
        return 2;
    }
    try {
        WorkDirSetup().run();
        QElapsedTimer timer;
        timer.start();
        const YearComparison::Counts counts = YearComparison().run(kind, callerPath(args[1]));
        const qint64 elapsed = timer.elapsed();
        printResults(YearComparison::resultName, out);
        out.flush();
        const QStringList match = YearComparison::plan(kind).match;
        err << YearComparison::resultName << ": 与上年对应";
        for (qsizetype m = 0; m < match.size() && m < 2; ++m)
            err << (m ? ", 按 " : " 按 ") << match[m] << ' ' << counts.byMatch[m] << " 份";
        err << "; 新增 " << counts.added << " 份, 缺报 " << counts.gone << " 份, 异常变动 " << counts.changes
            << " 项";
        if (counts.notCompared) err << ", 未比较 " << counts.notCompared << " 项";
        err << ", 用时 " << QString::number(elapsed / 1000.0, 'f', 1) << " 秒\n";
        return 0;
    } catch (const store::StoreError& e) {
        err << e.message() << '\n';
        return 1;
    }
}

} // namespace cli
