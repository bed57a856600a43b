#!/usr/bin/env bash
# A man page as it is installed: groff renders it without a single warning
# (-ww: every warning), its NAME line is what whatis and apropos read
# ("PROGRAM \- what it does"), and it has the sections an administrator looks
# for, in the usual order.
#
#   man_page_test.sh PAGE PROGRAM
set -euo pipefail
page="$1"
program="$2"
failures=0
fail() {
  echo "man_page_test: $page: $*" >&2
  failures=$((failures + 1))
}

warnings="$(LC_ALL=C groff -man -ww -z "$page" 2>&1)" || fail "groff failed"
[ -z "$warnings" ] || fail "groff warns:"$'\n'"$warnings"

# The program's name in the title line, with the version filled in.
read -r macro title section _ <"$page"
[ "$macro $section" = ".TH 1" ] || fail "the first line is not .TH NAME 1 ..."
[ "${title//\\/}" = "$program" ] || fail "the title is $title, not $program"
grep -q '@[A-Z_]*@' "$page" && fail "a setting was left unfilled: $(grep -o '@[A-Z_]*@' "$page" | head -1)"

# NAME: one line "PROGRAM \- summary".
name_line="$(sed -n '/^\.SH NAME$/{n;p;q}' "$page")"
[[ "${name_line//\\-/-}" == "$program - "?* ]] || fail "the NAME line is '$name_line'"

wanted=(NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT "EXIT STATUS" EXAMPLES "SEE ALSO")
mapfile -t found < <(sed -n 's/^\.SH "\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$page")
index=0
for heading in "${found[@]}"; do
  [ "$index" -lt "${#wanted[@]}" ] && [ "$heading" = "${wanted[$index]}" ] && index=$((index + 1))
done
[ "$index" -eq "${#wanted[@]}" ] ||
  fail "sections ${found[*]}: lacks ${wanted[$index]} (wanted in this order: ${wanted[*]})"

[ "$failures" -eq 0 ]
