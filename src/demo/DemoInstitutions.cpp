/*
 * Generates made-up returns for five kinds of institution and appends them, numbered on from the
 * largest report number present, to each kind's master table and, for university parks and
 * incubators, to their enterprise or project detail tables. run checks the options and, for each
 * kind with a nonzero count, reads the existing numbers and names, then feeds a Maker one report
 * number at a time. Maker::make fills the master row and its detail rows from a Random seeded per
 * kind. Where plantMistakes marks a return, Maker::plant then changes one value so that one
 * shipped rule fails. Rows collect in one Target per table and are written in chunks, all of a
 * kind's tables at once. All draws, planting included, come from that one stream, so the same
 * options on the same tables give the same rows.
 */
#include "DemoInstitutions.h"

#include "kinds/ReportKinds.h"

#include "DemoSupport.h"
#include "shell/WorkDirSetup.h"
#include "store/Query.h"
#include "store/Table.h"
#include "store/TablePath.h"

#include <QDate>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using namespace demo;
using Kind = DemoInstitutions::Kind;
using Mistake = DemoInstitutions::Mistake;

// Once any table of a kind holds this many rows not yet written, every table of that kind is
// flushed together, so master and detail rows reach their tables in step. A flush also follows the
// kind's last return.
constexpr int chunkSize = 5000;

// How a mistake is planted: which value changes and how, so that exactly one shipped rule
// fails.
enum class How {
    Above, // `field` := `other` + 1…`by`; the rule names `field`
    PartsAbove, // `field` := `other` − the other `parts` + 1…`by`; the rule names the total `other`
    Scale, // `field` × `by`, when it is not 0 and then exceeds `other` (if given)
    Edit, // `field` := edit(`field`), null for a null result
    Before, // the date `field` := some weeks before the date `other`
    Later, // the date `field` moved `by` years on, past the report year's end
    BelowDetails, // `field` := a share of the enterprise rows' sum of `other`
};

// One recipe for a mistake. plant gathers the recipes of the drawn mistake that fit the current
// return and applies one of them through plantAt. What `by` means depends on `how`: the upper
// bound of the excess for Above and PartsAbove, the factor for Scale, and the number of years past
// 2012 for Later.
struct Plant
{
    Mistake mistake;
    // Detail tables count from 1 here and are shifted by one against m_details, so table 1 is
    // m_details[0], the enterprise rows. The rule table is looked up at this same position among
    // the kind's tables, where position 0 is the master.
    int table; // 0: the master; 1, 2: a detail table, its row drawn
    How how;
    const char* field;
    // The field that `field` is compared with: the total for Above and PartsAbove, the limit for
    // Scale, the earlier date for Before, the detail field summed for BelowDetails.
    const char* other = nullptr;
    // Split on single blanks. Their values are subtracted from `other` before the excess is added.
    const char* parts = nullptr; // blank-separated
    double by = 0;
    // Receives the field's current text. A null result is written as a null value.
    QString (*edit)(const QString&) = nullptr;
    // When set, it replaces `field` as the name reported in the PlantedMistake. This is for
    // aggregate rules that show a computed figure rather than a stored field.
    const char* reported = nullptr; // what an aggregate rule shows, in place of the field
    // Given only for the aggregate rules. Without it, the rule table comes from ruleFile for the
    // report kind at position `table`.
    const char16_t* ruleTable = nullptr; // the aggregate rule table; else that of `table`
};

// Returns a null QString, which plantAt stores as a null value, so the name field ends up empty
// rather than holding an empty string.
QString cleared(const QString&)
{
    return {};
}
// Drops the final character, so a code that needs six digits is left with five.
QString lastDigitDropped(const QString& s)
{
    return s.chopped(1);
}
// Removes every dash. The incubator stores the organisation code as organisationCode returns it,
// while the park strips the dashes, so each kind's edit produces the other form.
QString dashDropped(const QString& s)
{
    return QString(s).remove(u'-');
}
// Inserts a dash before the last character: "123456789" becomes "12345678-9".
QString dashAdded(const QString& s)
{
    return s.left(s.size() - 1) + u'-' + s.right(1);
}
// The park draws tdf8q130 among "01"…"09", so "10" falls just past the list. The incubator's
// tdf731 takes the technical field codes, which also end at "09".
QString twoDigitOutside(const QString&)
{
    return u"10"_s;
}
// The park draws tdf8q140 among "1"…"3", so "4" falls outside the list.
QString oneDigitOutside(const QString&)
{
    return u"4"_s;
}

// The kind's tables, rule tables and keys are the kinds table's; these are the demo's own.
struct DetailFacts
{
    int digits; // of the row's own number
    const char16_t* separator; // in the row's ID, between the two numbers
};

// Per-kind constants. run, the public lookups and Maker read them through facts(kind).
struct KindFacts
{
    // The master field holding the institution's name. run reads it from the existing rows so that
    // new names avoid those already present.
    const char16_t* nameField;
    int digits; // of the number
    // Passed to reportKindOf to find the kind's tables in order, master first, together with their
    // rule tables and key fields.
    int reportKind;
    // The Chinese label that kindText returns, also used in the error raised when the report
    // numbers run out.
    const char16_t* text;
    quint64 salt; // each kind draws its own numbers, so one kind's count leaves the others be
    QList<Mistake> mistakes; // the ones its rules can tell
    QList<Plant> plants; // for each mistake the ways it comes about, one drawn per return
    QList<DetailFacts> details; // enterprises first
};

// Position 0 is the master table and positions 1 and 2 are the detail tables, in the order of
// KindFacts::details.
const KindTable& tableOf(int reportKind, int position)
{
    return reportKindOf(reportKind)->tables.at(position);
}

// As the catalogue and the results name a rule table: with its extension.
QString ruleFile(int reportKind, int position)
{
    // A rule table named without a dot gets ".db" appended: "abc_chk" becomes "abc_chk.db", while
    // "abc.db" stays as it is.
    const QString rules = tableOf(reportKind, position).ruleTable;
    return rules.contains(u'.') ? rules : rules + u".db"_s;
}

// The table is built on the first call and indexed by the kind's value. Its entries must therefore
// follow Kind's order, which is also the order of make's switch and of the counts in run.
const KindFacts& facts(Kind kind)
{
    using M = Mistake;
    // plantMistakes returns indexes into these lists, so reordering a list changes which mistake a
    // given return receives.
    static const QList<Mistake> singleTable = { M::PartAboveTotal, M::PartsAboveTotal, M::MissingName,
        M::WrongFormat, M::WrongUnit, M::DateOutOfRange };
    // Adds the mistakes that need enterprise rows: counts and sums checked against the rows,
    // reversed dates, and codes checked on detail fields.
    static const QList<Mistake> withEnterprises = { M::PartAboveTotal, M::PartsAboveTotal, M::MissingName,
        M::WrongFormat, M::WrongUnit, M::CountDisagrees, M::DetailsAboveTotal, M::DatesReversed, M::WrongCode,
        M::CodeOutsideList, M::DateOutOfRange };
    // Each entry holds the name field, number digits, report kind, label, salt, mistakes, plants
    // and detail facts. Plants fill Plant's fields by position: mistake, table, how, field, other,
    // parts, by, edit, reported, ruleTable. For example, { PartAboveTotal, 0, Above, "kz15",
    // "kz14", nullptr, 5 } sets kz15 to kz14 plus 1 to 5. In the CountDisagrees recipes, field and
    // other are both the enterprise count, so the count rises 1 to 3 above the number of
    // enterprise rows, and the figure is reported under "qys" in the aggregate rule table.
    static const KindFacts all[] = {
        { u"kz00", 4, 6, u"创业投资机构", 0x747A6A67ULL, singleTable,
            {
                { M::PartAboveTotal, 0, How::Above, "kz15", "kz14", nullptr, 5 },
                { M::PartAboveTotal, 0, How::Above, "kz18", "kz17", nullptr, 50 },
                { M::PartsAboveTotal, 0, How::PartsAbove, "kz22", "kz23", "kz21", 3 },
                { M::MissingName, 0, How::Edit, "kz00", nullptr, nullptr, 0, cleared },
                { M::WrongFormat, 0, How::Edit, "kz02", nullptr, nullptr, 0, lastDigitDropped },
                // Keyed in yuan: above the figure it is part of.
                { M::WrongUnit, 0, How::Scale, "kz32", "kz12", nullptr, 10000 },
                { M::WrongUnit, 0, How::Scale, "kz18", "kz17", nullptr, 10000 },
                { M::DateOutOfRange, 0, How::Later, "kz03", nullptr, nullptr, 1 },
            },
            {} },
        { u"tdf911", 6, 10, u"特色产业基地", 0x74736A64ULL, singleTable,
            {
                { M::PartAboveTotal, 0, How::Above, "tdf9a01", "tdf9a00", nullptr, 20 },
                { M::PartAboveTotal, 0, How::Above, "tdf9e05", "tdf9e00", nullptr, 500 },
                { M::PartAboveTotal, 0, How::Above, "tdf9k06", "tdf9k05", nullptr, 10 },
                { M::PartsAboveTotal, 0, How::PartsAbove, "tdf9d04", "tdf9d01", "tdf9d02 tdf9d03", 1000 },
                { M::PartsAboveTotal, 0, How::PartsAbove, "tdf9b03", "tdf9b01", "tdf9b02", 20 },
                { M::MissingName, 0, How::Edit, "tdf911", nullptr, nullptr, 0, cleared },
                { M::WrongFormat, 0, How::Edit, "tdf914", nullptr, nullptr, 0, lastDigitDropped },
                // 95.5 keyed as 9550.
                { M::WrongUnit, 0, How::Scale, "tdf9a08", nullptr, nullptr, 100 },
                // 2012 keyed as 2102.
                { M::DateOutOfRange, 0, How::Later, "tdf912", nullptr, nullptr, 90 },
            },
            {} },
        // The provincial return has no figure made of several parts.
        { u"mc", 4, 11, u"省级高新区", 0x736A6778ULL,
            { M::PartAboveTotal, M::MissingName, M::WrongFormat, M::WrongUnit },
            {
                { M::PartAboveTotal, 0, How::Above, "s09_g", "s09", nullptr, 30 },
                { M::PartAboveTotal, 0, How::Above, "s13", "s12", nullptr, 50 },
                { M::PartAboveTotal, 0, How::Above, "s14", "s15", nullptr, 100 },
                { M::MissingName, 0, How::Edit, "mc", nullptr, nullptr, 0, cleared },
                { M::WrongFormat, 0, How::Edit, "yb", nullptr, nullptr, 0, lastDigitDropped },
                { M::WrongUnit, 0, How::Scale, "s07", "s05", nullptr, 10000 },
                { M::DateOutOfRange, 0, How::Later, "pzsj", nullptr, nullptr, 1 },
            },
            {} },
        { u"tdf811", 4, 8, u"大学科技园", 0x64786B6AULL, withEnterprises,
            {
                { M::PartAboveTotal, 0, How::Above, "tdf8g03", "tdf8g00", nullptr, 5 },
                { M::PartAboveTotal, 0, How::Above, "tdf8i01", "tdf8i00", nullptr, 10 },
                { M::PartAboveTotal, 1, How::Above, "tdf8f410", "tdf8f400", nullptr, 3 },
                { M::PartAboveTotal, 1, How::Above, "tdf8k601", "tdf8k600", nullptr, 2 },
                { M::PartsAboveTotal, 0, How::PartsAbove, "tdf8e05", "tdf8e00",
                    "tdf8e01 tdf8e02 tdf8e03 tdf8e04", 2000 },
                { M::PartsAboveTotal, 1, How::PartsAbove, "tdf8h316", "tdf8h300",
                    "tdf8h313 tdf8h314 tdf8h315", 5 },
                { M::PartsAboveTotal, 1, How::PartsAbove, "tdf8k650", "tdf8k610", "tdf8k640", 50 },
                { M::MissingName, 0, How::Edit, "tdf811", nullptr, nullptr, 0, cleared },
                { M::MissingName, 1, How::Edit, "tdf8114", nullptr, nullptr, 0, cleared },
                { M::MissingName, 2, How::Edit, "tdf8q110", nullptr, nullptr, 0, cleared },
                { M::WrongFormat, 0, How::Edit, "tdf818", nullptr, nullptr, 0, lastDigitDropped },
                { M::WrongUnit, 0, How::Scale, "tdf8c71", "tdf8c70", nullptr, 10000 },
                { M::WrongUnit, 1, How::Scale, "tdf8k620", "tdf8k610", nullptr, 10000 },
                // An enterprise counted that has no row.
                { M::CountDisagrees, 0, How::Above, "tdf8g00", "tdf8g00", nullptr, 3, nullptr, "qys",
                    u"dx2_chk.db" },
                // Last year's figure.
                { M::DetailsAboveTotal, 0, How::BelowDetails, "tdf8g10", "tdf8g210", nullptr, 0, nullptr,
                    "srhj", u"dx2_chk.db" },
                { M::DatesReversed, 1, How::Before, "tdf8119", "tdf8118" },
                { M::DateOutOfRange, 0, How::Later, "tdf819", nullptr, nullptr, 1 },
                { M::DateOutOfRange, 1, How::Later, "tdf8119", nullptr, nullptr, 1 },
                { M::WrongCode, 1, How::Edit, "tdf8117", nullptr, nullptr, 0, dashAdded },
                { M::CodeOutsideList, 2, How::Edit, "tdf8q130", nullptr, nullptr, 0, twoDigitOutside },
                { M::CodeOutsideList, 2, How::Edit, "tdf8q140", nullptr, nullptr, 0, oneDigitOutside },
            },
            { { 3, u"" }, { 4, u"" } } },
        { u"tdf711", 4, 9, u"科技企业孵化器", 0x66687121ULL, withEnterprises,
            {
                { M::PartAboveTotal, 0, How::Above, "tdf7d10", "tdf7d00", nullptr, 5 },
                { M::PartAboveTotal, 0, How::Above, "tdf7c63_1", "tdf7c63", nullptr, 200 },
                { M::PartAboveTotal, 1, How::Above, "tdf7f601", "tdf7f600", nullptr, 3 },
                { M::PartAboveTotal, 1, How::Above, "tdf7k503", "tdf7k502", nullptr, 3 },
                { M::PartsAboveTotal, 0, How::PartsAbove, "tdf7e04", "tdf7e00", "tdf7e01 tdf7e02 tdf7e03",
                    500 },
                { M::PartsAboveTotal, 0, How::PartsAbove, "tdf7b03", "tdf7b00", "tdf7b01 tdf7b04 tdf7b02",
                    50 },
                { M::MissingName, 0, How::Edit, "tdf711", nullptr, nullptr, 0, cleared },
                { M::MissingName, 1, How::Edit, "tdf730", nullptr, nullptr, 0, cleared },
                { M::WrongFormat, 0, How::Edit, "tdf718", nullptr, nullptr, 0, lastDigitDropped },
                { M::WrongUnit, 0, How::Scale, "tdf7b16", "tdf7b15", nullptr, 10000 },
                { M::WrongUnit, 0, How::Scale, "tdf7c62_1", "tdf7c62", nullptr, 10000 },
                { M::CountDisagrees, 0, How::Above, "tdf7g00", "tdf7g00", nullptr, 3, nullptr, "qys",
                    u"fhq2_chk.db" },
                { M::DetailsAboveTotal, 0, How::BelowDetails, "tdf7g10", "tdf7g210", nullptr, 0, nullptr,
                    "srhj", u"fhq2_chk.db" },
                { M::DatesReversed, 1, How::Before, "tdf7l101", "tdf7l100" },
                { M::DateOutOfRange, 0, How::Later, "tdf719", nullptr, nullptr, 1 },
                { M::DateOutOfRange, 1, How::Later, "tdf7l101", nullptr, nullptr, 1 },
                { M::WrongCode, 1, How::Edit, "tdf7l108", nullptr, nullptr, 0, dashDropped },
                { M::CodeOutsideList, 1, How::Edit, "tdf731", nullptr, nullptr, 0, twoDigitOutside },
            },
            // Merged from the incubators' files, as "数据追加" writes them.
            { { 4, u"_" } } },
    };
    return all[int(kind)];
}

