#pragma once

#include "store/FieldDef.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace store {
class Query;
}

// What the reference path of the validation run and its fast paths share: the scratch
// tables' names and the pieces of statement text they take apart or build alike.
namespace checkrun {

inline const QString survivorsName = QStringLiteral("tmp_r.DB");
inline const QString groupsName = QStringLiteral("tmp.db");

void copyGroups(store::Query& answer);
bool standsAlone(const QString& text);
QString balancedOr(const QStringList& terms);
QStringList selectItems(const QString& text);
QSet<QString> namesIn(const QString& text);
QString storedUncut(const QString& field, int size);
// `field in ('a','b',…)` over the codes, each quoted.
QString inList(const QString& field, const QStringList& codes);
int fieldPosition(const QList<store::FieldDef>& fields, const QString& name);

} // namespace checkrun
