#!/usr/bin/env bash
# The install tree: `cmake --install --strip` of this build into a private
# folder, checked against install_tree.txt; the installed program stripped
# and still carrying its catalogues; the desktop entry, software-centre entry
# and file type valid; the manual pages rendering without a warning; the
# completion offering the commands; the installed tools starting, with no
# RPATH under /usr and, installed under a prefix of their own, without
# LD_LIBRARY_PATH; the JSON Schema where the manual page names it.
#   install_tree_test.sh BUILD_DIR SOURCE_DIR LIBDIR LOCALISATION_TEST
set -euo pipefail
build=$1 source=$2 libdir=$3 localisation_test=$4
here=$source/tests/packaging
root=$(mktemp -d)
prefix=$(mktemp -d)
trap 'rm -rf "$root" "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$root cmake --install "$build" --prefix /usr --strip >"$root.log" 2>&1 ||
  { cat "$root.log"; rm -f "$root.log"; fail "cmake --install"; }
rm -f "$root.log"

# Contents, links included, against the list.
expected=$(grep -v '^#' "$here/install_tree.txt" | sed "s|LIBDIR|$libdir|" | LC_ALL=C sort)
actual=$(cd "$root" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort)
diff <(echo "$expected") <(echo "$actual") || fail "install tree differs from install_tree.txt (< expected, > installed)"
echo "install tree: $(wc -l <<<"$actual") files as listed"

# Stripped, and the catalogues read back from the installed file.
program=$root/usr/bin/Pravik
! readelf -S "$program" | grep -q '\.debug_info' || fail "the installed program is not stripped"
PRAVIK_PROGRAM_UNDER_TEST=$program "$localisation_test" --gtest_filter='BuiltProgram.CarriesTheCatalogueOfEveryLanguage' \
  >"$root/l10n.log" 2>&1 || { cat "$root/l10n.log"; fail "the installed program's catalogues"; }
echo "installed program: stripped, carries its catalogues"

# The desktop's files.
share=$root/usr/share
desktop-file-validate "$share/applications/org.pravik.Pravik.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --no-color "$share/metainfo/org.pravik.Pravik.metainfo.xml" || fail "appstreamcli validate"
xmllint --noout "$share/mime/packages/org.pravik.Pravik.xml" || fail "the MIME type is not well-formed XML"
# In the menus where technicians look for their tools, not only among the
# settings.
grep -qx 'Categories=Development;Electronics;Engineering;' "$share/applications/org.pravik.Pravik.desktop" ||
  fail "desktop entry categories: $(grep ^Categories= "$share/applications/org.pravik.Pravik.desktop")"
for lang in pl de fr es; do
  grep -q "^Comment\[$lang\]=" "$share/applications/org.pravik.Pravik.desktop" || fail "no comment in $lang"
  grep -q "xml:lang=\"$lang\"" "$share/mime/packages/org.pravik.Pravik.xml" || fail "no file type comment in $lang"
done

# Manual pages: render without a warning, and say what they must.
for page in Pravik pravikctl pravik-sim; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$share/man/man1/$page.1.gz" 2>&1 >/dev/null) || fail "man $page"
  [[ -z $warnings ]] || fail "man $page: $warnings"
done
text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$share/man/man1/pravikctl.1.gz" 2>/dev/null)
for word in identify read clock lock erase update export import write check convert kinds /dev/ttyUSB0 --port --address --speed \
  --kind --yes --out --slow --recover "EXIT STATUS" .config/Pravik/ports /usr/share/pravik/pravikctl-json.schema.json; do
  grep -qF -- "$word" <<<"$text" || fail "pravikctl(1) does not mention $word"
done

# Completion: bash offers the commands, the options and the COMn links of
# the ports folder; the zsh function parses.
ports=$root/ports
mkdir "$ports"
ln -s /dev/null "$ports/COM7"
offered() {
  PRAVIK_PORTS_DIR=$ports bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _pravikctl
    printf "%s\n" "${COMPREPLY[@]}"' _ "$share/bash-completion/completions/pravikctl" "$@" | sort | tr '\n' ' '
}
[[ $(offered pravikctl "") == "backups check clock convert diff erase export fleet help identify import kinds lock read scan update write " ]] ||
  fail "bash completion of a command: $(offered pravikctl "")"