// Split on single blanks. industryBase takes one of these per base name and, from the tenth naming
// attempt on, puts a second one in front of it.
const QStringList industries
    = u"软件 集成电路 新材料 生物医药 光电子 汽车电子 节能环保 新能源 数控装备 纳米技术 "
      "海洋生物 半导体照明 卫星导航 物联网 现代中药 精细化工 电力电子 仪器仪表 数字媒体 "
      "新型电池 轨道交通装备 航空装备 生物农业 稀土材料 光伏 风电装备 医疗器械 工程机械 "
      "智能电网 动漫"_s.split(u' ');

// provincialZone puts one of these into bz for about a fifth of the zones.
const QStringList zoneRemarks = { u"本年度扩区，新增面积已计入累计开发面积"_s, u"数据含托管园区"_s,
    u"部分企业数据为快报数"_s, u"上年数据已按统计口径调整"_s, u"园区管委会与所在镇合署办公"_s };

// A county's name without its 市, 县, 区 or 旗, as zones and bases are named after it.
QString shortCounty(const QString& name)
{
    // The suffixes are tried in order, so 自治县 is removed whole before 县 could match. The size test
    // keeps at least two characters: a two-character name keeps its suffix, while a
    // three-character name loses it.
    for (const QString& suffix : { u"自治县"_s, u"市"_s, u"县"_s, u"区"_s, u"旗"_s })
        if (name.endsWith(suffix) && name.size() > suffix.size() + 1) return name.chopped(suffix.size());
    // A name that ends in none of the suffixes is returned as it stands.
    return name;
}

// One return being made: the draws, the master row, its detail rows and the names already
// given.
class Maker
{
public:
    // The stream is seeded with the seed XOR-ed with the kind's salt. Two kinds given the same
    // seed therefore draw different values, and the number of returns of one kind does not shift
    // the draws of another.
    Maker(Kind kind, quint64 seed, const store::TableSchema& schema, const QList<store::TableSchema>& details)
        : m_kind(kind)
        , m_random(seed ^ facts(kind).salt)
        , m_row(schema)
    {
        // Only provinces that have a county list are kept. Their weights go into a parallel list,
        // so the index that weighted returns picks the matching province.
        for (const Province& p : provinces()) {
            if (!countiesByProvince().contains(QString::fromUtf16(p.code))) continue;
            m_provinces.append(&p);
            m_weights.append(p.weight);
        }
        // One blank row per detail table, used as a template by newDetail, plus an empty list that
        // collects the current return's rows of that table.
        for (const store::TableSchema& d : details) {
            m_detailRows.append(Row(d));
            m_details.append(QList<Row>());
        }
        // Registration types are loaded only when the kind has detail tables, because only
        // enterprise() uses them.
        if (!details.isEmpty()) {
            for (const Registration& reg : registrations()) {
                m_registrations.append(QString::fromUtf16(reg.code));
                m_registrationWeights.append(reg.weight);
            }
        }
    }

    // Names are stored lower-cased, and uniqueName compares them the same way, so a name that
    // differs only in the case of its Latin letters counts as taken.
    void avoid(const QString& name) { m_names.insert(name.toLower()); }

    // Makes one return; its detail rows are numbered after `detailsFrom` (by detail table).
    const QVariantList& make(const QString& number, const int* detailsFrom = nullptr)
    {
        // The row and detail lists are cleared for each return so that no value carries over from
        // the previous one. The random stream, by contrast, simply continues.
        m_row.reset();
        for (QList<Row>& rows : m_details)
            rows.clear();
        // The province is drawn by weight and the county evenly within it. The fill methods read
        // m_province and m_county for names, addresses, postal codes and telephone numbers.
        m_province = m_provinces[m_random.weighted(m_weights)];
        const QList<County>& counties = countiesByProvince()[QString::fromUtf16(m_province->code)];
        m_county = &counties[qsizetype(m_random.between(0, counties.size() - 1))];
        switch (m_kind) {
        case Kind::VentureFunds:
            ventureFund(number);
            break;
        case Kind::IndustryBases:
            industryBase(number);
            break;
        case Kind::ProvincialZones:
            provincialZone(number);
            break;
        case Kind::UniversityParks:
            universityPark(number, detailsFrom);
            break;
        case Kind::Incubators:
            incubator(number, detailsFrom);
            break;
        }
        // The reference points to the maker's own row, which the next make or a plant changes. run
        // therefore reads row() only after planting.
        return m_row.values();
    }

    // Includes any mistake planted since the last make.
    const QVariantList& row() const { return m_row.values(); }
    // Counts from 0: 0 holds the enterprises and 1 the park's projects, unlike Plant::table, which
    // counts from 1.
    const QList<Row>& details(int table) const { return m_details[table]; }

    // Plants one mistake in the return just made and says where.
    DemoInstitutions::PlantedMistake plant(Mistake mistake);

private:
    // Field names are given as Latin-1 literals and converted on each access.
    double n(const char* name) const { return m_row.number(QString::fromLatin1(name)); }
    void set(const char* name, double v) { m_row.set(QString::fromLatin1(name), v); }
    void set(const char* name, const QVariant& v) { m_row.set(QString::fromLatin1(name), v); }

    // The province's postal prefix followed by four random digits.
    QString postalCode() { return QString::fromUtf16(m_province->postal) + digits(m_random, 4); }
    // The province's area code, a dash and eight random digits.
    QString telephone() { return QString::fromUtf16(m_province->area) + u'-' + digits(m_random, 8); }
    // Tries the county's full address plus the road and number, then the county name plus the
    // same, and falls back to the road and number alone. The first that fits maxBytes in GBK bytes
    // is used.
    QString address(int maxBytes)
    {
        Random& r = m_random;
        const QString rest = r.pick(roads) + QString::number(r.between(1, 999)) + u"号"_s;
        for (const QString& a : { m_county->address + rest, m_county->name + rest })
            if (store::gbkLength(a) <= maxBytes) return a;
        return rest;
    }
    // A name not given yet that fits `maxBytes`: `make` is asked again with a higher attempt
    // until one is free; late attempts are numbered (and cut to fit).
    template <typename Make> QString uniqueName(int maxBytes, Make make)
    {
        // Each attempt calls `make` again, and the lambdas use the attempt number to draw from
        // wider sources. From attempt 40 on, a full-width "（n）" is appended, and characters are
        // chopped from the name until name and suffix together fit. For example, attempt 40 yields
        // "…（40）".
        for (int attempt = 0;; ++attempt) {
            QString name = make(attempt);
            if (attempt >= 40) {
                const QString suffix = u"（%1）"_s.arg(attempt);
                while (store::gbkLength(name + suffix) > maxBytes)
                    name.chop(1);
                name += suffix;
            }
            // The name is checked for length and against every name already given or avoided for
            // this kind, then registered at once, so later names of the same kind, master or
            // enterprise, cannot repeat it.
            if (store::gbkLength(name) <= maxBytes && !m_names.contains(name.toLower())) {
                m_names.insert(name.toLower());
                return name;
            }
        }
    }
    // The second syllable is redrawn until it differs from the first, so a brand never doubles a
    // syllable.
    QString brand()
    {
        Random& r = m_random;
        const QString first = r.pick(nameSyllables);
        QString second;
        do {
            second = r.pick(nameSyllables);
        } while (second == first);
        return first + second;
    }

