#!/usr/bin/env bash
# Fails when code above the store reaches into its engine: SQLite itself or the store's
# private headers (src/store/detail).
set -euo pipefail
cd "$(dirname "$0")/.."
found=$(git grep -n -I -E 'sqlite3|store/detail/' -- src ':!src/store' || true)
linked=$(git grep -n -i 'sqlite' -- 'src/**/CMakeLists.txt' ':!src/store' || true)
if [ -n "$found$linked" ]; then
  echo "Only src/store may use SQLite or the store's private headers:" >&2
  printf '%s\n' "$found" "$linked" | sed '/^$/d' >&2
  exit 1
fi
