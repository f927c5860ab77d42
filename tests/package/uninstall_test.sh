#!/usr/bin/env bash
# The uninstall of `cmake --install`: everything the install put under the
# prefix goes again, the analyzer's own folders with it, and what others put
# there stays.
#
# usage: uninstall_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d /tmp/analyzer-uninstall-XXXXXX)
trap 'rm -rf "$prefix"' EXIT
mkdir -p "$prefix/bin" "$prefix/share/analyzer-other"
echo keep >"$prefix/bin/someone-elses"
echo keep >"$prefix/share/analyzer-other/file"

cmake --install "$build" --prefix "$prefix" >/dev/null
[ -x "$prefix/bin/analyzer87" ] || { echo "FAILED: nothing installed" >&2; exit 1; }
mkdir -p "$prefix/share/doc/analyzer/mine"
echo keep >"$prefix/share/doc/analyzer/mine/notes"
cmake --build "$build" --target uninstall >/dev/null

left=$(cd "$prefix" && find . \( -type f -o -type l \) | sort)
if [ "$left" != "$(printf './bin/someone-elses\n./share/analyzer-other/file\n./share/doc/analyzer/mine/notes')" ]; then
  echo "FAILED: left after the uninstall:" >&2
  echo "$left" >&2
  exit 1
fi
for folder in lib/analyzer share/analyzer share/doc/analyzer/docs libexec/analyzer; do
  if [ -e "$prefix/$folder" ]; then
    echo "FAILED: $folder is left" >&2
    exit 1
  fi
done
echo "uninstall: all checks passed"