    // One method per Kind. Each sets id and code to the report number and fills its kind's fields,
    // drawing everything from m_random in a fixed order that keeps the output reproducible.
    void ventureFund(const QString& number);
    void industryBase(const QString& number);
    void provincialZone(const QString& number);
    void universityPark(const QString& number, const int* detailsFrom);
    void incubator(const QString& number, const int* detailsFrom);

    // A detail row of `table` started with the numbers and ID as the window keeps them.
    Row& newDetail(int table, const QString& number, int sub);
    // An enterprise of the technical field `field` ("01"…"09"): name, industry class and
    // registration type set on `e` in the given fields.
    void enterprise(
        Row& e, const QString& field, const char* name, const char* industry, const char* registration);
    // The enterprise rows' sum of `field`, of those `keep` lets through.
    double sum(int table, const char* field, bool (*keep)(const Row&) = nullptr) const;
    // Unlike sum, count has no default filter: keep is called for every row, so it has to be
    // given.
    double count(int table, bool (*keep)(const Row&)) const;
    // `total` cut into whole parts set in `fields`.
    void setParts(std::initializer_list<const char*> fields, double total)
    {
        // The pieces are assigned in the order the fields are listed, so that order decides which
        // field gets which piece.
        const QList<double> pieces = split(m_random, total, int(fields.size()));
        int i = 0;
        for (const char* f : fields)
            set(f, pieces[i++]);
    }
    // Applies recipe p to the master row, or to detail row `at` of the recipe's table, and records
    // the report number, the rule table and the field the rule reports.
    DemoInstitutions::PlantedMistake plantAt(const Plant& p, qsizetype at);

    Kind m_kind;
    // Shared by make and plant. Whether a return receives a mistake therefore changes the values
    // of every later return of the kind.
    Random m_random;
    Row m_row;
    // Templates copied by newDetail, so each new detail row starts from its table's schema.
    QList<Row> m_detailRows; // a blank row of each detail table
    QList<QList<Row>> m_details;
    QList<const Province*> m_provinces;
    QList<double> m_weights;
    QStringList m_registrations;
    QList<double> m_registrationWeights;
    const Province* m_province = nullptr;
    const County* m_county = nullptr;
    // Lower-cased names: those avoided from the existing master rows plus every name given so far
    // to this kind's institutions and enterprises.
    QSet<QString> m_names;
};

// The same access by Latin-1 field name as the Maker's members, for detail rows.
double num(const Row& r, const char* name)
{
    return r.number(QString::fromLatin1(name));
}
void put(Row& r, const char* name, double v)
{
    r.set(QString::fromLatin1(name), v);
}
void put(Row& r, const char* name, const QVariant& v)
{
    r.set(QString::fromLatin1(name), v);
}
// "1" for yes and "2" for no, the codes these forms use for yes/no fields.
QString yesNo(bool yes)
{
    return yes ? u"1"_s : u"2"_s;
}

// Amounts in ten thousands of yuan: a fund of some hundred million yuan that has made a few
// dozen investments of around ten million each since it was set up.
void Maker::ventureFund(const QString& number)
{
    // Fields are filled in dependency order: the counts first, then the deals that must stay
    // within them, then the totals built from the deals.
    Random& r = m_random;
    set("id", number);
    set("code", number);
    // The county's place name starts the fund's name.
    const QString place = m_county->place;
    set("kz00", uniqueName(60, [&](int attempt) {
        // The legal forms are drawn with weights 40, 20, 15, 15 and 10.
        static const QStringList forms = { u"创业投资有限公司"_s, u"创业投资管理有限公司"_s,
            u"资本管理有限公司"_s, u"科技投资有限公司"_s, u"股权投资基金合伙企业（有限合伙）"_s };
        // From attempt 10 on, an extra syllable widens the choice of names when the brand alone
        // keeps colliding.
        return place + brand() + (attempt >= 10 ? r.pick(nameSyllables) : QString())
            + forms[r.weighted({ 40, 20, 15, 15, 10 })];
    }));
    set("kz01", address(60));
    set("kz02", postalCode());
    set("kz04", telephone());
    // The second telephone number and the kz06 contact are left empty in a share of returns.
    if (r.chance(0.8)) set("kz05", telephone());
    if (r.chance(0.9)) set("kz06", personName(r));
    set("kz07", personName(r));
    set("kz08", personName(r));
    set("kz09", personName(r));
    // The founding year lies before 2012 by the size of a normal draw. A draw of 1.3 gives 6.5,
    // truncated to 6, so 2006, and the result is clamped to 1986–2012. kz03 is then a day within
    // that year.
    const qint64 founded = std::clamp<qint64>(2012 - qint64(std::fabs(r.normal()) * 5), 1986, 2012);
    set("kz03", QDate(int(founded), 1, 1).addDays(r.between(0, 364)));

    // Rounded to hundreds and clamped to 1000–500000, in ten thousands of yuan.
    const double capital = std::clamp(std::round(r.logNormal(10000, 0.9) / 100) * 100, 1000.0, 500000.0);
    // The managed capital is 1 to 4 times the registered capital, again rounded to hundreds.
    const double managed = std::round(capital * r.uniform(1.0, 4.0) / 100) * 100;
    set("kz10", capital);
    set("kz11", managed);
    // Counts 2012 as a full year, so a fund founded in 2012 gives 1 and one founded in 2006 gives
    // 7. The project count's logNormal then gets 6 + 2 × 7 = 20 as its first argument.
    const double years = double(2013 - founded);
    const double projects = std::max(1.0, std::round(r.logNormal(6 + 2 * years, 0.6)));
    // At least 1, and at most the number of projects.
    const double enterprises = std::max(1.0, projects - part(r, projects, 0, 0.2));
    set("kz13", projects);
    set("kz14", enterprises);
    set("kz15", part(r, enterprises, 0.4, 0.9));

    // This year's deals, each between a million and some tens of millions.
    const double deals = r.chance(0.15) ? 0.0 : double(r.between(1, std::min<qint64>(12, qint64(projects))));
    // All three stay 0 when there are no deals. lowest takes the first amount at i == 0, so its
    // starting 0 never wins the min.
    double total = 0, highest = 0, lowest = 0;
    for (int i = 0; i < int(deals); ++i) {
        // Each deal is rounded to tens and clamped to 100–20000.
        const double amount = std::clamp(std::round(r.logNormal(1200, 0.7) / 10) * 10, 100.0, 20000.0);
        total += amount;
        highest = std::max(highest, amount);
        lowest = i == 0 ? amount : std::min(lowest, amount);
    }
    set("kz30", deals + std::round(deals * r.uniform(3, 12)) + double(r.between(0, 20)));
    set("kz31", deals);
    set("kz32", total);
    set("kz33", deals > 0 ? std::floor(total / deals) : 0.0);
    set("kz34", highest);
    set("kz35", lowest);
    set("kz36", std::min(enterprises, deals - part(r, deals, 0, 0.2)));
    set("kz12", total + std::round((projects - deals) * r.logNormal(1000, 0.4)));

    // The fund's income is 1 % to 8 % of the managed capital, at least 50. The taxes are a share
    // of the income, and kz18 a share of the taxes, each at least 1.
    const double income = std::max(50.0, std::round(managed * r.uniform(0.01, 0.08)));
    const double taxes = std::max(1.0, part(r, income, 0.05, 0.25));
    set("kz16", income);
    set("kz17", taxes);
    set("kz18", std::max(1.0, part(r, taxes, 0.3, 0.8)));

    // The graduates are the staff less a share, the doctors a share of the graduates, and kz22 a
    // share of the graduates who are not doctors. kz21 + kz22 therefore stays within kz23, which
    // is what the PartsAbove recipe breaks.
    const double staff = std::clamp(std::round(r.logNormal(15, 0.6)), 3.0, 150.0);
    const double graduates = staff - part(r, staff, 0, 0.15);
    const double doctors = part(r, graduates, 0, 0.15);
    set("kz20", staff);
    set("kz23", graduates);
    set("kz21", doctors);
    set("kz22", part(r, graduates - doctors, 0.2, 0.6));
    set("kz24", part(r, staff, 0.5, 0.9));
    set("kz25", part(r, staff, 0.1, 0.5));
    set("kz26", std::round(r.uniform(31, 45) * 10) / 10);

    // kz41 is set only when kz40 is yes ("1").
    if (r.chance(0.25)) {
        set("kz40", u"1"_s);
        set("kz41", std::round(r.logNormal(3000, 0.7) / 100) * 100 + 100);
    } else {
        set("kz40", u"2"_s);
    }
    set("tzjg_one", 1.0);
}

