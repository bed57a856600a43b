#!/usr/bin/env bash
# The Debian package as an administrator gets it: built with CPack from the
# build folder, its control fields (name, the project's version, a
# maintainer, the SQLite runtime among its dependencies) and its files (those
# of installed_files.txt under /usr), then unpacked with dpkg -x into a
# scratch root (never installed onto this machine) and each program started
# from there on a demo network in a scratch folder.
#
#   package_test.sh BUILD_DIR VERSION EXPECTED_LIST
#
# Exits 77 (skipped) where the Debian tools are missing.
set -euo pipefail
build="$1"
version="$2"
expected="$3"
for tool in cpack dpkg-deb dpkg; do
  command -v "$tool" >/dev/null || { echo "package_test: no $tool here" >&2; exit 77; }
done
scratch="$(mktemp -d "${TMPDIR:-/tmp}/quorvel-package-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

failures=0
fail() {
  echo "package_test: $*" >&2
  failures=$((failures + 1))
}

# ---- the package ---------------------------------------------------------------------
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 || {
  cat "$scratch/cpack.log" >&2
  exit 1
}
deb="$scratch/out/quorvel_${version}_$(dpkg --print-architecture).deb"
if [ ! -f "$deb" ]; then
  deb="$(find "$scratch/out" -maxdepth 1 -name '*.deb' | head -1)"
  fail "the package is not named $(basename "${deb%_*}")_ARCH.deb: ${deb:-none made}"
  [ -n "$deb" ] || exit 1
fi

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = quorvel ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not $version"
[[ "$(field Maintainer)" =~ ^.+\ \<.+@.+\>$ ]] || fail "Maintainer: '$(field Maintainer)'"
[[ ", $(field Depends)," =~ ,\ libsqlite3-0[\ ,] ]] || fail "Depends lacks libsqlite3-0: $(field Depends)"
[ -n "$(field Description)" ] || fail "no Description"

# The files, under /usr.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's|^\./usr/||p' | grep -v -e '/$' -e '^$' | LC_ALL=C sort \
  >"$scratch/found"
LC_ALL=C sort "$expected" >"$scratch/wanted"
if ! diff -u "$scratch/wanted" "$scratch/found" >"$scratch/diff"; then
  fail "the package's files differ from $expected (- missing, + not wanted):"
  cat "$scratch/diff" >&2
fi

# ---- the programs, started from the unpacked root -----------------------------------
root="$scratch/root"
dpkg -x "$deb" "$root"
bin="$root/usr/bin"
work="$scratch/work"
mkdir -p "$work"
export NWSIM_NETWORK="$work/network.db" HOME="$work"
unset QVSAVE_ZAP_CODE QUORVEL_CLOCK

# run NAME PROGRAM ARGUMENTS: in the current folder, no keyboard, output in
# NAME.out and NAME.err; fails when the exit status is not 0.
run() {
  local name="$1" program="$2"
  shift 2
  local status=0
  "$bin/$program" "$@" </dev/null >"$name.out" 2>"$name.err" || status=$?
  if [ "$status" -ne 0 ]; then
    fail "$program $* exited with $status"
    sed 's/^/  /' "$name.out" "$name.err" | tail -20 >&2
    return 1
  fi
}

cd "$work"
if run help nwsim help; then
  [ "$(head -1 help.out)" = "Usage: nwsim [--network FILE] COMMAND ..." ] ||
    fail "nwsim help begins with: $(head -1 help.out)"
fi
run demo nwsim demo || exit 1

# A save of FS1's SYS:PUBLIC checked against FS2, restored onto it, and
# checked again: FS2 then holds the same.
mkdir -p "$work/save"
cd "$work/save"
if run save QVSAVE -s FS1 -v SYS -p PUBLIC -o -i; then
  for file in TRUSTEE.DAT OWNER.IRM; do [ -s "$file" ] || fail "QVSAVE wrote no $file"; done
  # The [Public] assignment of SYS:PUBLIC, as the demo network holds it.
  tr -d '\r' <TRUSTEE.DAT | grep -A2 -x '\[D\]SYS:PUBLIC' | grep -qx '\[?\]\[Public\]\[NDS\]' ||
    fail "TRUSTEE.DAT holds no [Public] record for SYS:PUBLIC"
fi
# QVCHECK before the restore: what FS2 lacks, status 1 (run expects 0).
status=0
"$bin/QVCHECK" -s FS2 -o -i </dev/null >preview.out 2>preview.err || status=$?
[ "$status" -eq 1 ] || fail "QVCHECK before the restore exited with $status, not 1"
grep -q '^missing D "SYS:PUBLIC" "\[Public\]\[NDS\]" \[ R    F \]$' preview.out ||
  fail "QVCHECK before the restore names no missing [Public] assignment: $(head -5 preview.out)"
if run load QVLOAD -s FS2 -o -i; then
  run verify QVCHECK -s FS2 -o -i
  [ "$(tail -1 verify.out)" = "The target holds every assignment, owner and IRM of the save." ] ||
    fail "QVCHECK after the restore ends with: $(tail -1 verify.out)"
  cd "$work"
  if ! run diff nwsim diff FS1:SYS:PUBLIC FS2:SYS:PUBLIC; then
    fail "FS2:SYS:PUBLIC differs from FS1's after the restore"
  fi
fi

# Zovivez -r on a text scrambled by hand (eight columns: "Secret2026").
cd "$work"
if run zovivez Zovivez -d -r -p 533265366320722065207420322030202020; then
  grep -qxF 'Decrypted UserPassword is: [Secret2026]' zovivez.out ||
    fail "Zovivez -r did not give Secret2026 back: $(cat zovivez.out)"
fi

# The converter on a small TRUSTEE.DAT of two records.
mkdir -p "$work/csv"
cd "$work/csv"
printf '%s\r\n' '# a small save' '[S]NDS_Mode' '' \
  '***[Data]' '[D]SYS:\PUBLIC' '[?][Public][NDS]' '***[ R    F ]' '' \
  '***[Data]' '[F]SYS:\PUBLIC\LOGIN.EXE' '[?]CN=Admin.OU=IT.O=Acme' '***[SRWCEMFA]' '' \
  >TRUSTEE.DAT
printf '%s\r\n' 'D, SYS:\PUBLIC, [Public][NDS], [ R    F ]' \
  'F, SYS:\PUBLIC\LOGIN.EXE, CN=Admin.OU=IT.O=Acme, [SRWCEMFA]' >expected.csv
if run convert Quorvel-2-CSV; then
  cmp -s expected.csv TRUSTEE.CSV || fail "TRUSTEE.CSV is not the two records: $(cat -A TRUSTEE.CSV)"
fi

[ "$failures" -eq 0 ]
