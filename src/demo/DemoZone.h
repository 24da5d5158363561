#pragma once

#include <QtGlobal>

namespace demo {

// The zone comprehensive return (kfqzh.db) of a made-up zone, on an empty table of the
// current directory, which must be laid out: one row describing the zone as a whole, its
// figures of the size a mid-sized national zone reports, every part within its total, so
// that it passes every shipped rule. An office keys one such return; a table that holds
// one is left alone. Returns whether a row was written. Throws store::StoreError.
bool writeZoneReturn(quint64 seed = 2012);

} // namespace demo
