#!/usr/bin/env bash
# Tries the zip as an office would: unpacked into a Wine prefix, with nothing on Wine's path but
# what the zip holds, velto.exe lays out a working folder, fills it with made-up returns,
# validates them, answers a query with Chinese text and prints a table to PDF. Given the installer
# too, installs silently, checks the program, the laid-out data folder, the shortcuts and the
# registry, and uninstalls, which must leave the data folder.
# Usage: smoke.sh ZIP [SETUP]
set -euo pipefail
# One virtual X display for every run: printing draws with Wine's own platform, which wants one.
if [ -z "${VELTO_SMOKE_DISPLAY:-}" ]; then
  exec env VELTO_SMOKE_DISPLAY=1 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
zip=$(realpath "$1")
setup=${2:+$(realpath "$2")}
export WINEPREFIX=${WINEPREFIX:-$cache/wine}
# No menu entries on the host for the installer's shortcuts.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset WINEPATH
export LC_ALL=C.UTF-8 # Wine reads the arguments in the locale's encoding
wine=/usr/lib/wine/wine64
work=$(mktemp -d)
trap '/usr/lib/wine/wineserver64 -k 2>/dev/null; rm -rf "$work"' EXIT
# Wine's server and desktop start here with no pipe of ours: started by a run below, they would
# hold its output open and the pipe would never end.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  "$wine" wineboot --init </dev/null >/dev/null 2>&1
  /usr/lib/wine/wineserver64 -w
fi
/usr/lib/wine/wineserver64 -p </dev/null >/dev/null 2>&1
"$wine" cmd.exe /c exit </dev/null >/dev/null 2>&1
unzip -q "$zip" -d "$work"
app=$(find "$work" -maxdepth 2 -name velto.exe)
mkdir -p "$work/数据"
cd "$work/数据"
velto() { "$wine" "$app" "$@" | tr -d '\r'; }
fail() { echo "smoke: $*" >&2; exit 1; }

velto init >/dev/null
[ -f kfq_1.db ] || fail "init laid out no kfq_1.db: $(ls)"
velto demo 200 >/dev/null
velto check 1 >"$work/check.txt" || fail "check 1 failed"
answer=$(velto sql "select count(*) from kfq_1 where QA04 like '%公司%'")
count=$(sed -n 2p <<<"$answer")
[ "${count:-0}" -gt 0 ] || fail "no enterprise named 公司: $answer"
velto sql "update kfq_1 set QA04 = '测试企业甲' where Id = (select min(Id) from kfq_1)" >/dev/null
[ "$(velto sql "select count(*) from kfq_1 where QA04 = '测试企业甲'" | sed -n 2p)" = 1 ] || fail "Chinese text lost"
velto print kfqhz --pdf 汇总.pdf >/dev/null
[ "$(head -c 4 汇总.pdf)" = "%PDF" ] || fail "no PDF"
echo "smoke: the zip's velto.exe ran init, demo 200, check 1, sql with Chinese text and print kfqhz under Wine"

[ -n "$setup" ] || exit 0
# Folders without spaces: Wine would quote /D=, which the installer takes only bare.
root=$WINEPREFIX/drive_c/velto-smoke
rm -rf "$root"
"$wine" "$setup" /S '/DATA=C:\velto-smoke\数据' '/D=C:\velto-smoke\程序' </dev/null >/dev/null 2>&1 ||
  fail "the installer failed"
[ -f "$root/程序/velto2012.exe" ] && [ -f "$root/程序/platforms/qwindows.dll" ] || fail "no program installed"
[ -f "$root/数据/kfq_1.db" ] || fail "the installer laid out no data folder"
menu=$(find "$WINEPREFIX/drive_c" -path '*Start Menu/Programs/velto2012/velto2012.lnk' | head -1)
[ -n "$menu" ] || fail "no Start-menu shortcut"
"$wine" reg query 'HKLM\Software\velto2012' /v DataDir </dev/null 2>/dev/null | grep -q velto-smoke ||
  fail "the data folder is not in the registry"
touch "$root/数据/自己的文件.txt"
# In place (_?=) so that the run is over when Wine returns.
"$wine" 'C:\velto-smoke\程序\uninstall.exe' /S '_?=C:\velto-smoke\程序' </dev/null >/dev/null 2>&1 ||
  fail "the uninstaller failed"
[ ! -e "$root/程序/velto2012.exe" ] && [ ! -e "$menu" ] || fail "the uninstaller left the program"
[ -f "$root/数据/kfq_1.db" ] && [ -f "$root/数据/自己的文件.txt" ] || fail "the uninstaller touched the data folder"
if "$wine" reg query 'HKLM\Software\velto2012' </dev/null >/dev/null 2>&1; then
  fail "the uninstaller left its registry key"
fi
rm -rf "$root"
echo "smoke: the installer installed silently, laid out the data folder, and its uninstaller kept that folder"
