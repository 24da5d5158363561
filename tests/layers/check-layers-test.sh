#!/usr/bin/env bash
# Runs the layer check (its path is the argument) on a scratch tree per case: a small table
# of three libraries and one source file with the include under test.
set -uo pipefail
check=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# case name | file under src/ | its include line | expected exit status
cases=(
  'downward include|check/A.cpp|#include "widgets/Grid.h"|0'
  'same library|widgets/A.cpp|#include "widgets/Grid.h"|0'
  'relative within the library|store/formats/A.cpp|#include "../Field.h"|0'
  'Qt and standard headers|store/A.cpp|#include <QString>|0'
  'listed exception|entry/A.cpp|#include "check/Run.h"|0'
  'upward include|store/A.cpp|#include "widgets/Grid.h"|1'
  'sibling not in the table|check/A.cpp|#include "entry/Form.h"|1'
  'library not in the table|widgets/A.cpp|#include "check/Run.h"|1'
  'angle brackets|widgets/A.cpp|#include <check/Run.h>|1'
  'relative path out of the library|widgets/A.cpp|#include "../check/Run.h"|1'
  'indented directive|widgets/A.h|  #  include "check/Run.h"|1'
  'another library'"'"'s private part|check/A.cpp|#include "store/detail/Engine.h"|1'
  'another library'"'"'s private header|check/A.cpp|#include "widgets/Grid_p.h"|1'
  'its own private header|widgets/A.cpp|#include "widgets/Grid_p.h"|0'
  'SQLite above the store|check/A.cpp|#include <sqlite3.h>|1'
  'SQLite in the store|store/A.cpp|#include <sqlite3.h>|0'
)

failed=0
for c in "${cases[@]}"; do
  IFS='|' read -r name file line expected <<<"$c"
  tree=$scratch/tree
  rm -rf "$tree"
  mkdir -p "$tree/cmake" "$tree/src/$(dirname "$file")" "$tree/src/entry"
  cat >"$tree/cmake/layers.txt" <<'TABLE'
# a comment
store
widgets   store
check     store widgets
entry     store widgets
except entry: check/Run.h
TABLE
  printf '%s\n' "$line" >"$tree/src/$file"
  out=$(bash "$check" "$tree" 2>&1)
  status=$?
  if [ "$status" != "$expected" ]; then
    echo "FAIL $name: exit $status, expected $expected"; echo "$out"; failed=1
  elif [ "$expected" = 1 ] && ! grep -q "src/$file" <<<"$out"; then
    echo "FAIL $name: the message does not name src/$file"; echo "$out"; failed=1
  fi
done

# A CMakeLists above the store that links SQLite.
rm -rf "$tree" && mkdir -p "$tree/cmake" "$tree/src/check"
printf 'store\ncheck store\n' >"$tree/cmake/layers.txt"
echo 'target_link_libraries(x PRIVATE SQLite::SQLite3)' >"$tree/src/check/CMakeLists.txt"
if bash "$check" "$tree" >/dev/null 2>&1; then echo "FAIL SQLite linked above the store passed"; failed=1; fi

exit $failed