// A base of a few hundred enterprises with some tens of thousands of staff; amounts in ten
// thousands of yuan, exports in ten thousands of US dollars.
void Maker::industryBase(const QString& number)
{
    // The counts come first. Every figure given as part of another is derived from it, so no "其中"
    // part exceeds its total.
    Random& r = m_random;
    set("id", number);
    set("code", number);
    // One industry is drawn per base and kept across the naming attempts. It does not change with
    // the place.
    const QString industry = r.pick(industries);
    set("tdf911", uniqueName(60, [&](int attempt) {
        // Attempt 0 uses the county's place. Later attempts use the county's short name, and from
        // attempt 10 on an extra industry is added.
        const QString place = attempt == 0 ? m_county->place : shortCounty(m_county->name);
        return u"国家Velto计划"_s + place + (attempt >= 10 ? r.pick(industries) : QString()) + industry
            + u"特色产业基地"_s;
    }));
    set("tdf912", QDate(2013, 1, 5).addDays(r.between(0, 85)));
    set("tdf913", address(60));
    set("tdf914", postalCode());
    set("tdf917", personName(r));
    set("tdf918", telephone());

    // Between 30 and 3000 enterprises. The high-tech, listed and other counts are shares of this
    // figure.
    const double enterprises = std::clamp(std::round(r.logNormal(180, 0.7)), 30.0, 3000.0);
    const double highTech = part(r, enterprises, 0.1, 0.5);
    const double listed = part(r, enterprises, 0, 0.04);
    set("tdf9a00", enterprises);
    set("tdf9a01", highTech);
    set("tdf9a02", part(r, highTech, 0, 0.3));
    set("tdf9a03", std::min(enterprises, double(r.between(5, 40))));
    set("tdf9a04", listed);
    set("tdf9a09", part(r, enterprises - listed, 0, 0.015));
    set("tdf9a05_1", part(r, enterprises, 0, 0.03));
    set("tdf9a06", part(r, enterprises, 0.05, 0.3));
    set("tdf9a07", std::round(r.uniform(0.1, 1.5) * 100) / 100);
    set("tdf9a08", std::round(r.uniform(85, 100) * 10) / 10);

    // The staff is the enterprises times a per-enterprise figure. College staff, doctors and the
    // rest are nested shares of it.
    const double staff = std::round(enterprises * r.logNormal(120, 0.5));
    const double college = part(r, staff, 0.25, 0.7);
    const double doctors = part(r, college, 0, 0.03);
    set("tdf9b21", double(r.between(5, 40)));
    set("tdf9b00", staff);
    set("tdf9b01", college);
    set("tdf9b02", doctors);
    set("tdf9b03", part(r, college - doctors, 0.05, 0.2));
    set("tdf9b05", part(r, staff, 0.2, 0.6));
    // Kept for the patent figures further down, which are shares of the researchers.
    const double researchers = part(r, staff, 0.05, 0.2);
    set("tdf9b06", researchers);

    set("tdf9c00", double(r.between(0, 3)));
    set("tdf9c04", double(r.between(0, 2)));
    set("tdf9c01", double(r.between(1, 20)));
    set("tdf9c02", double(r.between(3, 40)));
    set("tdf9c03", double(r.between(0, 6)));
    set("tdf9c05", double(r.between(1, 12)));
    // Each of the five kinds of bodies is drawn from what the previous ones left, so together they
    // stay within tdf9c06.
    double bodies = double(r.between(10, 80));
    set("tdf9c06", bodies);
    for (const char* f : { "tdf9c07", "tdf9c08", "tdf9c09", "tdf9c10", "tdf9c11" }) {
        const double v = part(r, bodies, 0, 0.3);
        bodies -= v;
        set(f, v);
    }

    // Output comes from staff, and income is 0.9 to 1.2 times output. The products, technical and
    // other parts are each drawn from what remains of the income, which keeps tdf9d02 + tdf9d03 +
    // tdf9d04 within tdf9d01.
    const double output = std::round(staff * r.uniform(40, 150));
    const double income = std::round(output * r.uniform(0.9, 1.2));
    const double products = part(r, income, 0.7, 0.9);
    const double technical = part(r, income - products, 0, 0.5);
    set("tdf9d00", output);
    set("tdf9d09", part(r, output, 0.3, 0.7));
    set("tdf9d01", income);
    set("tdf9d02", products);
    set("tdf9d03", technical);
    set("tdf9d04", part(r, income - products - technical, 0, 0.8));
    // Exports are filled in for about 40 % of the bases and left empty otherwise.
    if (r.chance(0.4)) set("tdf9d05", std::floor(income * r.uniform(0.02, 0.3) / 6.3));
    set("tdf9d07", part(r, income, 0.03, 0.08));
    set("tdf9d08", std::round(income * r.uniform(-0.02, 0.1)));
    set("tdf9d10", std::round(r.uniform(3, 40) * 10) / 10);
    set("tdf9d11", std::round(r.uniform(40, 95) * 10) / 10);

    // The funds are 2 % to 12 % of income, and tdf9e05 a share of them.
    const double funds = part(r, income, 0.02, 0.12);
    set("tdf9e00", funds);
    set("tdf9e05", part(r, funds, 0.02, 0.3));
    set("tdf9e06", part(r, income, 0.01, 0.05));

    set("tdf9h11", double(r.between(0, 3)));
    set("tdf9h01", double(r.between(0, 8)));
    set("tdf9h02", double(r.between(0, 10)));
    set("tdf9h03", double(r.between(0, 15)));
    set("tdf9h05", double(r.between(0, 30)));
    set("tdf9h07", double(r.between(0, 10)));
    set("tdf9h09", double(r.between(3, 60)));
    set("tdf9h10", double(r.between(5, 120)));

    // At least one application, so the invention, grant and other shares have a base.
    const double applied = std::max(1.0, part(r, researchers, 0.05, 0.4));
    const double inventions = part(r, applied, 0.2, 0.5);
    set("tdf9k00", applied);
    set("tdf9k01", inventions);
    set("tdf9k02", part(r, applied - inventions, 0.3, 0.8));
    set("tdf9k03", part(r, applied, 0, 0.05));
    set("tdf9k04", double(r.between(0, 200)));
    // The grants are a share of the applications, and tdf9k06 a share of the grants.
    const double granted = part(r, applied, 0.3, 0.8);
    set("tdf9k05", granted);
    set("tdf9k06", part(r, granted, 0.1, 0.4));
    set("tsjd_one", 1.0);
}

// A zone of some hundred enterprises on ten-odd square kilometres; amounts in ten thousands
// of yuan, exports in ten thousands of US dollars.
void Maker::provincialZone(const QString& number)
{
    // The name is built from the county alone. Attempts after the first draw another county of the
    // same province, and the fields below follow the county finally kept.
    Random& r = m_random;
    set("id", number);
    set("code", number);
    set("mc", uniqueName(40, [&](int attempt) {
        // The draw changes m_county for the rest of the return, so cs, zgdw and the address match
        // the zone's name.
        if (attempt > 0) {
            const QList<County>& counties = countiesByProvince()[QString::fromUtf16(m_province->code)];
            m_county = &counties[qsizetype(r.between(0, counties.size() - 1))];
        }
        return shortCounty(m_county->name)
            + (r.chance(0.7) ? u"高新技术产业开发区"_s : u"高新技术产业园区"_s);
    }));
    set("cs", m_county->city);
    set("zgdw", (r.chance(0.7) ? m_county->city : m_county->name) + u"人民政府"_s);
    // As for the funds, a year before 2012 by the size of a normal draw, clamped to 1992–2012.
    const qint64 approved = std::clamp<qint64>(2012 - qint64(std::fabs(r.normal()) * 7), 1992, 2012);
    set("pzsj", QDate(int(approved), 1, 1).addDays(r.between(0, 364)));
    set("pzdw", m_county->provinceName + u"人民政府"_s);
    set("dz", address(40));
    set("yb", postalCode());
    set("dh", telephone());
    if (r.chance(0.7)) set("cz", telephone());
    // The same word serves for the website and the first e-mail form, so the two agree.
    const QString domain = word(r, 4, 8);
    set("wz", u"www."_s + domain + u".gov.cn"_s);
    set("em", (r.chance(0.6) ? u"gxq@"_s + domain + u".gov.cn"_s : word(r, 4, 8) + u"@163.com"_s));

    // The area is in square kilometres to one decimal. The enterprises lie between 20 and 5000.
    // The staff and output scale with the enterprises, and the income with the output.
    const double area = std::round(r.logNormal(12, 0.6) * 10) / 10;
    const double enterprises = std::clamp(std::round(r.logNormal(300, 0.8)), 20.0, 5000.0);
    const double staff = std::round(enterprises * r.logNormal(90, 0.4));
    const double college = part(r, staff, 0.2, 0.5);
    const double output = std::round(enterprises * r.logNormal(8000, 0.6));
    const double income = std::round(output * r.uniform(0.9, 1.25));
    set("s01", area);
    set("s02", std::round(area * r.uniform(3000, 20000)));
    set("s04", output);
    set("s05", income);
    // Exports are filled in for about half of the zones.
    if (r.chance(0.5)) set("s06", std::floor(income * r.uniform(0.02, 0.25) / 6.3));
    set("s07", std::round(income * r.uniform(0.02, 0.08)));
    set("s08", part(r, income, 0.03, 0.07));
    set("s09", enterprises);
    set("s09_g", part(r, enterprises, 0.05, 0.3));
    set("s10", part(r, enterprises, 0, 0.02));
    set("s11", part(r, enterprises, 0.01, 0.1));
    set("s12", staff);
    set("s13", part(r, staff, 0, 0.005));
    set("s14", part(r, college, 0.03, 0.15));
    set("s15", college);
    // bz carries a remark for about a fifth of the zones and is left empty otherwise.
    if (r.chance(0.2)) set("bz", r.pick(zoneRemarks));
    set("sjgxq_one", 1.0);
}

// The technical fields of the enterprise forms, with the trade words their names take and
// the industry divisions they fall under.
struct TechField
{
    // Two-digit codes "01"…"09". enterprise() turns the code into an index into techFields, so the
    // list must stay in code order.
    const char16_t* code;
    // Relative weight for weighted(), which decides how often a field is chosen.
    double weight;
    // Trade words, one of which goes into each enterprise name of this field.
    QStringList words;
    // Division numbers matched against IndustryClass::division to collect the field's industry
    // classes.
    QList<int> divisions;
};

// Built once on the first call. Its order fixes the index that the weights and the class lists
// share.
const QList<TechField>& techFields()
{
    static const QList<TechField> list = {
        { u"01", 35, u"电子 信息技术 软件 网络科技 微电子 通信技术"_s.split(u' '), { 39, 63, 64, 65 } },
        { u"02", 15, u"生物科技 医药科技 生物技术 医疗器械"_s.split(u' '), { 27, 35, 73 } },
        { u"03", 2, u"航空科技 航天技术 无人机"_s.split(u' '), { 37 } },
        { u"04", 10, u"新材料 材料科技 纳米科技 高分子材料"_s.split(u' '), { 26, 29, 30, 32 } },
        { u"05", 15, u"信息咨询 检测技术 设计 科技服务"_s.split(u' '), { 73, 74, 75 } },
        { u"06", 8, u"新能源 节能科技 光伏科技 电池"_s.split(u' '), { 38, 44 } },
        { u"07", 4, u"环保科技 环境工程 水处理技术"_s.split(u' '), { 46, 77 } },
        { u"08", 8, u"自动化 智能装备 精密机械 机器人"_s.split(u' '), { 34, 35, 40 } },
        { u"09", 3, u"农业科技 食品科技 文化创意"_s.split(u' '), { 1, 13, 87 } },
    };
    return list;
}

const QList<double>& techFieldWeights()
{
    // Built once in techFields' order, so the index weighted returns selects the matching field.
    static const QList<double> weights = [] {
        QList<double> w;
        for (const TechField& f : techFields())
            w.append(f.weight);
        return w;
    }();
    return weights;
}

// The industry classes of each technical field.
const QList<QStringList>& classesByField()
{
    // For each technical field, in techFields' order, the codes of the industry classes whose
    // division the field lists. A field whose divisions match no class gets an empty list.
    static const QList<QStringList> lists = [] {
        QList<QStringList> out;
        for (const TechField& f : techFields()) {
            QStringList codes;
            for (const IndustryClass& c : industryClasses())
                if (f.divisions.contains(c.division)) codes.append(c.code);
            out.append(codes);
        }
        return out;
    }();
    return lists;
}

// A project's name is one of these subjects followed by one of the stages.
const QStringList projectSubjects
    = u"锂离子电池隔膜 医用可降解支架 智能电网监测终端 高亮度LED芯片 工业机器人控制器 基因检测试剂盒 "
      "北斗导航接收模块 石墨烯导热膜 水处理反渗透膜 中药现代化制剂 移动支付安全芯片 光纤传感器 "
      "生物降解塑料 云计算管理平台 高端数控系统 疫苗佐剂 太阳能薄膜电池 车联网终端 "
      "污泥资源化处理 精密减速器"_s.split(u' ');
const QStringList projectStages = u"研发及产业化 关键技术研究 中试及示范 产业化"_s.split(u' ');

