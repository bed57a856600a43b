#!/usr/bin/env bash
# scripts/demo on the programs of this build (QUORVEL_BIN_DIR: nothing is
# built), in a scratch folder.
#
#   demo_test.sh DEMO BIN_DIR story
#     the demo ends with its verdict, its steps in order (QVCHECK's
#     verification of FS1's save last), and keeps its folder with the files
#     the programs wrote;
#   demo_test.sh DEMO BIN_DIR failures
#     a program that fails, or one that does nothing and says it did, ends
#     the demo with a "demo: FAILED" line and status 1, never a verdict.
set -euo pipefail
demo="$1"
bin="$2"
mode="$3"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/quorvel-demo-test-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

failures=0
fail() {
  echo "demo_test: $*" >&2
  failures=$((failures + 1))
}

# Runs the demo with the programs of BIN; its output into OUT and ERR,
# its status into $status.
run_demo() {
  local programs="$1" out="$2" err="$3"
  status=0
  QUORVEL_BIN_DIR="$programs" TMPDIR="$scratch" NWSIM_NETWORK=/nonexistent/not-this-one.db \
    bash "$demo" >"$out" 2>"$err" </dev/null || status=$?
}

story() {
  run_demo "$bin" "$scratch/out" "$scratch/err"
  if [ "$status" -ne 0 ]; then
    fail "the demo exited with $status:"
    tail -n 20 "$scratch/out" "$scratch/err" >&2
    return
  fi

  # FS1 differs from FS2 by rule in the supervisor's own facts (its trustee
  # assignments on SYS:SYSTEM and DATA:BACKUP, its ownership of SYS:SYSTEM
  # and of two files in it) and in the three trustees OLD311 holds on
  # SYS:APPS\TOOL.EXE, SYS:APPS\WP51\WP.SET and SYS:HOME that FS1 has not.
  local verdict="Verdict: FS2 now holds every trustee assignment, owner and IRM of FS1's save; it differs from FS1 only by rule: 5 facts of the supervisor's own and 3 trustees of the OLD311 migration."
  [ "$(tail -n 1 "$scratch/out")" = "$verdict" ] ||
    fail "the last line is not the verdict: $(tail -n 1 "$scratch/out")"
  [ ! -s "$scratch/err" ] || fail "the demo wrote to standard error: $(head -n 5 "$scratch/err")"

  # The steps in order: the preview before the restore, the migration
  # before both, the verification last.
  local steps
  steps="$(sed -n 's/^== [0-9]*\. \([A-Za-z0-9-]*\).*/\1/p' "$scratch/out" | tr '\n' ' ')"
  [ "$steps" = "The The QVSAVE Quorvel-2-CSV Migrate QVCHECK QVLOAD nwsim QVCHECK " ] ||
    fail "the steps are not in order: $steps"
  grep -q '^== [0-9]*\. QVCHECK: preview' "$scratch/out" || fail "no preview step"
  [ "$(grep '^== ' "$scratch/out" | tail -n 1 | sed 's/^== [0-9]*\. //')" = \
    "QVCHECK: verify that FS2 now holds FS1's save (exit 0)" ] || fail "the verification is not the last step"

  # A few screens, the files shown by their heads only.
  local lines
  lines="$(wc -l <"$scratch/out")"
  [ "$lines" -le 200 ] || fail "the demo printed $lines lines"

  # The folder it names is kept and holds what the programs wrote.
  local folder
  folder="$(sed -n 's/^The demo works in \(.*\) (kept afterwards)\.$/\1/p' "$scratch/out")"
  case "$folder" in
    "$scratch"/quorvel-demo-*) ;;
    *) fail "the demo's folder is not named, or not in TMPDIR: '$folder'"; return ;;
  esac
  grep -qx "The files are in $folder" "$scratch/out" || fail "the last lines do not name $folder"
  local file
  for file in network.db fs1-sys/TRUSTEE.DAT fs1-sys/OWNER.IRM fs1-sys/QVSAVE.RPT \
    fs1-sys/batchjob.bat fs1-sys/QVLOAD.RPT fs1-sys/TRUSTEE.CSV fs1-data/TRUSTEE.DAT \
    fs1-data/OWNER.IRM old311-APPS/TRUSTEE.DAT old311-HOME/OWNER.IRM fs1-sys/QVCHECK-verify.log; do
    [ -s "$folder/$file" ] || fail "$folder/$file is missing or empty"
  done
  grep -q $'^\\[D\\]SYS:\\\\PUBLIC\r$' "$folder/fs1-sys/TRUSTEE.DAT" ||
    fail "fs1-sys/TRUSTEE.DAT holds no record of SYS:\\PUBLIC"
  grep -q $'^\\[S\\]Bindery_Mode\r$' "$folder/old311-APPS/TRUSTEE.DAT" ||
    fail "old311-APPS/TRUSTEE.DAT is not a bindery save"
}

# A folder of the real programs in which PROGRAM is replaced by a shell
# script doing BODY.
fake_bin() {
  local folder="$1" program="$2" body="$3" real
  mkdir -p "$folder"
  for real in QVSAVE QVLOAD QVCHECK Quorvel-2-CSV Zovivez nwsim; do
    ln -sf "$bin/$real" "$folder/$real"
  done
  rm -f "$folder/$program"
  printf '#!/bin/sh\n%s\n' "$body" >"$folder/$program"
  chmod +x "$folder/$program"
}

failures_case() {
  local name="$1" program="$2" body="$3" wanted="$4"
  local folder="$scratch/bin-$name"
  fake_bin "$folder" "$program" "$body"
  run_demo "$folder" "$scratch/$name.out" "$scratch/$name.err"
  [ "$status" -eq 1 ] || fail "$name: the demo exited with $status, not 1"
  grep -q "^demo: FAILED in step [0-9]* (.*): .*$wanted" "$scratch/$name.err" ||
    fail "$name: no FAILED line naming '$wanted' on standard error: $(cat "$scratch/$name.err")"
  ! grep -q 'Verdict' "$scratch/$name.out" || fail "$name: a verdict after a failure"
}

failures() {
  # name | program replaced | what it does instead | what the FAILED line names
  failures_case save_fails QVSAVE 'echo "Cannot save."; exit 1' \
    "QVSAVE -s FS1 -v SYS .* exited with 1 instead of 0"
  failures_case restore_does_nothing QVLOAD 'exit 0' \
    "QVCHECK -b -s FS2 -o -i exited with 1 instead of 0"
  failures_case check_always_agrees QVCHECK 'echo "The target holds every assignment, owner and IRM of the save."; exit 0' \
    "exited with 0 instead of 1"
  failures_case diff_fails nwsim 'case "$1" in diff) echo "nwsim: broken" >&2; exit 2;; esac; exec '"$bin"'/nwsim "$@"' \
    "nwsim diff FS1:SYS: FS2:SYS: failed"
}

case "$mode" in
  story) story ;;
  failures) failures ;;
  *) echo "demo_test: unknown mode $mode" >&2; exit 2 ;;
esac
[ "$failures" -eq 0 ]
