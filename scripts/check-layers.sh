#!/usr/bin/env bash
# Fails on an include between the libraries under src/ that cmake/layers.txt does not allow,
# on SQLite outside the store and on another library's private parts (a detail/ folder or a
# header named *_p.h).
# Usage: scripts/check-layers.sh [ROOT]   (ROOT: a tree with src/ and cmake/layers.txt)
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"
table=cmake/layers.txt
[ -f "$table" ] || { echo "check-layers: no $table under $root" >&2; exit 2; }

# file:line:#include "path" for every include under src/, whatever its quotes.
includes=$(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][^">]+[">]' src || true)

status=0
report=$(printf '%s\n' "$includes" | awk -v table="$table" '
function libOf(file,   parts) { split(file, parts, "/"); return parts[2] }
# The include as a path below src/: relative ones resolved against the including file.
function resolve(file, inc,   n, i, parts, out, k, dir) {
    if (inc !~ /^\.\.?\//) return inc
    dir = file; sub(/\/[^\/]*$/, "", dir); sub(/^src\//, "", dir)
    n = split(dir "/" inc, parts, "/"); k = 0
    for (i = 1; i <= n; i++) {
        if (parts[i] == "." || parts[i] == "") continue
        if (parts[i] == "..") { if (k > 0) k--; continue }
        out[++k] = parts[i]
    }
    inc = ""
    for (i = 1; i <= k; i++) inc = inc (i > 1 ? "/" : "") out[i]
    return inc
}
BEGIN {
    while ((getline line < table) > 0) {
        sub(/#.*/, "", line)
        n = split(line, w, /[ \t]+/)
        if (n == 0 || (n == 1 && w[1] == "")) continue
        if (w[1] == "except") { lib = w[2]; sub(/:$/, "", lib); except[lib SUBSEP w[3]] = 1; used[lib SUBSEP w[3]] = 0; continue }
        known[w[1]] = 1
        for (i = 2; i <= n; i++) if (w[i] != "") allowed[w[1] SUBSEP w[i]] = 1
    }
}
{
    if (!match($0, /^[^:]+:[0-9]+:/)) next
    where = substr($0, 1, RLENGTH - 1)
    file = where; sub(/:[0-9]+$/, "", file)
    inc = $0; sub(/^[^"<]*["<]/, "", inc); sub(/[">].*$/, "", inc)
    lib = libOf(file)
    path = resolve(file, inc)
    target = path; sub(/\/.*$/, "", target)
    if (!(target in known) || path == target) next
    if (target == lib) next
    if (path ~ /\/detail\// || path ~ /_p\.h$/) { print where ": " lib " may not use the private part " path; next }
    if ((lib SUBSEP target) in allowed) next
    if ((lib SUBSEP path) in except) { used[lib SUBSEP path] = 1; next }
    print where ": " lib " may not include " path
}
END {
    for (k in used) if (!used[k]) { split(k, p, SUBSEP); print "note: the exception \"" p[1] ": " p[2] "\" is no longer needed" > "/dev/stderr" }
}
') || status=$?
[ "$status" -eq 0 ] || exit "$status"

sqlite=$(grep -rnE --include='*.h' --include='*.cpp' 'sqlite3' src --exclude-dir=store || true)
sqlite+=$(grep -rniE --include='CMakeLists.txt' 'sqlite' src --exclude-dir=store || true)
if [ -n "$report" ] || [ -n "$sqlite" ]; then
  if [ -n "$report" ]; then
    echo "Includes that cmake/layers.txt does not allow:" >&2
    printf '%s\n' "$report" >&2
  fi
  if [ -n "$sqlite" ]; then
    echo "Only src/store may use SQLite:" >&2
    printf '%s\n' "$sqlite" >&2
  fi
  exit 1
fi
