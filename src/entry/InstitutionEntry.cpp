#include "InstitutionEntry.h"

#include "widgets/LocateDialogs.h"

using namespace Qt::StringLiterals;

void declareInstitution(EntryDefinition& s)
{
    s.cover = false;
    s.toolbar.removeAll(entry::Action::Upload);
    s.statusForm = entry::StatusForm::Full;
    s.locateDialog = &TF_change_r::staticMetaObject;
    s.locateField = u"code"_s;
    EntryPolicy& p = s.policy;
    p.mergeSuspends = EntryPolicy::Suspend::WhenCheckOn;
    p.collapseWhenEmpty = false;
    p.pageSwitchesButtons = false;
    p.readOnlyLabel = false;
    p.locateDetail = 0;
    p.bulkSuffix.clear();
}
