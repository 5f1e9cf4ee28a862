#!/usr/bin/env bash
# Packs the cross-built tandry-text.exe into a per-user NSIS installer:
#   dist/tandry-text-<version>-setup.exe
# It installs, without administrator rights, into
# %LOCALAPPDATA%\Programs\Tandry Text: the program (tandry-text.exe, and
# tandry-text.com, which cmd and PowerShell run for the command line), the Qt libraries and
# plugins it loads, the mingw runtime, and the Inter fonts (registered for the
# current user); it adds a Start-menu entry and an uninstaller.
# Runs scripts/windows/build.sh first (which builds only what changed).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$root/build-windows"
stage="$build/installer-stage"
version="$(sed -nE 's/^project\(tandry_text VERSION ([0-9.]+).*/\1/p' "$root/CMakeLists.txt")"
output="$root/dist/tandry-text-$version-setup.exe"

"$root/scripts/windows/build.sh" >&2
prefix="$("$root/scripts/windows/toolchain.sh" --prefix)"
exe="$build/src/tandry-text.exe"

objdump=x86_64-w64-mingw32-objdump
runtime_dirs=(
    "$prefix/bin"
    "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")"
    "$(dirname "$(x86_64-w64-mingw32-gcc-posix -print-file-name=libgcc_s_seh-1.dll)")"
    /usr/x86_64-w64-mingw32/lib
)

# The Qt plugins the program loads at run time: the Windows platform, the
# native widget style, the SQLite driver, the TLS backends and the .ico reader
# for the tray icon.
plugins=(
    platforms/qwindows.dll
    styles/qwindowsvistastyle.dll
    sqldrivers/qsqlite.dll
    tls/qschannelbackend.dll
    tls/qcertonlybackend.dll
    imageformats/qico.dll
)
# The faces the interface uses (regular, medium, semibold, bold).
fonts=(Inter-Regular.otf Inter-Medium.otf Inter-SemiBold.otf Inter-Bold.otf)
font_dir=/usr/share/fonts/opentype/inter

rm -rf "$stage"
mkdir -p "$stage/fonts" "$root/dist"
cp "$exe" "$build/src/tandry-text.com" "$stage/"
for plugin in "${plugins[@]}"; do
    mkdir -p "$stage/$(dirname "$plugin")"
    cp "$prefix/plugins/$plugin" "$stage/$plugin"
done
for font in "${fonts[@]}"; do
    cp "$font_dir/$font" "$stage/fonts/"
done

# Copies, next to the program, every DLL that the program and the plugins
# import (and what those import in turn) which is found in the toolchain or
# the mingw runtime; the rest are Windows' own.
declare -A seen=()
queue=("$stage/tandry-text.exe")
for plugin in "${plugins[@]}"; do
    queue+=("$stage/$plugin")
done
while ((${#queue[@]})); do
    binary="${queue[0]}"
    queue=("${queue[@]:1}")
    while IFS= read -r dll; do
        key="${dll,,}"
        [[ -n "${seen[$key]:-}" ]] && continue
        seen[$key]=1
        for dir in "${runtime_dirs[@]}"; do
            if [[ -f "$dir/$dll" ]]; then
                cp "$dir/$dll" "$stage/"
                queue+=("$stage/$dll")
                break
            fi
        done
    done < <("$objdump" -p "$binary" | sed -nE 's/^[[:space:]]*DLL Name: (.*)$/\1/p')
done
x86_64-w64-mingw32-strip --strip-unneeded "$stage"/*.dll "$stage"/*/*.dll "$stage/tandry-text.exe" \
    "$stage/tandry-text.com"

font_install=""
font_uninstall=""
for font in "${fonts[@]}"; do
    face="${font%.otf}"
    face="${face/-/ }"
    font_install+="  !insertmacro InstallFont \"$font\" \"$face (OpenType)\""$'\n'
    font_uninstall+="  !insertmacro UninstallFont \"$font\" \"$face (OpenType)\""$'\n'
done

script="$build/tandry-text.nsi"
cat >"$script" <<EOF
Unicode true
; A 64-bit installer for a 64-bit program (it runs where the program can).
Target amd64-unicode
!include MUI2.nsh

!define APP_NAME "Tandry Text"
!define APP_EXE "tandry-text.exe"
!define UNINSTALL_KEY "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TandryText"
!define FONTS_KEY "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"
!define USER_FONTS "\$LOCALAPPDATA\\Microsoft\\Windows\\Fonts"

Name "\${APP_NAME}"
OutFile "$output"
RequestExecutionLevel user
InstallDir "\$LOCALAPPDATA\\Programs\\Tandry Text"
SetCompressor /SOLID lzma
BrandingText "\${APP_NAME} $version"

!define MUI_ICON "$root/assets/tray_icon.ico"
!define MUI_UNICON "$root/assets/tray_icon.ico"
!define MUI_FINISHPAGE_RUN "\$INSTDIR\\\${APP_EXE}"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Fonts for the current user only (Windows 10 1809 and later read these);
; AddFontResource makes them usable before the next sign-in.
!macro InstallFont FILE NAME
  CopyFiles /SILENT "\$INSTDIR\\fonts\\\${FILE}" "\${USER_FONTS}\\\${FILE}"
  WriteRegStr HKCU "\${FONTS_KEY}" "\${NAME}" "\${USER_FONTS}\\\${FILE}"
  System::Call 'gdi32::AddFontResourceW(w "\${USER_FONTS}\\\${FILE}") i'
!macroend
!macro UninstallFont FILE NAME
  System::Call 'gdi32::RemoveFontResourceW(w "\${USER_FONTS}\\\${FILE}") i'
  DeleteRegValue HKCU "\${FONTS_KEY}" "\${NAME}"
  Delete "\${USER_FONTS}\\\${FILE}"
!macroend

Section "Install"
  SetShellVarContext current
  SetOutPath "\$INSTDIR"
  File /r "$stage/*"
  WriteUninstaller "\$INSTDIR\\uninstall.exe"
  CreateShortCut "\$SMPROGRAMS\\\${APP_NAME}.lnk" "\$INSTDIR\\\${APP_EXE}"
  CreateDirectory "\${USER_FONTS}"
$font_install
  WriteRegStr HKCU "\${UNINSTALL_KEY}" "DisplayName" "\${APP_NAME}"
  WriteRegStr HKCU "\${UNINSTALL_KEY}" "DisplayVersion" "$version"
  WriteRegStr HKCU "\${UNINSTALL_KEY}" "DisplayIcon" "\$INSTDIR\\\${APP_EXE}"
  WriteRegStr HKCU "\${UNINSTALL_KEY}" "InstallLocation" "\$INSTDIR"
  WriteRegStr HKCU "\${UNINSTALL_KEY}" "UninstallString" '"\$INSTDIR\\uninstall.exe"'
  WriteRegStr HKCU "\${UNINSTALL_KEY}" "QuietUninstallString" '"\$INSTDIR\\uninstall.exe" /S'
  WriteRegDWORD HKCU "\${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "\${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "\$SMPROGRAMS\\\${APP_NAME}.lnk"
  ; The program's launch-at-login entry, if it was turned on.
  DeleteRegValue HKCU "Software\\Microsoft\\Windows\\CurrentVersion\\Run" "\${APP_NAME}"
$font_uninstall
  DeleteRegKey HKCU "\${UNINSTALL_KEY}"
  RMDir /r "\$INSTDIR"
SectionEnd
EOF

makensis -V2 "$script"
echo "$output"
