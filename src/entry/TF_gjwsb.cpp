/*
 * Entry window for a grid of projects with a reason column, kind 5, with no cover and only save,
 * cancel and close in the toolbar. Its tool button rebuilds the rows from the gjxm.db projects
 * whose is_chge is null and puts back the reasons already typed, matched by JB00.
 */
#include "TF_gjwsb.h"

#include "store/ScopeGuard.h"
#include "widgets/BusyCursor.h"
#include "widgets/Services.h"
#include "widgets/SharedComponents.h"
#include "widgets/WindowRegistry.h"

#include <QHash>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TF_gjwsb* F_gjwsb = nullptr;

namespace {

EntryDefinition gjwsbDefinition()
{
    EntryDefinition s;
    // The one rule: a reason is one of the four columns of the printed list.
    s.master = kindTable(5, 0);
    EntryTable& m = s.master;
    // A project's name is read whole: its 46 bytes are 46 digits wide.
    m.grid1 = { { u"JB00"_s, u"统计编号"_s, 0, true }, { u"JB01"_s, u"项目名称"_s, -46, true },
        { u"JB02"_s, u"项目编号"_s, 0, true }, { u"YY"_s, u"原因"_s, 0 } };
    s.layout = EntryDefinition::Layout::Grid;
    s.cover = false;
    s.toolbar = { entry::Action::Save, entry::Action::Cancel, entry::Action::Close };
    s.checkSwitch = false;
    s.statusForm = entry::StatusForm::None;
    s.policy.collapseWhenEmpty = false;
    s.policy.pageSwitchesButtons = false;
    s.policy.cancelAsks = false;
    s.policy.packOnClose = false;
    return s;
}

} // namespace

// Built once on the first call and kept from then on; the constructor turns each pair, in this
// order, into a "code.meaning" entry of the legend.
const QList<QPair<QString, QString>>& TF_gjwsb::reasons()
{
    static const QList<QPair<QString, QString>> list = {
        { u"1"_s, u"验收、结题过早或已经撤项"_s },
        { u"2"_s, u"项目承担单位拒报"_s },
        { u"3"_s, u"单位迁扯或项目负责人调动"_s },
        { u"4"_s, u"其它原因"_s },
    };
    return list;
}

TF_gjwsb::TF_gjwsb(QWidget* parent)
    : EntryForm(gjwsbDefinition(), parent)
{
    setObjectName(u"F_gjwsb"_s);
    // No rows are appended in the grid; the list is filled by ToolButton1Click.
    DBGrid1->setAppendAllowed(false);

    QStringList codes;
    for (const auto& [code, meaning] : reasons())
        codes << code + u'.' + meaning;
    auto* legend = new QLabel(u"原因：  "_s + codes.join(u"   "_s), this);
    legend->setObjectName(u"Label1"_s);
    legend->setWordWrap(true);
    legend->setContentsMargins(4, 2, 4, 2);
    // Goes in at index 1 of the form's vertical layout, right below its first widget.
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, legend);

    ToolButton1 = insertToolButton(
        0, u"生成未上报项目清单"_s, u"ToolButton1"_s, QKeySequence(u"Ctrl+G"_s, QKeySequence::PortableText));
    connect(ToolButton1, &QToolButton::clicked, this, guard(this, &TF_gjwsb::ToolButton1Click));
}

void TF_gjwsb::ToolButton1Click()
{
    BusyCursor busy;
    store::Query& q = sharedComponents().Query1;
    if (q.isOpen()) q.close();
    q.setSql(u"select jb00,jb01,jb02 from \"gjxm.db\" where is_chge is null"_s);
    // A missing gjxm.db stops here, before the list is emptied.
    q.open();
    // A reason being typed counts as typed; one the rules refuse stops the list here.
    if (Table1.isEditing()) saveRecord(Table1);
    // The reasons typed so far go back to the projects that stay on the list.
    QHash<QString, QVariant> reasons;
    const int number = Table1.fieldIndex(u"JB00"_s);
    const int reason = Table1.fieldIndex(u"YY"_s);
    for (int row = 0; row < Table1.recordCount(); ++row) {
        const QVariant typed = Table1.valueAt(row, reason);
        // Keyed by statistical number; if two rows share a JB00, the later row's reason wins, and
        // rows with no reason are left out.
        if (!typed.isNull()) reasons.insert(Table1.valueAt(row, number).toString(), typed);
    }
    {
        // Runs when the block ends, normally or by an exception: the query closes and Table1 is
        // reopened if it was left closed, so a failed append does not leave the window without its
        // table.
        store::ScopeGuard reopen([this, &q] {
            store::runCleanup([&q] {
                if (q.isOpen()) q.close();
            });
            if (!Table1.isOpen()) Table1.open();
        });
        Table1.close();
        Table1.emptyTable();
        Table1.batchAppend(q);
    }
    // With no reasons typed, the fresh list is left as appended.
    if (reasons.isEmpty()) return;
    Table1.beginWriteGroup();
    // Closes the write group even when a post throws.
    store::ScopeGuard written([this] { Table1.endWriteGroup(); });
    // Example: before the rebuild, row 0105 had reason 2. If 0105 is in the new list it gets 2
    // back, new projects stay blank, and a project no longer listed loses its reason along with
    // its row.
    for (Table1.first(); !Table1.eof(); Table1.next()) {
        const auto it = reasons.constFind(Table1.value(number).toString());
        if (it == reasons.constEnd()) continue;
        Table1.edit();
        Table1.setValue(reason, *it);
        Table1.post();
    }
    // Leaves the cursor on the first row after the loop has run it to the end.
    Table1.first();
}