// A national university science park: the park company's own figures, and its
// incubated enterprises' figures the sums of their rows. Amounts in ten thousands of yuan,
// areas in square metres.
void Maker::universityPark(const QString& number, const int* detailsFrom)
{
    // The park's own figures are drawn first. The enterprises and projects follow, and only then
    // the totals that are their sums.
    Random& r = m_random;
    set("id", number);
    set("code", number);
    // University name endings, each appended to a place to form a university's name.
    static const QStringList universities = u"大学 理工大学 科技大学 工业大学 师范大学 农业大学 交通大学 "
                                            "医科大学 工程大学"_s.split(u' ');
    // The city's short place name is used for the first five naming attempts. From the fifth on,
    // the county's short name is used, and from the tenth a syllable is added.
    const QString place = shortPlace(m_county->city);
    // Filled by the last naming attempt and kept, so tdf812 can name the same university as the
    // park.
    QString university;
    set("tdf811", uniqueName(60, [&](int attempt) {
        university = (attempt < 5 ? place : shortCounty(m_county->name)) + r.pick(universities);
        return university + (attempt >= 10 ? r.pick(nameSyllables) : QString()) + u"国家大学科技园"_s;
    }));
    set("tdf812", r.chance(0.3) ? university : m_county->city + u"科学技术局"_s);
    set("tdf813", QString::number(r.weighted({ 40, 55, 5 }) + 1));
    set("tdf814", personName(r));
    set("tdf815", telephone());
    // The reporting date lies in early 2013. It is written as yyyy-MM-dd text to the park and to
    // each enterprise's tdf8122.
    const QDate reported = QDate(2013, 1, 10).addDays(r.between(0, 60));
    set("tdf816", reported.toString(u"yyyy-MM-dd"_s));
    set("tdf817", address(60));
    set("tdf818", postalCode());
    set("tdf821", yesNo(r.chance(0.7)));
    // tdf819 takes one of these years, plus up to 330 days.
    static const QList<int> batches = { 2001, 2002, 2003, 2004, 2006, 2009, 2010, 2012 };
    set("tdf819",
        QDate(batches[qsizetype(r.between(0, batches.size() - 1))], 1, 1).addDays(r.between(0, 330)));

    // Its enterprises and projects first: the park's counts and totals are theirs.
    const int enterprises = int(r.between(70, 130));
    // Each enterprise gets sub-number detailsFrom[0] + i, so its rows follow the largest existing
    // one under this report number. When there are none, numbering starts at 1.
    for (int i = 1; i <= enterprises; ++i) {
        Row& e = newDetail(0, number, (detailsFrom ? detailsFrom[0] : 0) + i);
        // The technical field is drawn by weight. enterprise() then gives the row its name,
        // industry class and registration type.
        const TechField& field = techFields()[r.weighted(techFieldWeights())];
        enterprise(e, QString::fromUtf16(field.code), "tdf8114", "tdf8j101", "tdf8j100");
        put(e, "tdf8115", telephone());
        if (r.chance(0.6)) put(e, "tdf8116", telephone());
        // The code is stored without dashes. The WrongCode recipe adds one.
        put(e, "tdf8117", QString(organisationCode(r)).remove(u'-'));
        // The year the enterprise moved in lies in 2006–2012. tdf8118 lies 0 to 700 days before
        // that date, so tdf8118 never comes after tdf8119 until the DatesReversed recipe moves
        // tdf8119 before it.
        const QDate moved = QDate(int(r.between(2006, 2012)), 1, 1).addDays(r.between(0, 364));
        put(e, "tdf8118", moved.addDays(-r.between(0, 700)));
        put(e, "tdf8119", moved);
        put(e, "tdf8120", personName(r));
        put(e, "tdf8121", std::clamp(std::round(r.logNormal(100, 0.9)), 3.0, 5000.0));
        // Applications range from 0 to 10. tdf8f410 is a share of them and the grants another,
        // with tdf8f430 a share of the grants.
        const double applied = double(r.between(0, 10));
        const double granted = part(r, applied, 0.2, 0.9);
        put(e, "tdf8f400", applied);
        put(e, "tdf8f410", part(r, applied, 0, 0.6));
        put(e, "tdf8f420", granted);
        put(e, "tdf8f430", part(r, granted, 0, 0.5));
        put(e, "tdf8f440", r.chance(0.03) ? 1.0 : 0.0);
        // The income is at least 5, and each detail figure is a share of it. Exports appear for
        // about 15 % of enterprises, as a share cut down by dividing by 6.3.
        const double income = std::max(5.0, std::round(r.logNormal(400, 1.1)));
        put(e, "tdf8g210", income);
        put(e, "tdf8g220", part(r, income, 0, 0.9));
        put(e, "tdf8g230", part(r, income, 0, 0.15));
        put(e, "tdf8g240", part(r, income, 0.02, 0.08));
        put(e, "tdf8g250", r.chance(0.15) ? std::floor(part(r, income, 0, 0.3) / 6.3) : 0.0);
        // The staff are split down a chain: doctors, masters from the rest, bachelors from what
        // then remains, and so on. tdf8h313 is the sum of doctors and masters. This keeps tdf8h313
        // + tdf8h314 + tdf8h315 + tdf8h316 within tdf8h300.
        const double staff = std::clamp(std::round(r.logNormal(25, 0.7)), 3.0, 500.0);
        const double doctors = part(r, staff, 0, 0.08);
        const double masters = part(r, staff - doctors, 0.05, 0.3);
        const double bachelors = part(r, staff - doctors - masters, 0.3, 0.7);
        const double college = part(r, staff - doctors - masters - bachelors, 0.2, 0.7);
        const double researchers = part(r, staff, 0.1, 0.5);
        put(e, "tdf8h300", staff);
        put(e, "tdf8h311", doctors);
        put(e, "tdf8h312", masters);
        put(e, "tdf8h313", doctors + masters);
        put(e, "tdf8h314", bachelors);
        put(e, "tdf8h315", college);
        put(e, "tdf8h316", part(r, staff - doctors - masters - bachelors - college, 0, 0.5));
        put(e, "tdf8h317", part(r, staff, 0.2, 0.7));
        put(e, "tdf8h318", researchers);
        put(e, "tdf8h319", part(r, researchers, 0, 0.2));
        put(e, "tdf8h320", double(r.between(0, 20)));
        put(e, "tdf8h321", double(r.between(0, 8)));
        put(e, "tdf8j102", yesNo(r.chance(0.2)));
        // Transfers range from 0 to 3, and tdf8j105 is a share of them.
        const double transfers = double(r.between(0, 3));
        put(e, "tdf8j103", r.chance(0.3) ? 1.0 : 0.0);
        put(e, "tdf8j104", transfers);
        put(e, "tdf8j105", part(r, transfers, 0, 1));
        put(e, "tdf8j106", double(r.between(0, 1)));
        put(e, "tdf8j107", double(r.between(0, 3)));
        // tdf8k650 is drawn from the spending left after tdf8k640, so the two together stay within
        // tdf8k610.
        const double plans = double(r.between(0, 4));
        const double spending = std::round(income * r.uniform(0.03, 0.2));
        const double granted2 = part(r, spending, 0, 0.3);
        put(e, "tdf8k600", plans);
        put(e, "tdf8k601", part(r, plans, 0, 0.6));
        put(e, "tdf8k610", spending);
        put(e, "tdf8k620", part(r, spending, 0.3, 0.8));
        put(e, "tdf8k630", part(r, spending, 0, 0.5));
        put(e, "tdf8k640", granted2);
        put(e, "tdf8k650", part(r, spending - granted2, 0.6, 1));
        put(e, "dxzfqy_one", 1.0);
        // The same reporting date as the park's tdf816.
        put(e, "tdf8122", reported.toString(u"yyyy-MM-dd"_s));
    }
    // Between 15 and 35 projects per park.
    const int projects = int(r.between(15, 35));
    for (int i = 1; i <= projects; ++i) {
        // The owner is read before newDetail(1, …) appends, from a random enterprise of this park,
        // so every project names one of the park's own enterprises.
        const QString owner = m_details[0][qsizetype(r.between(0, enterprises - 1))].text(u"tdf8114"_s);
        Row& p = newDetail(1, number, (detailsFrom ? detailsFrom[1] : 0) + i);
        put(p, "tdf8q110", r.pick(projectSubjects) + r.pick(projectStages));
        put(p, "tdf8q120", owner);
        // Codes "01"…"09", drawn with falling weights.
        put(p, "tdf8q130", u"0"_s + QString::number(r.weighted({ 30, 20, 15, 10, 8, 6, 5, 3, 3 }) + 1));
        // Codes "1"…"3", mostly "1".
        put(p, "tdf8q140", QString::number(r.weighted({ 70, 20, 10 }) + 1));
        put(p, "tdf8q150", std::clamp(std::round(r.logNormal(80, 0.8)), 5.0, 2000.0));
        put(p, "dxxm_one", 1.0);
    }

    // 90 % to 100 % of the funds are split over four sources, so the parts never exceed tdf8a00.
    const double funds = std::round(r.logNormal(8000, 0.9));
    set("tdf8a00", funds);
    setParts({ "tdf8a01", "tdf8a02", "tdf8a03", "tdf8a04" }, part(r, funds, 0.9, 1));
    // Between 10 and 60 bodies, of which 80 % to 100 % are split over five kinds.
    const double bodies = double(r.between(10, 60));
    set("tdf8b00", bodies);
    setParts({ "tdf8b01", "tdf8b02", "tdf8b03", "tdf8b04", "tdf8b05" }, part(r, bodies, 0.8, 1));
    // The assets and the figures drawn as shares of them.
    const double assets = std::round(r.logNormal(30000, 1));
    set("tdf8c00", assets);
    set("tdf8c01", part(r, assets, 0, 0.2));
    set("tdf8c10", part(r, assets, 0.5, 0.9));
    set("tdf8c20", std::round(r.logNormal(8000, 1)));
    set("tdf8c21", std::round(r.logNormal(15000, 1)));
    set("tdf8c22", std::round(r.uniform(0, 12) * 100) / 100);
    set("tdf8c30", part(r, assets, 0, 0.1));
    set("tdf8c40", part(r, assets, 0, 0.3));
    set("tdf8c50", part(r, assets, 0.1, 0.6));
    set("tdf8c60", std::round(r.logNormal(1000, 0.9)));
    // The building area. tdf8c71 is 2 % to 20 % of it, at least 1, which is the figure the
    // WrongUnit recipe multiplies by 10000.
    const double building = std::round(r.logNormal(50000, 1));
    set("tdf8c70", building);
    set("tdf8c71", std::max(1.0, part(r, building, 0.02, 0.2)));
    // The park company's own staff, split down the same chain as the enterprises' staff.
    const double staff = double(r.between(10, 80));
    const double doctors = part(r, staff, 0, 0.15);
    const double masters = part(r, staff - doctors, 0.1, 0.4);
    const double bachelors = part(r, staff - doctors - masters, 0.4, 0.8);
    set("tdf8d00", staff);
    set("tdf8d01", doctors);
    set("tdf8d02", masters);
    set("tdf8d03", doctors + masters);
    set("tdf8d04", bachelors);
    set("tdf8d05", part(r, staff - doctors - masters - bachelors, 0, 0.8));
    set("tdf8d06", part(r, staff, 0, 0.15));
    // 90 % to 100 % of the area is split over its five uses.
    const double area = std::round(r.logNormal(150000, 0.7));
    set("tdf8e00", area);
    setParts({ "tdf8e01", "tdf8e02", "tdf8e03", "tdf8e04", "tdf8e05" }, part(r, area, 0.9, 1));
    set("tdf8e06", part(r, area, 0.3, 1));
    set("tdf8f00", sum(0, "tdf8f400"));
    set("tdf8f10", sum(0, "tdf8f410"));
    set("tdf8f20", sum(0, "tdf8f420"));
    set("tdf8f30", sum(0, "tdf8f430"));
    set("tdf8f40", sum(0, "tdf8f440"));
    set("tdf8g00", double(enterprises));
    set("tdf8g01", count(0, [](const Row& e) { return e.text(u"tdf8119"_s).startsWith(u"2012"_s); }));
    set("tdf8g03", part(r, enterprises, 0.1, 0.4));
    // Each park figure on the left is the sum of the enterprise field on the right, so these
    // totals agree with the rows exactly until a mistake is planted.
    for (const auto& [master, detail] : { std::pair { "tdf8g10", "tdf8g210" }, { "tdf8g20", "tdf8g220" },
             { "tdf8g30", "tdf8g230" }, { "tdf8g40", "tdf8g240" }, { "tdf8g50", "tdf8g250" },
             { "tdf8h00", "tdf8h300" }, { "tdf8h11", "tdf8h311" }, { "tdf8h12", "tdf8h312" },
             { "tdf8h13", "tdf8h313" }, { "tdf8h14", "tdf8h314" }, { "tdf8h15", "tdf8h315" },
             { "tdf8h16", "tdf8h316" }, { "tdf8h17", "tdf8h317" }, { "tdf8h20", "tdf8h318" },
             { "tdf8h21", "tdf8h319" }, { "tdf8j03", "tdf8j103" }, { "tdf8j04", "tdf8j104" },
             { "tdf8j05", "tdf8j105" }, { "tdf8j06", "tdf8j106" }, { "tdf8j07", "tdf8j107" },
             { "tdf8k10", "tdf8k610" }, { "tdf8k20", "tdf8k620" }, { "tdf8k30", "tdf8k630" },
             { "tdf8k40", "tdf8k600" }, { "tdf8k50", "tdf8k601" } })
        set(master, sum(0, detail));
    set("tdf8j02", count(0, [](const Row& e) { return e.text(u"tdf8j102"_s) == u"1"_s; }));
    // The graduated enterprises with their people and income. Each share is taken from its own
    // base.
    const double graduated = double(r.between(20, 300));
    const double people = std::round(graduated * r.uniform(20, 60));
    const double income = std::round(r.logNormal(200000, 1));
    set("tdf8i00", graduated);
    set("tdf8i01", part(r, graduated, 0.05, 0.2));
    set("tdf8i02", part(r, graduated, 0, 0.05));
    set("tdf8i10", part(r, graduated, 0, 0.05));
    set("tdf8i11", people);
    set("tdf8i12", part(r, people, 0, 0.05));
    set("tdf8i20", income);
    set("tdf8i30", part(r, income, 0.3, 0.9));
    set("tdf8i40", std::floor(part(r, income, 0, 0.2) / 6.3));
    set("tdf8i50", part(r, income, 0.03, 0.08));
    // The enterprises in the park are the incubated ones plus 10 to 200 more. Staff and the
    // tdf8g40 figure are then the incubated sums plus an amount for the extra enterprises, so the
    // in-park figures never fall below the incubated ones.
    const double inPark = enterprises + double(r.between(10, 200));
    const double results = double(r.between(10, 150));
    set("tdf8m00", inPark);
    set("tdf8m11", n("tdf8h00") + std::round((inPark - enterprises) * r.logNormal(40, 0.5)));
    set("tdf8m12", n("tdf8g40") + std::round((inPark - enterprises) * r.logNormal(30, 0.8)));
    set("tdf8m13", results);
    set("tdf8m14", part(r, results, 0.3, 0.9));
    set("tdf8m15", double(r.between(50, 2000)));
    set("tdf8m16", double(r.between(20, 800)));
    set("tdf8m17", double(r.between(20, 400)));
    set("dx_one", 1.0);
}

