#!/usr/bin/env bash
# An installation into a staging prefix holds exactly the files of
# installed_files.txt (the programs, their man pages and the README; no test
# or benchmark program), the programs executable, the man pages readable.
#
#   install_test.sh BUILD_DIR EXPECTED_LIST
set -euo pipefail
build="$1"
expected="$2"
stage="$(mktemp -d "${TMPDIR:-/tmp}/quorvel-install-XXXXXX")"
trap 'rm -rf "$stage"' EXIT

cmake --install "$build" --prefix "$stage/prefix" >"$stage/install.log"

failures=0
fail() {
  echo "install_test: $*" >&2
  failures=$((failures + 1))
}

# Every file and link, relative to the prefix.
(cd "$stage/prefix" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort) >"$stage/found"
LC_ALL=C sort "$expected" >"$stage/wanted"
if ! diff -u "$stage/wanted" "$stage/found" >"$stage/diff"; then
  fail "the installed files differ from $expected (- missing, + not wanted):"
  cat "$stage/diff" >&2
fi
# No folder is installed without a file in it.
empty="$(cd "$stage/prefix" && find . -mindepth 1 -type d -empty -printf '%P ')"
[ -z "$empty" ] || fail "empty folders installed: $empty"

while read -r file; do
  case "$file" in
    bin/*) [ -x "$stage/prefix/$file" ] || fail "$file is not executable" ;;
    *.gz) gzip -t "$stage/prefix/$file" 2>/dev/null || fail "$file is not a gzip file" ;;
  esac
done <"$expected"

[ "$failures" -eq 0 ]