[[ $(offered pravikctl --sp) == "--speed --speeds " ]] || fail "bash completion of an option: $(offered pravikctl --sp)"
[[ $(offered pravikctl fleet plant.csv "") == "check read update write " ]] ||
  fail "bash completion of a fleet action: $(offered pravikctl fleet plant.csv "")"
[[ $(offered pravikctl help re) == "read " ]] || fail "bash completion of help's command: $(offered pravikctl help re)"
[[ $(offered pravikctl --tr) == "--trace " ]] || fail "bash completion of --trace: $(offered pravikctl --tr)"
[[ $(offered pravikctl --port COM) == *"COM7 "* ]] || fail "bash completion of a port: $(offered pravikctl --port COM)"
[[ $(offered pravikctl --port /dev/nul) == "/dev/null " ]] ||
  fail "bash completion of a device path: $(offered pravikctl --port /dev/nul)"
[[ $(offered pravikctl --port COM7 --speed 19200 i) == "identify import " ]] ||
  fail "bash completion after options: $(offered pravikctl --port COM7 --speed 19200 i)"
zsh -n "$share/zsh/vendor-completions/_pravikctl" || fail "zsh completion does not parse"
echo "completion: commands, options and ports offered"

# Under /usr the system finds Fwlink itself: the programs carry no RPATH
# (Debian's rule). The installed tools start against the installed library.
for tool in Pravik pravikctl pravik-sim; do
  ! readelf -d "$root/usr/bin/$tool" | grep -qE 'R(UN)?PATH' || fail "$tool under /usr carries an RPATH"
done
LD_LIBRARY_PATH=$root/usr/$libdir "$root/usr/bin/pravikctl" --help >/dev/null || fail "pravikctl --help"
[[ $(LD_LIBRARY_PATH=$root/usr/$libdir ldd "$program" | grep fwlink) == *"$root/usr/$libdir/libfwlink.so.1 "* ]] ||
  fail "Pravik does not load the installed Fwlink"
echo "installed tools start"

# Installed under a prefix of their own, the programs find the Fwlink beside
# them without LD_LIBRARY_PATH, and the schema is under the prefix's share/.
cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 ||
  { cat "$prefix.log"; rm -f "$prefix.log"; fail "cmake --install --prefix"; }
rm -f "$prefix.log"
unset LD_LIBRARY_PATH
# The Fwlink a program loads, as a real path ("" when it loads none).
fwlink_of() { ldd "$1" | awk '/libfwlink/ { print $3 }' | xargs -r realpath; }
for tool in Pravik pravikctl pravik-sim; do
  found=$(fwlink_of "$prefix/bin/$tool")
  [[ -z $found || $found == "$prefix/$libdir/libfwlink.so.1.0.0" ]] || fail "$tool under $prefix loads ${found:-no Fwlink}"
done
[[ $(fwlink_of "$prefix/bin/Pravik") == "$prefix/$libdir/libfwlink.so.1.0.0" ]] ||
  fail "Pravik under $prefix does not load the Fwlink beside it: $(ldd "$prefix/bin/Pravik" | grep fwlink)"
"$prefix/bin/pravikctl" --help >/dev/null || fail "pravikctl --help under $prefix"
QT_QPA_PLATFORM=offscreen "$prefix/bin/pravik-sim" --help >/dev/null || fail "pravik-sim --help under $prefix"
cmp -s "$prefix/share/pravik/pravikctl-json.schema.json" "$source/docs/pravikctl-json.schema.json" ||
  fail "the JSON Schema is not in $prefix/share/pravik/"
echo "installed under a prefix of their own: start without LD_LIBRARY_PATH, schema in share/pravik/"