// An incubator hosting some thirty enterprises, a few of which graduate this year. Its
// figures for its enterprises are the sums of their rows (income over all of them, as the
// rows list the graduated ones too). Amounts in ten thousands of yuan, areas in square
// metres, times in months.
void Maker::incubator(const QString& number, const int* detailsFrom)
{
    // As for the park, enterprise rows come first. Most totals cover only the enterprises still
    // hosted (tdf7l112 not yes), while the income sums cover every row.
    Random& r = m_random;
    set("id", number);
    set("code", number);
    // Names are a place plus one of these forms.
    static const QStringList forms = { u"科技创业服务中心"_s, u"高新技术创业服务中心"_s, u"留学人员创业园"_s,
        u"大学生创业园"_s, u"软件园孵化器"_s, u"生物医药孵化器"_s, u"科技企业孵化器"_s, u"创新创业园"_s };
    set("tdf711", uniqueName(60, [&](int attempt) {
        // The county's place is used for the first three attempts and its short name after that.
        // From attempt 6 on, a brand is added.
        const QString place = attempt < 3 ? m_county->place : shortCounty(m_county->name);
        return place + (attempt >= 6 ? brand() : QString()) + r.pick(forms);
    }));
    set("tdf713", QString::number(r.weighted({ 45, 20, 30, 5 }) + 1));
    set("tdf721", yesNo(r.chance(0.35)));
    set("tdf716", yesNo(r.chance(0.6)));
    // A year before 2012 by the size of a normal draw, clamped to 1988–2011.
    const qint64 founded = std::clamp<qint64>(2012 - qint64(std::fabs(r.normal()) * 6), 1988, 2011);
    set("tdf719", QDate(int(founded), 1, 1).addDays(r.between(0, 364)));
    set("tdf720", QDate(2013, 1, 10).addDays(r.between(0, 60)));
    set("tdf730", yesNo(r.chance(0.7)));
    set("tdf714", personName(r));
    set("tdf715", telephone());
    set("tdf717", address(60));
    set("tdf718", postalCode());
    // tdf7j15 and its parts are filled in only for incubators marked exempt.
    const bool exempt = r.chance(0.4);
    set("tdf7j14", yesNo(exempt));

    // Between 20 and 40 enterprises. Their sub-numbers follow the largest existing one under this
    // report number, as in the park.
    const int enterprises = int(r.between(20, 40));
    for (int i = 1; i <= enterprises; ++i) {
        Row& e = newDetail(0, number, (detailsFrom ? detailsFrom[0] : 0) + i);
        const TechField& field = techFields()[r.weighted(techFieldWeights())];
        enterprise(e, QString::fromUtf16(field.code), "tdf730", "tdf7l104", "tdf7l103");
        put(e, "tdf731", QString::fromUtf16(field.code));
        put(e, "tdf7l108", organisationCode(r));
        // About 12 % of the enterprises have graduated. They may have moved in from 2007 on, the
        // others from 2009, and never before the incubator's founding year. For example, an
        // incubator founded in 2010 gives years 2010–2012 for either.
        const bool graduated = r.chance(0.12);
        const QDate moved
            = QDate(int(r.between(std::max<qint64>(founded, graduated ? 2007 : 2009), 2012)), 1, 1)
                  .addDays(r.between(0, 364));
        put(e, "tdf7l100", moved.addDays(-r.between(0, 500)));
        put(e, "tdf7l101", moved);
        put(e, "tdf7l105", yesNo(r.chance(graduated ? 0.5 : 0.15)));
        put(e, "tdf7l112", yesNo(graduated));
        put(e, "tdf7l113", yesNo(r.chance(0.5)));
        const bool returnee = r.chance(0.12);
        put(e, "tdf7l114", yesNo(returnee));
        put(e, "tdf7l115", yesNo(r.chance(0.15)));
        put(e, "tdf7l102", r.chance(0.15) ? std::round(r.logNormal(200, 0.8)) : 0.0);
        put(e, "tdf7l109", std::clamp(std::round(r.logNormal(150, 0.7)), 20.0, 3000.0));
        put(e, "tdf7l110", std::clamp(std::round(r.logNormal(100, 0.9)), 3.0, 5000.0));
        // Graduated enterprises draw from a larger income scale.
        const double income = std::max(1.0, std::round(r.logNormal(graduated ? 1200 : 300, 1.0)));
        put(e, "tdf7g210", income);
        put(e, "tdf7g230", part(r, income, 0, 0.15));
        put(e, "tdf7g250", r.chance(0.12) ? std::floor(part(r, income, 0, 0.3) / 6.3) : 0.0);
        put(e, "tdf7g251", part(r, income, 0.03, 0.2));
        put(e, "tdf7g252", part(r, income, 0.01, 0.08));
        const double staff = std::clamp(std::round(r.logNormal(18, 0.6)), 2.0, 300.0);
        put(e, "tdf7f600", staff);
        put(e, "tdf7f601", part(r, staff, 0, 0.08));
        put(e, "tdf7f604", part(r, staff, 0.5, 0.95));
        // Returnee enterprises get at least one returnee among their staff. Others get at most a
        // small share.
        put(e, "tdf7f603", returnee ? std::max(1.0, part(r, staff, 0.05, 0.3)) : part(r, staff, 0, 0.03));
        put(e, "tdf7f606", returnee && r.chance(0.1) ? 1.0 : 0.0);
        const double applied = double(r.between(0, 8));
        const double granted = part(r, applied, 0.2, 0.9);
        put(e, "tdf7k500", applied);
        put(e, "tdf7k502", granted);
        put(e, "tdf7k503", part(r, granted, 0, 0.5));
        put(e, "tdf7k505", double(r.between(0, 4)));
        put(e, "tdf7k507", r.chance(0.03) ? 1.0 : 0.0);
        // Contracts occur in about 30 % of the enterprises. Their value is the count times a drawn
        // amount, so it is 0 when there are none.
        const double contracts = r.chance(0.3) ? double(r.between(1, 5)) : 0.0;
        put(e, "tdf7k508", contracts);
        put(e, "tdf7k509", contracts * std::round(r.logNormal(20, 0.7)));
        put(e, "tdf7k510", r.chance(0.05) ? 1.0 : 0.0);
        put(e, "tdf7k515", r.chance(0.08) ? std::round(r.uniform(20, 100)) : 0.0);
        put(e, "fhqzfqy_one", 1.0);
    }
    // Passed as a function pointer to sum and count, which works because the lambda captures
    // nothing.
    auto hosted = [](const Row& e) { return e.text(u"tdf7l112"_s) != u"1"_s; };

    // The whole investment is split over four sources.
    const double invested = std::round(r.logNormal(5000, 0.9));
    setParts({ "tdf7a10", "tdf7a11", "tdf7a12", "tdf7a13" }, invested);
    // The grants are at least 10, and tdf7b16 is 5 % to 50 % of them, at least 1. That is the
    // figure the WrongUnit recipe scales.
    const double grants = std::max(10.0, std::round(r.logNormal(150, 0.9)));
    set("tdf7b15", grants);
    set("tdf7b16", std::max(1.0, part(r, grants, 0.05, 0.5)));
    // The income is at least 20, and 85 % to 100 % of it is split over four parts, in the listed
    // field order.
    const double income = std::max(20.0, std::round(r.logNormal(600, 0.8)));
    set("tdf7b00", income);
    setParts({ "tdf7b01", "tdf7b04", "tdf7b02", "tdf7b03" }, part(r, income, 0.85, 1));
    set("tdf7b10", part(r, income, 0, 0.2));
    set("tdf7b11", part(r, income, 0.02, 0.08));
    // The fund with its spent and added shares. The venture money adds a drawn amount to the
    // enterprises' own tdf7l102 total. tdf7c64_1 counts the financed enterprises, and tdf7c64 adds
    // up to 10 more.
    const double fund = std::round(r.logNormal(500, 0.9));
    const double spent = part(r, fund, 0.1, 0.5);
    const double added = part(r, fund, 0.05, 0.4);
    const double venture = sum(0, "tdf7l102") + std::round(r.logNormal(500, 1));
    const double financed = count(0, [](const Row& e) { return e.number(u"tdf7l102"_s) > 0; });
    set("tdf7c60", fund);
    set("tdf7c61", spent);
    set("tdf7c61_1", part(r, spent, 0, 0.6));
    set("tdf7c62", added);
    set("tdf7c62_1", part(r, added, 0, 0.7));
    set("tdf7c63", venture);
    set("tdf7c63_1", part(r, venture, 0, 0.4));
    set("tdf7c64", financed + double(r.between(0, 10)));
    set("tdf7c64_1", financed);
    // Between 6 and 40 managers, with their shares.
    const double managers = double(r.between(6, 40));
    set("tdf7d00", managers);
    set("tdf7d10", part(r, managers, 0.3, 0.8));
    set("tdf7d11", part(r, managers, 0.6, 1));
    set("tdf7d12", part(r, managers, 0, 0.15));
    // The area is at least twice the sum of the enterprises' areas. 90 % to 100 % of it is split
    // over four uses.
    const double area = std::max(sum(0, "tdf7l109") * 2, std::round(r.logNormal(25000, 0.7)));
    set("tdf7e00", area);
    setParts({ "tdf7e01", "tdf7e02", "tdf7e03", "tdf7e04" }, part(r, area, 0.9, 1));

    set("tdf7g00", count(0, hosted));
    set("tdf7g02", count(0, [](const Row& e) {
        return e.text(u"tdf7l112"_s) != u"1"_s && e.text(u"tdf7l114"_s) == u"1"_s;
    }));
    set("tdf7g02_1", count(0, [](const Row& e) {
        return e.text(u"tdf7l112"_s) != u"1"_s && e.text(u"tdf7l115"_s) == u"1"_s;
    }));
    set("tdf7g01", count(0, [](const Row& e) {
        return e.text(u"tdf7l112"_s) != u"1"_s && e.text(u"tdf7l101"_s).startsWith(u"2012"_s);
    }));
    set("tdf7i50", std::round(r.uniform(20, 80)));
    set("tdf7f00", sum(0, "tdf7f600", hosted));
    set("tdf7f10", sum(0, "tdf7f604", hosted));
    set("tdf7f11", sum(0, "tdf7f603", hosted));
    set("tdf7f13", sum(0, "tdf7f606", hosted));
    set("tdf7f12", double(r.between(0, 2)));
    set("tdf7g10", sum(0, "tdf7g210"));
    set("tdf7g11", sum(0, "tdf7g251"));
    set("tdf7g12", std::round(r.logNormal(300, 1)));
    for (const auto& [master, detail] :
        { std::pair { "tdf7k00", "tdf7k500" }, { "tdf7k02", "tdf7k502" }, { "tdf7k03", "tdf7k503" },
            { "tdf7k05", "tdf7k505" }, { "tdf7k06", "tdf7k507" }, { "tdf7k07", "tdf7k506" },
            { "tdf7k04", "tdf7k504" }, { "tdf7k10", "tdf7k510" }, { "tdf7k11", "tdf7k511" } })
        set(master, sum(0, detail));
    // The graduates are the rows not counted as hosted. tdf7i00 adds up to max(5, 3 × (2012 −
    // founded)) earlier ones: an incubator founded in 2005 adds 0 to 21.
    const double graduates = double(enterprises) - n("tdf7g00");
    set("tdf7i02", graduates);
    set("tdf7i00", graduates + double(r.between(0, std::max<qint64>(5, 3 * (2012 - founded)))));
    set("tdf7i51", std::round(r.uniform(300, 1500)));
    set("tdf7i52", double(r.between(24, 48)));
    // About 5 % of incubators get tdf7i03 set, together with one of its four sub-fields.
    if (r.chance(0.05)) {
        set("tdf7i03", 1.0);
        set(r.pick(QList<const char*> { "tdf7i03_1", "tdf7i03_2", "tdf7i03_3", "tdf7i03_4" }), 1.0);
    }
    set("tdf7i04", double(r.between(0, 2)));
    set("tdf7i05", count(0, [](const Row& e) { return e.number(u"tdf7g210"_s) >= 1000; }));
    set("tdf7j02", double(r.between(10, 100)));
    set("tdf7j03", double(r.between(50, 800)));
    set("tdf7j00", double(r.between(1, 10)));
    set("tdf7j21", double(r.between(2, 15)));
    set("tdf7j09", double(r.between(3, 30)));
    set("tdf7j08", count(0, [](const Row& e) { return e.text(u"tdf7l113"_s) == u"1"_s; }));
    set("tdf7j04", std::round(r.logNormal(500, 1)));
    set("tdf7j06", double(r.between(18, 42)));
    set("tdf7j07", std::round(r.logNormal(3000, 0.8)));
    set("tdf7j30", n("tdf7g00") + double(r.between(0, 15)));
    // Only for exempt incubators: the tax is split over its four parts.
    if (exempt) {
        const double taxes = std::round(r.logNormal(80, 0.7));
        set("tdf7j15", taxes);
        setParts({ "tdf7j15_1", "tdf7j15_2", "tdf7j15_3", "tdf7j15_4" }, taxes);
    }
    // The platform figure, with tdf7j18 and tdf7j19 as shares of it.
    const double platform = std::round(r.logNormal(800, 0.8));
    set("tdf7j17", platform);
    set("tdf7j18", part(r, platform, 0, 0.4));
    set("tdf7j19", part(r, platform, 0.1, 0.5));
    set("tdf7j20", std::round(r.logNormal(100, 0.8)));
    set("fhq_one", 1.0);
}

