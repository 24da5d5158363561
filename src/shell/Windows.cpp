#include "Startup.h"

#include "widgets/WindowRegistry.h"

#include "check/TF_check.h"
#include "check/TF_check_print.h"
#include "entry/TF_dxkjy.h"
#include "entry/TF_fhq.h"
#include "entry/TF_gjwsb.h"
#include "entry/TF_gjxm.h"
#include "entry/TF_kfq.h"
#include "entry/TF_kfqzh.h"
#include "entry/TF_sjgxq.h"
#include "entry/TF_tsjd.h"
#include "entry/TF_tzjg.h"
#include "exchange/TF_bhcl.h"
#include "exchange/TF_db_tool.h"
#include "exchange/TF_xtwh.h"
#include "query/TF_bt_print.h"
#include "query/TF_query.h"
#include "query/TF_query_print.h"
#include "reports/TF_report.h"
#include "widgets/LocateDialogs.h"

// A window joins the program here, by its class name; until then its button tells the user
// that the function is not offered yet.
void registerWindows(WindowRegistry& registry)
{
    registry.add<TF_kfq>(&F_kfq);
    registry.add<TF_kfqzh>(&F_kfqzh);
    registry.add<TF_gjxm>(&F_gjxm);
    registry.add<TF_gjwsb>(&F_gjwsb);
    registry.add<TF_tzjg>(&F_tzjg);
    registry.add<TF_tsjd>(&F_tsjd);
    registry.add<TF_sjgxq>(&F_sjgxq);
    registry.add<TF_dxkjy>(&F_dxkjy);
    registry.add<TF_fhq>(&F_fhq);
    registry.add<TF_change_r>(&F_change_r);
    registry.add<TF_change_r2>(&F_change_r2);
    registry.add<TF_change_c>(&F_change_c);
    registry.add<TF_check>(&F_check);
    registry.add<TF_check_p>(&F_check_p);
    registry.add<TF_query>(&F_query);
    registry.add<TF_query_p>(&F_query_p);
    registry.add<TF_bt_p>(&F_bt_p);
    registry.add<TF_bhcl>(&F_bhcl);
    registry.add<TF_xtwh>(&F_xtwh);
    registry.add<TF_db_tool>(&F_db_tool);
    registry.add<TF_report>(&F_report);
}
