#!/usr/bin/env bash
# scripts/check-commands against PATHs that lack one listed command each:
# it fails naming that command and its package, and only that one; with
# every command there it passes silently. scripts/bootstrap installs the
# package of every listed command. A malformed list is refused.
#
#   commands_test.sh SOURCE_DIR WORKDIR
set -u
src=$1 work=$2
check=$src/scripts/check-commands list=$src/scripts/commands
rm -rf "$work" && mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mapfile -t entries < <(grep -v -e '^#' -e '^[[:space:]]*$' "$list")
[ ${#entries[@]} -gt 10 ] || fail "only ${#entries[@]} commands listed"

# The machine's full PATH: every command there, nothing said.
out=$(bash "$check" 2>&1) || fail "full PATH: exit $?: $out"
[ -z "$out" ] || fail "full PATH: said $out"

# A folder holding every listed command (links to the real ones) but one.
for entry in "${entries[@]}"; do
  read -r gone package <<<"$entry"
  bin=$work/bin-$gone
  mkdir -p "$bin"
  for other in "${entries[@]}"; do
    read -r name _ <<<"$other"
    [ "$name" = "$gone" ] && continue
    ln -sf "$(command -v "$name")" "$bin/$name"
  done
  out=$(PATH=$bin /bin/bash "$check" 2>&1)
  status=$?
  [ $status -eq 1 ] || fail "without $gone: exit $status"
  [ "$(grep -c . <<<"$out")" -eq 1 ] || fail "without $gone: not one line: $out"
  grep -q "missing command '$gone' (Debian package $package;" <<<"$out" || fail "without $gone: said $out"
  out=$(PATH=$bin /bin/bash "$check" 2>&1 >/dev/null)
  [ -n "$out" ] || fail "without $gone: nothing on standard error"
done

# Two gone: both named.
printf 'sh dash\nquorb-no-such-command some-package\nquorb-nor-this other-package\n' >"$work/two"
out=$(bash "$check" "$work/two" 2>&1)
[ $? -eq 1 ] || fail "two missing: exit status"
grep -q "'quorb-no-such-command' (Debian package some-package;" <<<"$out" &&
  grep -q "'quorb-nor-this' (Debian package other-package;" <<<"$out" || fail "two missing: said $out"
grep -q "'sh'" <<<"$out" && fail "two missing: named sh"

# Lines that are not "command package", and a last line without its end.
for bad in 'lonely' 'a b c'; do
  printf 'sh dash\n%s\n' "$bad" >"$work/bad"
  out=$(bash "$check" "$work/bad" 2>&1)
  [ $? -eq 2 ] || fail "malformed '$bad' accepted"
  grep -q 'line 2' <<<"$out" || fail "malformed '$bad': said $out"
done
printf 'sh dash\nquorb-no-such-command pkg' >"$work/unended"
out=$(bash "$check" "$work/unended" 2>&1)
[ $? -eq 1 ] || fail "a last line without its end is not read"

# Bootstrap installs every listed command's package.
packages=$(bash "$src/scripts/bootstrap" --list) || fail "bootstrap --list"
for entry in "${entries[@]}"; do
  read -r name package <<<"$entry"
  grep -qx -- "$package" <<<"$packages" || fail "bootstrap does not install $package (for $name)"
done

[ $failures -eq 0 ] || exit 1
echo "1 passed, 0 failed"