Row& Maker::newDetail(int table, const QString& number, int sub)
{
    // The table is counted from 0, so details[table] describes m_details[table].
    const DetailFacts& d = facts(m_kind).details[table];
    // Copied from the blank template and reset, so the row carries no values from earlier rows.
    Row e = m_detailRows[table];
    e.reset();
    // The sub-number is zero-padded to the table's width. The ID joins the report number, the
    // separator and that code: report number "0042" with sub 7 gives "0042007" for the park's
    // enterprises (3 digits, no separator) and "0042_0007" for the incubator's (4 digits, "_").
    const QString code2 = QString::number(sub).rightJustified(d.digits, u'0');
    put(e, "id", number + QString::fromUtf16(d.separator) + code2);
    put(e, "code", number);
    put(e, "code2", code2);
    m_details[table].append(e);
    // The reference stays usable only until another row is appended to the same table's list.
    return m_details[table].last();
}

void Maker::enterprise(
    Row& e, const QString& field, const char* name, const char* industry, const char* registration)
{
    Random& r = m_random;
    // "01"…"09" becomes an index from 0 to 8 into techFields.
    const int f = field.toInt() - 1;
    const TechField& tech = techFields()[f];
    const QString place = m_county->place;
    // The name is the county's place, a brand, an extra syllable from attempt 10 on, one of the
    // field's trade words, and a legal form weighted 80/12/8.
    put(e, name, uniqueName(60, [&](int attempt) {
        static const QStringList forms = { u"有限公司"_s, u"有限责任公司"_s, u"股份有限公司"_s };
        return place + brand() + (attempt >= 10 ? r.pick(nameSyllables) : QString()) + r.pick(tech.words)
            + forms[r.weighted({ 80, 12, 8 })];
    }));
    const QStringList& classes = classesByField()[f];
    // The industry field is left empty when the technical field has no matching class.
    if (!classes.isEmpty()) put(e, industry, r.pick(classes));
    // Drawn by weight from the list loaded in the constructor.
    put(e, registration, m_registrations[r.weighted(m_registrationWeights)]);
}

// Adds the numeric value of `field` over the current return's rows of `table`, keeping all rows
// when `keep` is null.
double Maker::sum(int table, const char* field, bool (*keep)(const Row&)) const
{
    const QString name = QString::fromLatin1(field);
    double total = 0;
    for (const Row& e : m_details[table])
        if (!keep || keep(e)) total += e.number(name);
    return total;
}

// Counts, as a double so it can be set straight into a master field, the rows that `keep` accepts.
double Maker::count(int table, bool (*keep)(const Row&)) const
{
    double n = 0;
    for (const Row& e : m_details[table])
        n += keep(e) ? 1 : 0;
    return n;
}

// Whether scaling `p.field` of `row` makes it exceed what its rule compares it with.
bool scalable(const Row& row, const Plant& p)
{
    // A value of 0 is skipped, since scaling it changes nothing. With a limit, the scaled value
    // must exceed it by more than 1. For example, kz32 = 300 and kz12 = 2000 give 300 × 10000 >
    // 2001, so the recipe applies, while a fund with no deals has kz32 = 0 and does not.
    const double v = num(row, p.field);
    return v > 0 && (!p.other || v * p.by > num(row, p.other) + 1);
}

// One way of the mistake is drawn from those that apply to this return, then for a detail
// row one of the rows it applies to.
DemoInstitutions::PlantedMistake Maker::plant(Mistake mistake)
{
    // Recipes of other mistakes are skipped. For each remaining recipe, the rows it can apply to
    // are collected.
    Random& r = m_random;
    QList<const Plant*> ways;
    QList<QList<qsizetype>> rowsOf;
    for (const Plant& p : facts(m_kind).plants) {
        if (p.mistake != mistake) continue;
        QList<qsizetype> rows;
        if (p.table == 0) {
            // A master recipe applies unless it scales a value that scalable rejects, or compares
            // against enterprise rows that sum to less than 1.
            const bool applies = p.how == How::Scale ? scalable(m_row, p)
                : p.how == How::BelowDetails         ? sum(0, p.other) >= 1
                                                     : true;
            if (applies) rows.append(0);
        } else {
            // For a detail recipe, every row qualifies, except that Scale keeps only the rows
            // scalable accepts.
            const QList<Row>& all = m_details[p.table - 1];
            for (qsizetype i = 0; i < all.size(); ++i)
                if (p.how != How::Scale || scalable(all[i], p)) rows.append(i);
        }
        if (rows.isEmpty()) continue;
        ways.append(&p);
        rowsOf.append(rows);
    }
    // Raised when no recipe of this mistake fits the current return.
    if (ways.isEmpty()) throw store::StoreError(u"演示数据: 这种报表没有这种错误"_s);
    // Recipes are drawn with equal chances whatever their number of rows. The row is then drawn
    // evenly among those the chosen recipe fits.
    const qsizetype way = qsizetype(r.between(0, ways.size() - 1));
    const QList<qsizetype>& rows = rowsOf[way];
    return plantAt(*ways[way], rows[qsizetype(r.between(0, rows.size() - 1))]);
}

