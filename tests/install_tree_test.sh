#!/usr/bin/env bash
# The installed tree and the Debian package: the programs and their manual pages where a system
# looks for them, the installed programs working, and a package that lintian accepts.
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install tree: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for program in modpeek modpeek-scan; do
  [ -x "$work/prefix/bin/$program" ] || fail "no bin/$program"
  [ -f "$work/prefix/share/man/man1/$program.1.gz" ] || fail "no share/man/man1/$program.1.gz"
done
[ -f "$work/prefix/share/doc/modpeek/copyright" ] || fail "no share/doc/modpeek/copyright"
[ ! -e "$work/prefix/share/lintian" ] || fail "a prefix of a user's own got lintian's overrides"
for completion in bash-completion/completions/modpeek bash-completion/completions/modpeek-scan \
    fish/vendor_completions.d/modpeek.fish fish/vendor_completions.d/modpeek-scan.fish \
    zsh/site-functions/_modpeek zsh/site-functions/_modpeek-scan; do
  [ -f "$work/prefix/share/$completion" ] || fail "no share/$completion"
done
"$work/prefix/bin/modpeek" "$source/examples/demo.it" | grep -q "Format: Impulse Tracker 2" ||
  fail "the installed modpeek does not report the example module"
"$work/prefix/bin/modpeek-scan" "$source/examples/demo.it" | grep -q '"format":"Impulse Tracker 2"' ||
  fail "the installed modpeek-scan does not catalogue the example module"
check_page() {
  local page
  page=$(MANWIDTH=80 man -l "$1" 2>&1)
  shift
  for heading in "$@"; do
    grep -q "^$heading" <<<"$page" || fail "the manual page $1 has no $heading"
  done
}
check_page "$work/prefix/share/man/man1/modpeek.1.gz" NAME SYNOPSIS DESCRIPTION OUTPUT "EXIT STATUS" EXAMPLES
check_page "$work/prefix/share/man/man1/modpeek-scan.1.gz" NAME SYNOPSIS OPTIONS RECORDS KINDS "EXIT STATUS" EXAMPLES

cpack -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" >/dev/null
deb=$(ls "$work"/package/modpeek_*_*.deb) || fail "cpack made no .deb"
contents=$(dpkg-deb -c "$deb")
for path in usr/bin/modpeek usr/bin/modpeek-scan usr/share/man/man1/modpeek.1.gz \
    usr/share/man/man1/modpeek-scan.1.gz usr/share/doc/modpeek/copyright usr/share/doc/modpeek/changelog.gz \
    usr/share/bash-completion/completions/modpeek-scan usr/share/fish/vendor_completions.d/modpeek-scan.fish \
    usr/share/zsh/vendor-completions/_modpeek-scan; do
  grep -q "\./$path\$" <<<"$contents" || fail "the package holds no /$path"
done
[ "$(dpkg-deb -f "$deb" Package)" = modpeek ] || fail "the package is not called modpeek"
# The scan's module player is a shared library: the package depends on the library's package.
grep -q 'libopenmpt0' <<<"$(dpkg-deb -f "$deb" Depends)" || fail "the package does not depend on libopenmpt0"
command -v lintian >/dev/null || fail "lintian is needed for this test (.ci/run installs it)"
# lintian says nothing of its own use as root but that it is not recommended.
complaints=$(lintian --pedantic "$deb" 2>&1 | grep -E '^(E|W):' || true)
[ -z "$complaints" ] || fail "lintian complains:"$'\n'"$complaints"
echo "install tree and package as expected"
