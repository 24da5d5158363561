#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Made-up returns of the institution reports, for trying the program out, for tests and
// for benchmarks, appended to the tables of the current directory: venture-investment
// institutions (tzjg.db), industry bases (tsjd.db) and provincial zones (sjgxq.db), one row
// each; university science parks (dx.db) with their incubated enterprises (dxzfqy.db) and
// national-level projects (dxxm.db), and incubators (fhq.db) with the enterprises they host
// or have graduated (fhqzfqy.db). Places, postal codes and telephone area codes come from
// the public code lists; amounts are in the orders of size such returns have, every "其中"
// part stays within its total and a park's or incubator's counts and totals are those of
// its enterprise rows, so that the rows satisfy every shipped rule except in a chosen share
// of returns that carry one typical mistake each. The same options on the same tables give
// the same rows.
class DemoInstitutions
{
public:
    enum class Kind { VentureFunds, IndustryBases, ProvincialZones, UniversityParks, Incubators };
    static constexpr int kindCount = 5;

    // The mistakes an office typically finds in these returns.
    enum class Mistake {
        PartAboveTotal, // a "其中" part above its total
        PartsAboveTotal, // parts that together exceed their total
        MissingName, // no name of the institution
        WrongFormat, // a postal code one digit short
        WrongUnit, // an amount keyed in yuan, or a percentage without its decimal point
        CountDisagrees, // the master's count of enterprises is not that of its enterprise rows
        DetailsAboveTotal, // the enterprise rows add up to more than the master's total
        DatesReversed, // an enterprise moved in before it was founded
        WrongCode, // an organisation code with or without its dash, against the form
        CodeOutsideList, // a code that its list does not have
        DateOutOfRange, // a date past the report year (founded, recognised, moved in, reported)
    };

    struct Options
    {
        int ventureFunds = 0;
        int industryBases = 0;
        int provincialZones = 0;
        int universityParks = 0; // each with some hundred enterprises and some twenty-five projects
        int incubators = 0; // each hosting some thirty enterprises
        double mistakePercent = 5; // share of returns with one mistake each, per kind
        quint64 seed = 2012;
    };

    // One planted mistake and the rule that reports it.
    struct PlantedMistake
    {
        Kind kind = Kind::VentureFunds;
        QString reportNumber;
        Mistake mistake = Mistake::PartAboveTotal;
        QString ruleTable; // e.g. "tzjg_chk.db"
        QString field; // the rule's field_name, or the value an aggregate rule shows
        QString row; // the enterprise's or project's number when a detail row carries it
    };

    struct Made
    {
        int rows = 0;
        int enterprises = 0; // detail rows of parks and incubators
        int projects = 0;
        QString firstNumber; // numbers given, empty when none
        QString lastNumber;
    };

    struct Result
    {
        Made made[kindCount]; // by Kind
        QList<PlantedMistake> mistakes; // by kind, then number
    };

    explicit DemoInstitutions(Options options);

    // Appends to the tables of the current directory, laying the directory out first when a
    // table is missing. Numbers continue after the largest one present; names avoid those
    // present. Throws store::StoreError.
    Result run();

    static QString tableName(Kind kind); // "tzjg.db", …, the master's for parks and incubators
    static QStringList detailTables(Kind kind); // enterprises first: "dxzfqy.db", "dxxm.db"
    static QString ruleTable(Kind kind); // "tzjg_chk.db", …, the master's
    static QStringList ruleTables(Kind kind); // every rule table a planted mistake may name
    static int reportKind(Kind kind); // 6, 10, 11, 8, 9
    static QString kindText(Kind kind); // Chinese, for the command's summary: "创业投资机构"
    static QString mistakeText(Mistake mistake);

private:
    Options m_options;
};