DemoInstitutions::PlantedMistake Maker::plantAt(const Plant& p, qsizetype at)
{
    Random& r = m_random;
    const KindFacts& f = facts(m_kind);
    // Plant tables count from 1, hence the shift into m_details.
    Row& row = p.table == 0 ? m_row : m_details[p.table - 1][at];
    DemoInstitutions::PlantedMistake m;
    m.kind = m_kind;
    // The master's number is recorded even when a detail row is changed. The detail row's own
    // number goes into m.row.
    m.reportNumber = m_row.text(u"code"_s);
    m.mistake = p.mistake;
    m.ruleTable = p.ruleTable ? QString::fromUtf16(p.ruleTable) : ruleFile(f.reportKind, p.table);
    m.field = QString::fromLatin1(p.reported ? p.reported : p.field);
    if (p.table > 0) m.row = row.text(u"code2"_s);
    switch (p.how) {
    case How::Above:
        // The field becomes its comparison value plus 1 to `by`.
        put(row, p.field, num(row, p.other) + double(r.between(1, qint64(p.by))));
        break;
    case How::PartsAbove: {
        // With kz23 = 20 and kz21 = 2, rest is 18 and kz22 becomes 19 to 21, so kz21 + kz22
        // exceeds kz23 by 1 to 3.
        double rest = num(row, p.other);
        for (const QString& part : QString::fromLatin1(p.parts).split(u' '))
            rest -= row.number(part);
        put(row, p.field, rest + double(r.between(1, qint64(p.by))));
        m.field = QString::fromLatin1(p.other);
        break;
    }
    case How::Scale:
        // Only reached for values scalable accepted, so the result exceeds the limit.
        put(row, p.field, num(row, p.field) * p.by);
        break;
    case How::Edit: {
        const QString edited = p.edit(row.text(QString::fromLatin1(p.field)));
        put(row, p.field, edited.isNull() ? QVariant() : QVariant(edited));
        break;
    }
    case How::Before:
        // The date text of `other` is read as ISO. The field is set 30 to 400 days before it, so
        // it now precedes the date it must follow.
        put(row, p.field,
            QDate::fromString(row.text(QString::fromLatin1(p.other)), Qt::ISODate)
                .addDays(-r.between(30, 400)));
        break;
    case How::BelowDetails:
        // For example, enterprise incomes summing to 10000 give a total of 5000 to 9000, below the
        // sum of the rows.
        put(row, p.field, std::floor(sum(0, p.other) * r.uniform(0.5, 0.9)));
        break;
    case How::Later: {
        const QDate d = QDate::fromString(row.text(QString::fromLatin1(p.field)), Qt::ISODate);
        // Whatever the original year, the result lands in year 2012 + by, keeping month and day: a
        // kz03 of 2006-05-03 with by 1 becomes 2013-05-03, and tdf912 with by 90 lands in 2102.
        put(row, p.field, d.addYears(int(p.by) + 2012 - d.year()));
        break;
    }
    }
    return m;
}

} // namespace

DemoInstitutions::DemoInstitutions(Options options)
    : m_options(options)
{
}

// The file of the kind's master table.
QString DemoInstitutions::tableName(Kind kind)
{
    return tableOf(facts(kind).reportKind, 0).file;
}
// The rule table of the master table, named with its extension.
QString DemoInstitutions::ruleTable(Kind kind)
{
    return ruleFile(facts(kind).reportKind, 0);
}
// The detail table files in the order of the kind's detail facts, which is the order run fills
// them.
QStringList DemoInstitutions::detailTables(Kind kind)
{
    QStringList tables;
    for (qsizetype i = 1; i <= facts(kind).details.size(); ++i)
        tables.append(tableOf(facts(kind).reportKind, int(i)).file);
    return tables;
}
// Every distinct rule table that the kind's recipes report into, in the order of first appearance.
QStringList DemoInstitutions::ruleTables(Kind kind)
{
    QStringList tables;
    for (const Plant& p : facts(kind).plants) {
        const QString t
            = p.ruleTable ? QString::fromUtf16(p.ruleTable) : ruleFile(facts(kind).reportKind, p.table);
        if (!tables.contains(t)) tables.append(t);
    }
    return tables;
}
int DemoInstitutions::reportKind(Kind kind)
{
    return facts(kind).reportKind;
}
QString DemoInstitutions::kindText(Kind kind)
{
    return QString::fromUtf16(facts(kind).text);
}

// The labels shown in the summary, one per Mistake.
QString DemoInstitutions::mistakeText(Mistake mistake)
{
    switch (mistake) {
    case Mistake::PartAboveTotal:
        return u"其中项大于合计"_s;
    case Mistake::PartsAboveTotal:
        return u"分项之和大于合计"_s;
    case Mistake::MissingName:
        return u"缺少名称"_s;
    case Mistake::WrongFormat:
        return u"邮政编码格式错误"_s;
    case Mistake::WrongUnit:
        return u"计量单位或小数点错误"_s;
    case Mistake::CountDisagrees:
        return u"企业户数与企业情况表不符"_s;
    case Mistake::DetailsAboveTotal:
        return u"企业情况表合计大于总数"_s;
    case Mistake::DatesReversed:
        return u"入驻时间早于成立时间"_s;
    case Mistake::DateOutOfRange:
        return u"日期晚于统计年度"_s;
    case Mistake::WrongCode:
        return u"法人代码格式错误"_s;
    case Mistake::CodeOutsideList:
        return u"代码不在代码表中"_s;
    }
    // Reached only for a value that matches no enumerator.
    return {};
}

namespace {

// The largest number of `length` digits among the detail rows of each master number.
QHash<QString, int> largestByMaster(
    const QString& table, const QString& key, const QString& subKey, int length)
{
    // Maps each master key, upper-cased, to the largest sub-number among its detail rows.
    QHash<QString, int> largest;
    store::Query q;
    // The glob keeps only sub-keys of exactly `length` digits, for example '[0-9][0-9][0-9]' for
    // length 3. Because those keys all have the same width, max() on their text picks the largest
    // number.
    q.setSql(u"select %1, max(%2) from \"%3\" where %2 glob '%4' group by %1"_s.arg(
        key, subKey, table, u"[0-9]"_s.repeated(length)));
    q.open();
    for (q.first(); !q.eof(); q.next())
        largest.insert(q.value(0).toString().toUpper(), q.value(1).toString().toInt());
    q.close();
    return largest;
}

// A table being appended to, with the chunk of rows made for it.
struct Target
{
    // The scratch rows take the table's schema and open a batch at once, so rows can be added
    // before the first flush.
    explicit Target(const QString& name)
    {
        table.setTableName(name);
        rows = std::make_unique<ScratchRows>(schemaOf(table));
        rows->begin();
    }
    // Commits the batch, appends it to the table, empties it and opens the next. pending restarts
    // at 0 for the next chunk.
    void flush()
    {
        rows->commit();
        table.batchAppend(*rows);
        rows->clearRows();
        rows->begin();
        pending = 0;
    }
    store::Table table;
    std::unique_ptr<ScratchRows> rows;
    // The number of rows added since the last flush, which run compares with chunkSize.
    int pending = 0;
};

} // namespace

DemoInstitutions::Result DemoInstitutions::run()
{
    // The counts follow Kind's order, which is the order of facts' entries.
    const int counts[kindCount] = { m_options.ventureFunds, m_options.industryBases,
        m_options.provincialZones, m_options.universityParks, m_options.incubators };
    // Every count is checked before anything is written, so an invalid option leaves every table
    // untouched.
    for (int c : counts)
        if (c < 0) throw store::StoreError(u"演示数据的参数不合理"_s);
    if (m_options.mistakePercent < 0 || m_options.mistakePercent > 100)
        throw store::StoreError(u"演示数据的参数不合理"_s);

    Result result;
    for (int k = 0; k < kindCount; ++k) {
        const Kind kind = Kind(k);
        const KindFacts& f = facts(kind);
        const int count = counts[k];
        // A kind with a count of 0 touches no table.
        if (count == 0) continue;
        const QString table = tableName(kind);
        const QString key = tableOf(f.reportKind, 0).keyField.toLower();
        // The directory is laid out again when the master table or any of the kind's detail tables
        // is missing.
        bool laidOut = QFileInfo::exists(store::resolveTablePath(table));
        for (const QString& d : detailTables(kind))
            laidOut = laidOut && QFileInfo::exists(store::resolveTablePath(d));
        if (!laidOut) WorkDirSetup().run();

        // Numbering continues after the largest existing report number of the kind's width.
        const int first = largestNumber(table, key, f.digits) + 1;
        // limit is 10 to the power of the width. With 4 digits and 9990 as the largest number, 20
        // returns give 9991 + 20 = 10011 > 10000 and raise the error, while 9 returns end exactly
        // at 9999.
        qint64 limit = 1;
        for (int i = 0; i < f.digits; ++i)
            limit *= 10;
        if (qint64(first) + count > limit)
            throw store::StoreError(
                u"%1位编号不够 %2 个%3使用"_s.arg(f.digits).arg(count).arg(kindText(kind)));

        // The master table is at index 0 and the detail tables follow in the order of f.details,
        // so maker.details(d) goes to targets[d + 1].
        std::vector<std::unique_ptr<Target>> targets;
        targets.push_back(std::make_unique<Target>(table));
        QList<store::TableSchema> detailSchemas;
        QList<QHash<QString, int>> largest;
        for (int i = 1; i <= int(f.details.size()); ++i) {
            const KindTable& d = tableOf(f.reportKind, i);
            targets.push_back(std::make_unique<Target>(d.file));
            detailSchemas.append(targets.back()->table.schema());
            // For each detail table, the largest sub-number under each master number, so new
            // detail rows continue after it.
            largest.append(largestByMaster(
                d.file, d.keyField.toLower(), d.subKeyField.toLower(), f.details[i - 1].digits));
        }
        // The maker gets the same schemas the targets write with, so its rows' values line up with
        // their columns.
        Maker maker(kind, m_options.seed, targets[0]->table.schema(), detailSchemas);
        {
            // The existing master names go to the maker, so new names avoid them.
            store::Query existing;
            existing.setSql(u"select %1 from \"%2\""_s.arg(QString::fromUtf16(f.nameField), table));
            existing.open();
            for (existing.first(); !existing.eof(); existing.next())
                maker.avoid(existing.value(0).toString());
            existing.close();
        }
        // One entry per return. A non-negative entry is an index into f.mistakes. The draw uses
        // the same salted seed as the maker.
        const std::vector<int> planted
            = plantMistakes(count, m_options.mistakePercent, int(f.mistakes.size()), m_options.seed ^ f.salt);

        Made& made = result.made[k];
        for (int i = 0; i < count; ++i) {
            const QString number = QString::number(first + i).rightJustified(f.digits, u'0');
            // Two slots, as no kind has more than two detail tables. A number with no existing
            // detail rows gets 0, so its rows start at 1.
            int detailsFrom[2] = { 0, 0 };
            for (qsizetype d = 0; d < largest.size(); ++d)
                detailsFrom[d] = largest[d].value(number, 0);
            maker.make(number, detailsFrom);
            // The mistake is planted before the rows are copied into the batch, since only what is
            // copied gets written.
            if (const int p = planted[size_t(i)]; p >= 0) result.mistakes.append(maker.plant(f.mistakes[p]));
            targets[0]->rows->add(maker.row());
            ++targets[0]->pending;
            // Detail rows of table 0 are counted as enterprises and those of table 1 as projects.
            for (qsizetype d = 0; d < f.details.size(); ++d) {
                Target& t = *targets[size_t(d + 1)];
                for (const Row& row : maker.details(int(d)))
                    t.rows->add(row.values());
                t.pending += int(maker.details(int(d)).size());
                (d == 0 ? made.enterprises : made.projects) += int(maker.details(int(d)).size());
            }
            // Flushing every table when any one of them fills, or after the last return, keeps
            // every master row in the same write as its detail rows.
            bool full = false;
            for (const auto& t : targets)
                full = full || t->pending >= chunkSize;
            if (full || i + 1 == count)
                for (const auto& t : targets)
                    t->flush();
        }
        // Closed after the last flush, so every batch has been appended.
        for (const auto& t : targets)
            t->table.close();
        made.rows = count;
        // The first and last numbers given to this kind, zero-padded to its width.
        made.firstNumber = QString::number(first).rightJustified(f.digits, u'0');
        made.lastNumber = QString::number(first + count - 1).rightJustified(f.digits, u'0');
    }
    return result;
}
