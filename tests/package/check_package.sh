#!/usr/bin/env bash
# One check of the built Debian package, the way a distribution would look at it.
#   check_package.sh CHECK PACKAGE_DIR
# PACKAGE_DIR holds tandry-text_*.deb (scripts/package.sh --out). CHECK is one of:
#   lintian           no error and no warning
#   desktop_entry     desktop-file-validate; the entry's Exec and Icon resolve inside the package
#   metainfo          appstreamcli validate --no-net, and validate-tree on the installed files
#   manpage           man -l renders tandry-text(1) without a warning, every section present
#   completions_bash, completions_zsh, completions_fish
#                     the installed script loads in its shell; `tandry-text ` completes the
#                     commands and `tandry-text transform case.` and `tandry-text apply case.`
#                     exactly the case ids of `tandry-text list`, a user's preset included
#   version           package, program, manual page and AppStream release carry CMakeLists.txt's version
set -euo pipefail
check="$1"
package_dir="$2"
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
app_id=app.tandrytext.TandryText

shopt -s nullglob
debs=("$package_dir"/tandry-text_*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "expected one tandry-text_*.deb in $package_dir, found ${#debs[@]}" >&2; exit 1; }
deb="${debs[0]}"

work="$(mktemp -d)"
trap 'rm -rf -- "$work"' EXIT
root="$work/root"
dpkg-deb -x "$deb" "$root"
# The packaged program runs from the unpacked tree, with a profile of its own.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
export PATH="$root/usr/bin:$PATH"
# A sanitized build (the test suite packages its own build tree) reports no leaks here.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# A preset of the user's own, so the completions show that they read `list`.
add_user_preset() {
  mkdir -p "$XDG_CONFIG_HOME/tandry-text"
  cat >"$XDG_CONFIG_HOME/tandry-text/preferences.json" <<'EOF'
{"custom_presets": "[{\"id\":\"case.shout_polite\",\"name\":\"Polite Shout\",\"instruction\":\"Say it louder, kindly.\",\"tier\":\"standard\"}]"}
EOF
}

expect_completions() {
  local shell="$1" line="$2" expected="$3" actual
  actual="$(complete_with "$shell" "$line" | sort -u)"
  if [ "$actual" != "$expected" ]; then
    printf 'completing %q in %s\n--- expected\n%s\n--- got\n%s\n' "$line" "$shell" "$expected" "$actual" >&2
    exit 1
  fi
  echo "$shell: '$line' -> $(echo "$actual" | wc -l) matches"
}

complete_with() {
  case "$1" in
    bash) "$here/complete_bash.sh" "$root/usr/share/bash-completion/completions/tandry-text" "$2" ;;
    zsh) zsh -f "$here/complete_zsh.zsh" "$root/usr/share/zsh/vendor-completions" "$2" ;;
    fish) fish --no-config -c "source $(printf %q "$root/usr/share/fish/vendor_completions.d/tandry-text.fish"); complete -C $(printf %q "$2")" | cut -f1 ;;
  esac
}

case "$check" in
  lintian)
    # Errors and warnings fail the check; the informational tags are printed too.
    lintian --fail-on error,warning --display-info "$deb"
    ;;

  desktop_entry)
    entry="$root/usr/share/applications/$app_id.desktop"
    desktop-file-validate "$entry"
    exec_line="$(sed -n 's/^Exec=//p' "$entry")"
    [ -x "$root/usr/bin/${exec_line%% *}" ] || fail "Exec=$exec_line does not name /usr/bin/tandry-text"
    icon="$(sed -n 's/^Icon=//p' "$entry")"
    [ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon"
    for size in 16 32 48 64 128 256; do
      png="$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png"
      [ -f "$png" ] || fail "no ${size}x${size} icon"
      file "$png" | grep -q "PNG image data, $size x $size" || fail "$png is not a ${size}x${size} PNG"
    done
    grep -qx 'Categories=Utility;TextTools;' "$entry" || fail "Categories must be Utility;TextTools;"
    grep -qx 'StartupWMClass=tandry-text' "$entry" || fail "StartupWMClass must be the window class tandry-text"
    ;;

  metainfo)
    appstreamcli validate --no-net --explain "$root/usr/share/metainfo/$app_id.metainfo.xml"
    # The installed tree as a software centre reads it: metainfo, desktop entry and icon together.
    appstreamcli validate-tree --no-net "$root"
    ;;

  manpage)
    page="$root/usr/share/man/man1/tandry-text.1.gz"
    [ -f "$page" ] || fail "no manual page at /usr/share/man/man1/tandry-text.1.gz"
    warnings="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)"
    [ -z "$warnings" ] || fail "man reports: $warnings"
    text="$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null)"
    for section in NAME SYNOPSIS DESCRIPTION COMMANDS OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES; do
      grep -qx "$section" <<<"$text" || fail "the page has no $section section"
    done
    ;;

  completions_bash | completions_zsh | completions_fish)
    shell="${check#completions_}"
    command -v "$shell" >/dev/null || fail "$shell is not installed"
    add_user_preset
    ids="$(tandry-text list | cut -f1)"
    grep -qx 'case.shout_polite' <<<"$ids" || fail "the user's preset is not listed; the fixture no longer matches the preference format"
    case_ids="$(grep '^case\.' <<<"$ids" | sort -u)"
    [ "$(wc -l <<<"$case_ids")" -ge 10 ] || fail "expected the ten built-in case ids, list gave: $case_ids"
    expect_completions "$shell" 'tandry-text transform case.' "$case_ids"
    expect_completions "$shell" 'tandry-text ' "$(printf 'apply\ncommand\nlist\npalette\ntransform\n' | if [ "$shell" = bash ]; then
      printf -- '--autostart\n--help\n--version\napply\ncommand\nlist\npalette\ntransform\n'; else cat; fi | sort -u)"
    expect_completions "$shell" 'tandry-text command ' "$(printf 'add\nlist\nremove\n')"
    tandry-text command add "Shout" -- tr a-z A-Z >/dev/null || fail "command add failed"
    expect_completions "$shell" 'tandry-text command remove ' 'command.shout'
    expect_completions "$shell" 'tandry-text transform command.' 'command.shout'
    expect_completions "$shell" 'tandry-text transform case.snake --' '--arg'
    expect_completions "$shell" 'tandry-text apply case.' "$case_ids"
    expect_completions "$shell" 'tandry-text apply case.snake ' ''
    ;;

  version)
    version="$(sed -n 's/^project(tandry_text VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")"
    [ -n "$version" ] || fail "no version in CMakeLists.txt"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version), project $version"
    [ "$(tandry-text --version)" = "tandry-text $version" ] || fail "tandry-text --version says $(tandry-text --version)"
    zcat "$root/usr/share/man/man1/tandry-text.1.gz" | grep -q "\"tandry-text $version\"" || fail "manual page footer lacks $version"
    newest="$(grep -o '<release version="[^"]*"' "$root/usr/share/metainfo/$app_id.metainfo.xml" | head -1 | cut -d'"' -f2)"
    [ "$newest" = "$version" ] || fail "newest AppStream release is $newest, project $version"
    echo "version $version everywhere"
    ;;

  *)
    echo "unknown check: $check" >&2
    exit 2
    ;;
esac
