/*
 * Writes one made-up zone comprehensive return into kfqzh.db, but only when that table is empty. A
 * seeded Random picks one of the zones for the description fields, then every figure is drawn
 * around a few medians. Each part is either a part() of its total, which rounds down, or the total
 * minus the other parts, so every part stays within its total. Numeric fields left unset are
 * zero-filled before the single post, and the function returns whether it wrote the row.
 */
#include "DemoZone.h"

#include "DemoSupport.h"
#include "store/Table.h"

#include <QDate>

using namespace Qt::StringLiterals;

namespace demo {

namespace {

// Fixed contact details of one made-up zone; each run uses exactly one of them.
struct Zone
{
    const char16_t* name;
    const char16_t* office;
    const char16_t* address;
    const char16_t* postal;
    const char16_t* area; // telephone area code
    const char16_t* mail;
    const char16_t* web;
};

// The seed alone decides the entry: between(0, std::size(zones) - 1) is between(0, 2), inclusive
// of both ends.
const Zone zones[] = {
    { u"苏州高新技术产业开发区管理委员会", u"苏州高新区经济发展和改革局", u"苏州市高新区狮山路28号",
        u"215011", u"0512", u"tjk@snd.gov.cn", u"www.snd.gov.cn" },
    { u"合肥高新技术产业开发区管理委员会", u"合肥高新区经济贸易局", u"合肥市高新区望江西路860号", u"230088",
        u"0551", u"tongji@hfhtz.gov.cn", u"www.hfhtz.gov.cn" },
    { u"绵阳高新技术产业开发区管理委员会", u"绵阳高新区经济发展局", u"绵阳市高新区绵兴东路76号", u"621000",
        u"0816", u"tj@myhtz.gov.cn", u"www.myhtz.gov.cn" },
};

} // namespace

bool writeZoneReturn(quint64 seed)
{
    store::Table t;
    t.setTableName(u"kfqzh.db"_s);
    t.open();
    // Returns before any draw is made, so the same seed gives the same row whenever the table is
    // empty.
    if (!t.isEmpty()) return false;
    Random r(seed);
    const Zone& z = zones[r.between(0, std::size(zones) - 1)];
    auto set = [&t](const char* field, const QVariant& value) {
        t.fieldByName(QString::fromLatin1(field)).setValue(value);
    };
    // Counts are whole; amounts in ten thousands of yuan, areas in square kilometres.
    auto around = [&r](double median) { return std::round(median * r.uniform(0.7, 1.3)); };

    // The one new row takes every field before the single post at the end.
    t.append();
    set("KA01", QString::fromUtf16(z.name));
    set("KA04", QString::fromUtf16(z.office));
    set("KA02", QString::fromUtf16(z.address));
    set("KA03", QString::fromUtf16(z.postal));
    set("KA07", QString::fromUtf16(z.area) + u"-6875"_s + digits(r, 4));
    set("KA05", personName(r));
    set("KA08", personName(r));
    set("Ka06", QString::fromUtf16(z.area) + u"-6875"_s + digits(r, 4));
    set("KA09", QDate(2013, 2, 1).addDays(r.between(0, 40)));
    set("KA10", QString::fromUtf16(z.mail));
    set("KA11", QString::fromUtf16(z.web));

    // Kb01 is the floor of 40 to 80 percent of this, so it can never exceed Kb00.
    const double managed = around(220);
    set("Kb00", managed);
    set("Kb01", std::floor(managed * r.uniform(0.4, 0.8)));
    set("KB02_3", around(30));
    set("KB09", around(2100));
    const double gdp = around(1800000);
    set("KB06", gdp);
    set("KB14", std::round(r.uniform(8, 25) * 10) / 10);

    // Shares of the firm count are whole and rounded down; with firms at 5000, KB33 falls between
    // 100 and 300.
    const double firms = around(5000);
    set("KB03", firms);
    set("KB33", part(r, firms, 0.02, 0.06));
    set("KB03_1", part(r, firms, 0.08, 0.15));
    // KB04 is drawn from what remains after the industrial firms, so KB03_3 plus KB04 never
    // exceeds KB03.
    const double industrial = part(r, firms, 0.25, 0.4);
    set("KB03_3", industrial);
    set("KB04", part(r, firms - industrial, 0.3, 0.6));
    // The two declarators are evaluated in order, so the draw sequence is fixed. At most 12 and 8
    // percent are taken, so KB03_4, set as the remainder, stays positive and the three ownership
    // counts add up to KB03 exactly.
    const double foreign = part(r, firms, 0.05, 0.12), hkTaiwan = part(r, firms, 0.03, 0.08);
    set("KB03_4", firms - foreign - hkTaiwan);
    set("KB03_5", hkTaiwan);
    set("KB03_6", foreign);
    set("KB13", part(r, firms, 0.01, 0.03));
    set("Kb20", part(r, foreign, 0.05, 0.2));
    // KB40_1 is 30 to 70 percent of this, rounded down.
    const double talents = around(25);
    set("KB40", talents);
    set("KB40_1", part(r, talents, 0.3, 0.7));
    set("KB16", u"1"_s);
    set("KB23", r.chance(0.5) ? u"1"_s : u"2"_s);

    const double investment = around(2000000);
    set("KC00", investment);
    set("KC01", part(r, investment, 0.3, 0.5));
    const double revenue = around(600000);
    set("KC07", revenue);
    set("KC07_1", part(r, revenue, 0.4, 0.6));
    set("KC07_2", part(r, revenue, 0.3, 0.5));
    const double spending = around(400000);
    set("KC40", spending);
    set("KC41", part(r, spending, 0.05, 0.15));
    set("KC42", around(550000));
    // KC29 is the remainder, so KC28 plus KC29 always equals KC21.
    const double contracted = around(900000), direct = part(r, contracted, 0.7, 0.85);
    set("KC21", contracted);
    set("KC28", direct);
    set("KC29", contracted - direct);
    // Paid is drawn from the contracted amount and split the same way, so KC30 plus KC31 equals
    // KC22, and KC22 stays at or below KC21.
    const double paid = part(r, contracted, 0.5, 0.7), paidDirect = part(r, paid, 0.75, 0.9);
    set("KC22", paid);
    set("KC30", paidDirect);
    set("KC31", paid - paidDirect);
    // split returns four whole pieces that add up to the drawn total, so KC23, set to their sum,
    // equals that total.
    const QList<double> funds = split(r, around(26000), 4);
    set("KC23", funds[0] + funds[1] + funds[2] + funds[3]);
    set("KC24", funds[0]);
    set("KC25", funds[1]);
    set("KC26", funds[2]);
    set("KC27", funds[3]);

    // Service institutions: a count and, where the form asks, the national ones among them.
    static const char* const counted[][2] = { { "KD20", "Kd20_1" }, { "KD40", nullptr }, { "KD23", "Kd23_1" },
        { "KD41", "Kd41_1" }, { "KD42", "Kd42_1" }, { "KD43", nullptr }, { "KD50", "KD50_1" },
        { "KD45", nullptr }, { "KD51", "Kd51_1" }, { "KD52", nullptr }, { "KD53", "Kd53_1" },
        { "KD54", nullptr }, { "KD55", nullptr }, { "KD56", nullptr }, { "KD57", nullptr },
        { "KD58", nullptr }, { "KD11", nullptr }, { "KD12", nullptr }, { "KD14", nullptr },
        { "KD15", nullptr }, { "KD16", nullptr }, { "KD18", nullptr }, { "KD19", nullptr },
        { "KD22", nullptr }, { "KD30", nullptr }, { "KD31", nullptr }, { "KD32", nullptr },
        { "KD33", nullptr }, { "KD34", nullptr }, { "KD35", nullptr } };
    // Each entry is a count field and an optional field for the national share, which is null
    // where the form has none.
    for (const auto& [whole, national] : counted) {
        const double n = double(r.between(1, 40));
        set(whole, n);
        // The national share is at most a third of the count, truncated; with n = 10, qint64(3.33)
        // is 3, so the share is 0 to 3.
        if (national) set(national, double(r.between(0, qint64(n / 3))));
    }
    // Every numeric field not set above still holds null and gets 0.0, so no number is stored
    // empty.
    for (int f = 0; f < t.fieldCount(); ++f)
        if (store::isNumeric(t.fieldDefs()[f].type) && t.value(f).isNull()) t.setValue(f, 0.0);
    // The row is posted and the table closed, so the table does not stay open after the function
    // returns.
    t.post();
    t.close();
    return true;
}

} // namespace demo
