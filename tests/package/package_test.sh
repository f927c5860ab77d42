#!/usr/bin/env bash
# The Debian package end to end: built by CPack from the build folder, it holds
# exactly the installation (programs, converter, help files, the bench's
# microphone file, man pages, desktop entry, metainfo, icons, licences), its
# dependencies come from the linked libraries, its desktop files validate, the
# unpacked tree runs and its desktop start puts BENCHMIC.DAT into
# ~/Analyzer; run as root (and when the package is not installed already) it
# is installed and removed again, leaving nothing behind. A second package of
# the same build is the same bytes, and lintian, where it is installed,
# reports no error and no warning (and no missing hardening).
#
# usage: package_test.sh BUILD_DIR SOURCE_DIR APP_ID
set -euo pipefail
build=$1 source=$2 app_id=$3
work=$(mktemp -d /tmp/analyzer-package-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
check() {  # check WHAT COMMAND...
  local what=$1
  shift
  "$@" || fail "$what"
}

for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || {
    echo "SKIPPED: $tool not installed"
    exit 77
  }
done

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  exit 1
}
debs=("$work"/out/analyzer_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || {
  echo "FAILED: no single package in $work/out" >&2
  exit 1
}
deb=${debs[0]}

# --- contents: exactly these files -------------------------------------------------
expected=(
  ./usr/bin/analyzer ./usr/bin/analyzer-convert ./usr/bin/analyzer87
  ./usr/lib/analyzer/analyzer-soundcard.so ./usr/lib/analyzer/analyzer-window.so
  ./usr/libexec/analyzer/analyzer-start
  ./usr/share/analyzer/BENCHMIC.DAT ./usr/share/analyzer/HELP.IDX ./usr/share/analyzer/HELP.TXT
  ./usr/share/analyzer/INDEX.TXT
  "./usr/share/applications/$app_id.desktop"
  ./usr/share/doc/analyzer/LICENSE ./usr/share/doc/analyzer/README.md
  ./usr/share/doc/analyzer/changelog.Debian.gz ./usr/share/doc/analyzer/copyright
  ./usr/share/lintian/overrides/analyzer
  "./usr/share/icons/hicolor/scalable/apps/$app_id.svg"
  ./usr/share/man/man1/analyzer-convert.1.gz ./usr/share/man/man1/analyzer.1.gz
  ./usr/share/man/man1/analyzer87.1.gz
  "./usr/share/metainfo/$app_id.metainfo.xml"
  "./usr/share/mime/packages/$app_id.xml"
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
while IFS= read -r page; do
  expected+=("./usr/share/doc/analyzer/docs/$page")
done < <(cd "$source/docs" && find . -type f | sed 's|^\./||')
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort >"$work/files.txt"
printf '%s\n' "${expected[@]}" | sort >"$work/expected.txt"
check "the package holds exactly the installation" diff -u "$work/expected.txt" "$work/files.txt"

# --- reproducible: a second package of the same build is the same bytes ------------------
sleep 1  # a time taken from the clock would differ
cpack --config "$build/CPackConfig.cmake" -B "$work/again" >"$work/cpack-again.log" 2>&1 ||
  fail "the second package: $(cat "$work/cpack-again.log")"
again=("$work"/again/analyzer_*.deb)
check "two packages of one build are the same bytes" cmp "$deb" "${again[0]}"
check "no maintainer scripts" sh -c "! dpkg-deb -I '$deb' | grep -Eq 'postinst|postrm|preinst|prerm'"

# --- lintian: no error, no warning, every program hardened -------------------------------
if command -v lintian >/dev/null; then
  lintian --display-info --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 || true
  if grep -Eq '^[EW]: |hardening-' "$work/lintian.txt"; then
    fail "lintian: $(grep -E '^[EW]: |hardening-' "$work/lintian.txt")"
  fi
else
  echo "lintian not installed: not run"
fi

# --- control: dependencies from the libraries the programs link ----------------------
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2-2.0-0 libpng16-16 libportaudio2 libsoxr0 libasound2 libc6 libstdc++6; do
  [[ ",$depends," == *", $lib "* || ",$depends," == *",$lib "* ]] || fail "Depends lacks $lib: $depends"
done
check "the package is called analyzer" test "$(dpkg-deb -f "$deb" Package)" = analyzer

# --- the unpacked tree ------------------------------------------------------------------
root=$work/root
dpkg-deb -x "$deb" "$root"
usr=$root/usr
desktop=$usr/share/applications/$app_id.desktop
check "Exec starts the desktop start with the file" \
  grep -qx "Exec=/usr/libexec/analyzer/analyzer-start %f" "$desktop"
# The entry opens the analyzer's own types, and the desktop knows them by
# their extensions: KA2, KAV, FR2 and ZF2, nothing that other programs own.
types="application/x-analyzer-ka2;text/x-analyzer-kav;application/x-analyzer-fr2;application/x-analyzer-zf2;"
check "the entry opens the analyzer's types" grep -qx "MimeType=$types" "$desktop"
if command -v update-mime-database >/dev/null; then
  mkdir -p "$work/mime/packages"
  cp "$usr/share/mime/packages/$app_id.xml" "$work/mime/packages/"
  update-mime-database "$work/mime" >"$work/mime.log" 2>&1 || fail "update-mime-database: $(cat "$work/mime.log")"
  grep -v '^#' "$work/mime/globs2" | cut -d: -f2,3 | sort >"$work/globs.txt"
  printf '%s\n' application/x-analyzer-fr2:*.fr2 application/x-analyzer-ka2:*.ka2 \
    application/x-analyzer-zf2:*.zf2 text/x-analyzer-kav:*.kav | sort >"$work/globs-wanted.txt"
  check "the types' extensions" diff -u "$work/globs-wanted.txt" "$work/globs.txt"
fi
check "StartupWMClass is the window's class" grep -qx "StartupWMClass=$app_id" "$desktop"
check "the icon is the installed one" grep -qx "Icon=$app_id" "$desktop"
if command -v desktop-file-validate >/dev/null; then
  check "desktop-file-validate" desktop-file-validate "$desktop"
fi
if command -v appstreamcli >/dev/null; then
  check "appstreamcli validate" appstreamcli validate --no-net "$usr/share/metainfo/$app_id.metainfo.xml"
fi
check "analyzer87(1) is analyzer(1)" test "$(readlink "$usr/share/man/man1/analyzer87.1.gz")" = analyzer.1.gz
zcat "$usr/share/man/man1/analyzer.1.gz" >"$work/analyzer.1"
for path in /usr/bin/analyzer87 /usr/bin/analyzer-convert /usr/share/analyzer/BENCHMIC.DAT \
  /usr/lib/analyzer/analyzer-window.so /usr/lib/analyzer/analyzer-soundcard.so \
  /usr/libexec/analyzer/analyzer-start; do
  check "the man page's FILES name $path" grep -q "$path" "$work/analyzer.1"
done
check "the man page gives the help files' search order" \
  grep -q "the current directory, the folder" "$work/analyzer.1"
if command -v man >/dev/null; then
  for page in analyzer analyzer-convert; do
    warnings=$(MANWIDTH=80 man --warnings -l "$usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page(1) has warnings: $warnings"
  done
fi
check "the licences of the linked libraries" grep -q "libsoxr0): LGPL-2.1+" \
  "$usr/share/doc/analyzer/copyright"
check "the fonts' credit" grep -q "Dmitry Bolkhovityanov" "$usr/share/doc/analyzer/copyright"
check "the programs are stripped" sh -c "! readelf -S '$usr/bin/analyzer87' | grep -q debug_info"
check "the converter runs" "$usr/bin/analyzer-convert" --version

# The desktop start, moved with the tree: its first start puts the bench's
# microphone file into ~/Analyzer and runs analyzer87 there, which finds its
# help files beside its bin folder; a later start keeps the user's file.
home=$work/home
mkdir -p "$home"
HOME=$home "$usr/libexec/analyzer/analyzer-start" --headless --keys QY --log "$work/start.log" \
  >/dev/null 2>&1 || fail "the desktop start did not end with Quit"
check "the first start puts BENCHMIC.DAT in ~/Analyzer" \
  cmp -s "$home/Analyzer/BENCHMIC.DAT" "$source/simulator/data/BENCHMIC.DAT"
check "analyzer87 found its help files" grep -qx "open $usr/bin/../share/analyzer/HELP.TXT" \
  "$work/start.log"
echo "mine" >"$home/Analyzer/BENCHMIC.DAT"
HOME=$home "$usr/libexec/analyzer/analyzer-start" --headless --keys QY >/dev/null 2>&1 ||
  fail "the second start did not end with Quit"
check "a later start keeps the user's BENCHMIC.DAT" grep -qx mine "$home/Analyzer/BENCHMIC.DAT"

# --- installed and removed, as root only ---------------------------------------------
if [ "$(id -u)" != 0 ] || ! command -v dpkg >/dev/null; then
  echo "not root: the package is not installed"
elif dpkg-query -W -f='${Status}' analyzer 2>/dev/null | grep -q installed; then
  echo "a package called analyzer is installed already: left alone"
else
  if dpkg -i "$deb" >"$work/dpkg.log" 2>&1; then
    check "installed" sh -c "dpkg-query -W -f='\${Status}' analyzer | grep -qx 'install ok installed'"
    dpkg -L analyzer | sort >"$work/installed.txt"
    check "/usr/bin/analyzer87 runs" sh -c "/usr/bin/analyzer87 --version | grep -qx 'analyzer87 .*'"
    check "the installed converter runs" /usr/bin/analyzer-convert --version
    dpkg -P analyzer >>"$work/dpkg.log" 2>&1 || fail "dpkg -P analyzer: $(cat "$work/dpkg.log")"
    for path in "${expected[@]#.}"; do
      if [ -e "$path" ] || [ -L "$path" ]; then fail "$path is left after the removal"; fi
    done
    check "removed" sh -c "! dpkg-query -W -f='\${Status}' analyzer 2>/dev/null | grep -q installed"
  else
    fail "dpkg -i: $(cat "$work/dpkg.log")"
    dpkg -P analyzer >/dev/null 2>&1 || true
  fi
fi

[ "$failures" -eq 0 ] || exit 1
echo "package: all checks passed"
