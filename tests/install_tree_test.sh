#!/usr/bin/env bash
# The installed tree and the Debian package: the program and its manual page where a system
# looks for them, and the installed program working.
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install tree: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
[ -x "$work/prefix/bin/modpeek" ] || fail "no bin/modpeek"
[ -f "$work/prefix/share/man/man1/modpeek.1" ] || fail "no share/man/man1/modpeek.1"
"$work/prefix/bin/modpeek" "$source/examples/demo.it" | grep -q "Format: Impulse Tracker 2" ||
  fail "the installed modpeek does not report the example module"
page=$(MANWIDTH=80 man -l "$work/prefix/share/man/man1/modpeek.1" 2>&1)
for heading in NAME SYNOPSIS DESCRIPTION OUTPUT "EXIT STATUS" EXAMPLES; do
  grep -q "^$heading" <<<"$page" || fail "the manual page has no $heading"
done

cpack -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" >/dev/null
deb=$(ls "$work"/package/modpeek_*_*.deb) || fail "cpack made no .deb"
contents=$(dpkg-deb -c "$deb")
grep -q '\./usr/bin/modpeek$' <<<"$contents" || fail "the package holds no /usr/bin/modpeek"
grep -q '\./usr/share/man/man1/modpeek.1$' <<<"$contents" || fail "the package holds no manual page"
[ "$(dpkg-deb -f "$deb" Package)" = modpeek ] || fail "the package is not called modpeek"
echo "install tree and package as expected"
