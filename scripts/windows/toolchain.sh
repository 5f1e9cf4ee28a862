#!/usr/bin/env bash
# Builds, once per machine, the Windows x86_64 libraries that tandry-text.exe
# links against, with Debian's mingw-w64 cross compilers:
#   - Qt 6.4.2 (qtbase: Core, Gui, Widgets, Network with Schannel, Sql with
#     the SQLite driver, Concurrent, Test), from Debian's qt6-base source,
#   - QtKeychain (Windows credential store), from Debian's qtkeychain source,
#   - QCoro (core and network), from Debian's qcoro source,
#   - the nlohmann-json headers, copied from the Linux package.
# Everything lands in ~/.cache/tandry-text/windows-toolchain/<hash>/, where
# <hash> is taken from this script and the CMake toolchain file; a stamp
# written last marks a finished toolchain, and a later run then returns at
# once. Prints the prefix as its last line.
#
#   scripts/windows/toolchain.sh            build (or find) the toolchain
#   scripts/windows/toolchain.sh --prefix   print the prefix only
#
# TANDRY_WINDOWS_JOBS sets the parallel jobs (default 2).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
toolchain_file="$root/cmake/windows-mingw-toolchain.cmake"
hash="$(cat "${BASH_SOURCE[0]}" "$toolchain_file" | sha256sum | cut -c1-12)"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/tandry-text/windows-toolchain"
prefix="$cache/$hash"
stamp="$prefix/.toolchain-complete"

if [[ "${1:-}" == "--prefix" ]]; then
    echo "$prefix"
    exit 0
fi
if [[ -f "$stamp" ]]; then
    echo "windows toolchain: ready"
    echo "$prefix"
    exit 0
fi

jobs="${TANDRY_WINDOWS_JOBS:-2}"
sources="$cache/src"
work="$cache/work"
started=$SECONDS

progress() {
    local elapsed=$((SECONDS - started))
    printf '[%s %3dm%02ds] %s\n' "$(date -u +%H:%M:%S)" $((elapsed / 60)) $((elapsed % 60)) "$*"
}

# ---------------------------------------------------------------- packages
packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    cmake ninja-build perl tcl dpkg-dev xz-utils make gcc
    qt6-base-dev qt6-base-dev-tools nlohmann-json3-dev nsis
)
missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f '${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
if ((${#missing[@]})); then
    progress "installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

host_qt_version="$(dpkg-query -W -f '${Version}' qt6-base-dev)"
if [[ "$host_qt_version" != 6.4.2* ]]; then
    echo "windows toolchain: the host Qt is $host_qt_version; its tools must match Qt 6.4.2" >&2
    exit 1
fi

# ----------------------------------------------------------------- sources
has_deb_src() {
    grep -Eqs '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list ||
        grep -Eqs '^Types:.*deb-src' /etc/apt/sources.list.d/*.sources
}
if ! has_deb_src; then
    progress "adding bookworm's source packages to apt"
    cat >/etc/apt/sources.list.d/tandry-bookworm-src.sources <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    apt-get update -qq
fi

# A later release's source index, kept apart from the system's apt lists, for
# packages whose bookworm upstream tarball the archive no longer serves.
fallback_lists="$sources/apt-trixie"
fallback_apt=(
    -o "Dir::Etc::SourceList=$fallback_lists/sources.list"
    -o "Dir::Etc::SourceParts=/dev/null"
    -o "Dir::State::Lists=$fallback_lists/lists"
    -o "APT::Sandbox::User=root"
)
fallback_ready=0
prepare_fallback() {
    ((fallback_ready)) && return
    mkdir -p "$fallback_lists/lists/partial"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian trixie main" \
        >"$fallback_lists/sources.list"
    apt-get "${fallback_apt[@]}" update -qq
    fallback_ready=1
}

# Downloads a source package and unpacks it into $sources/<package>; prints
# nothing, sets source_dir. Debian's patches are applied when the whole
# source package could be fetched, else the upstream tarball is used as is.
fetch_source() {
    local package="$1"
    local download="$sources/download/$package"
    source_dir="$sources/$package"
    if [[ -f "$source_dir/.unpacked" ]]; then
        return
    fi
    rm -rf "$download" "$source_dir"
    mkdir -p "$download"
    progress "fetching the $package source package"
    if ! (cd "$download" && apt-get source --download-only "$package" >download.log 2>&1); then
        progress "$package: bookworm's files are not all available; taking trixie's"
        rm -f "$download"/*.orig.tar.* "$download"/*.debian.tar.* "$download"/*.dsc
        prepare_fallback
        (cd "$download" && apt-get "${fallback_apt[@]}" source --download-only "$package" >>download.log 2>&1) || true
    fi
    local dsc tarball
    dsc="$(find "$download" -maxdepth 1 -name '*.dsc' | head -n 1)"
    tarball="$(find "$download" -maxdepth 1 -name '*.orig.tar.*' ! -name '*.orig-*' | head -n 1)"
    if [[ -z "$tarball" ]]; then
        cat "$download/download.log" >&2
        echo "windows toolchain: no upstream tarball for $package" >&2
        exit 1
    fi
    if [[ -n "$dsc" ]] && compgen -G "$download/*.debian.tar.*" >/dev/null; then
        (cd "$download" && dpkg-source --no-check -x "$(basename "$dsc")" unpacked >/dev/null)
        mv "$download/unpacked" "$source_dir"
    else
        mkdir -p "$source_dir"
        tar -xf "$tarball" -C "$source_dir" --strip-components=1
    fi
    echo "$(basename "$tarball")" >"$source_dir/.unpacked"
}

# ----------------------------------------------------------------- builders
cmake_cross=(
    -G Ninja
    -DCMAKE_TOOLCHAIN_FILE="$toolchain_file"
    -DTANDRY_WINDOWS_PREFIX="$prefix"
    -DCMAKE_INSTALL_PREFIX="$prefix"
    -DCMAKE_PREFIX_PATH="$prefix"
    -DCMAKE_BUILD_TYPE=Release
)

# build_component NAME SOURCE_DIR [cmake args...]: configures, builds and
# installs one component; its build folder stays for a rerun after a failure.
build_component() {
    local name="$1" source="$2"
    shift 2
    local build="$work/$name"
    mkdir -p "$build"
    progress "$name: configuring"
    cmake -S "$source" -B "$build" "${cmake_cross[@]}" "$@" >"$build/configure.log" 2>&1 || {
        tail -n 60 "$build/configure.log" >&2
        echo "windows toolchain: configuring $name failed; log: $build/configure.log" >&2
        exit 1
    }
    progress "$name: building with $jobs jobs"
    ninja -C "$build" -j "$jobs" >"$build/build.log" 2>&1 || {
        grep -B2 -A12 -m 5 -E 'error|FAILED' "$build/build.log" >&2 || tail -n 60 "$build/build.log" >&2
        echo "windows toolchain: building $name failed; log: $build/build.log" >&2
        exit 1
    }
    progress "$name: installing"
    ninja -C "$build" install >"$build/install.log" 2>&1 || {
        tail -n 40 "$build/install.log" >&2
        exit 1
    }
}

# Unfinished trees left by earlier versions of this script are of no use.
for other in "$cache"/*/; do
    other="${other%/}"
    name="$(basename "$other")"
    if [[ "$name" =~ ^[0-9a-f]{12}$ && "$name" != "$hash" && ! -f "$other/.toolchain-complete" ]]; then
        rm -rf "$other"
    fi
done
mkdir -p "$prefix" "$work"
progress "windows toolchain: building into $prefix"

# SQLite: Debian's qtbase source leaves out the bundled copy that Qt's SQLite
# driver compiles in, so the amalgamation is generated from Debian's sqlite3
# source and put where the driver expects it.
fetch_source sqlite3
sqlite_source="$source_dir"
fetch_source qt6-base
qt_source="$source_dir"
# With OpenGL off, Qt 6.4 still enables its dynamic-OpenGL feature on Windows,
# and the Windows platform plugin then reaches OpenGL classes that do not
# exist; that one use is made to depend on OpenGL as well.
qt_window_source="$qt_source/src/plugins/platforms/windows/qwindowswindow.cpp"
if ! grep -q 'QT_CONFIG(dynamicgl) && QT_CONFIG(opengl)' "$qt_window_source"; then
    sed -i 's/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)/' "$qt_window_source"
fi

# Qt 6.4 builds the DirectWrite font database only with Direct2D (which is
# off), yet the Windows platform plugin offers it whenever DirectWrite 3 is
# there; it keeps to the GDI font database then, its default anyway.
qt_integration_source="$qt_source/src/plugins/platforms/windows/qwindowsintegration.cpp"
if ! grep -q 'QT_CONFIG(directwrite3) && QT_CONFIG(direct2d)' "$qt_integration_source"; then
    sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' "$qt_integration_source"
fi

if [[ ! -f "$qt_source/src/3rdparty/sqlite/sqlite3.c" ]]; then
    progress "sqlite: generating the amalgamation"
    sqlite_build="$work/sqlite-amalgamation"
    rm -rf "$sqlite_build"
    mkdir -p "$sqlite_build"
    (cd "$sqlite_build" && "$sqlite_source/configure" --disable-tcl --disable-readline >configure.log 2>&1 &&
        make -j "$jobs" sqlite3.c >make.log 2>&1) || {
        tail -n 40 "$sqlite_build"/*.log >&2
        exit 1
    }
    mkdir -p "$qt_source/src/3rdparty/sqlite"
    cp "$sqlite_build/sqlite3.c" "$sqlite_build/sqlite3.h" "$qt_source/src/3rdparty/sqlite/"
fi

# Tablet input is off: its Windows part needs the Wintab header, which
# Debian's source leaves out.
build_component qtbase "$qt_source" \
    -DBUILD_SHARED_LIBS=ON \
    -DQT_QMAKE_TARGET_MKSPEC=win32-g++ \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF -DQT_BUILD_MANUAL_TESTS=OFF \
    -DFEATURE_pkg_config=OFF \
    -DFEATURE_dbus=OFF -DFEATURE_icu=OFF -DFEATURE_glib=OFF -DFEATURE_zstd=OFF -DFEATURE_brotli=OFF \
    -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF -DFEATURE_direct2d=OFF -DFEATURE_freetype=OFF \
    -DFEATURE_jpeg=OFF -DFEATURE_printsupport=OFF -DFEATURE_xml=OFF \
    -DFEATURE_tabletevent=OFF \
    -DFEATURE_openssl=OFF -DFEATURE_schannel=ON -DFEATURE_libproxy=OFF \
    -DFEATURE_sql=ON -DFEATURE_sql_sqlite=ON -DFEATURE_system_sqlite=OFF \
    -DFEATURE_sql_odbc=OFF -DFEATURE_sql_psql=OFF -DFEATURE_sql_mysql=OFF \
    -DFEATURE_sql_ibase=OFF -DFEATURE_sql_oci=OFF -DFEATURE_sql_db2=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_png=OFF -DFEATURE_system_doubleconversion=OFF \
    -DFEATURE_testlib=ON -DFEATURE_concurrent=ON -DFEATURE_network=ON -DFEATURE_widgets=ON

fetch_source qtkeychain
# QtKeychain hands MSVC's /utf-8 to any Windows compiler; GCC reads UTF-8 anyway.
sed -i 's|add_definitions( /utf-8 -DUNICODE )|add_definitions( -DUNICODE )|' "$source_dir/qtkeychain/CMakeLists.txt"
build_component qtkeychain "$source_dir" \
    -DBUILD_WITH_QT6=ON -DBUILD_SHARED_LIBS=ON -DUSE_CREDENTIAL_STORE=ON \
    -DBUILD_TRANSLATIONS=OFF -DBUILD_TEST_APPLICATION=OFF -DBUILD_TESTING=OFF

# QCoro as static libraries: its DLLs do not export the awaiter classes
# (QCoro::detail::...) that inline code in its headers calls.
fetch_source qcoro
build_component qcoro "$source_dir" \
    -DUSE_QT_VERSION=6 -DBUILD_SHARED_LIBS=OFF \
    -DQCORO_BUILD_EXAMPLES=OFF -DQCORO_BUILD_TESTING=OFF -DBUILD_TESTING=OFF \
    -DQCORO_WITH_QTNETWORK=ON -DQCORO_WITH_QTDBUS=OFF -DQCORO_WITH_QTWEBSOCKETS=OFF \
    -DQCORO_WITH_QTQUICK=OFF -DQCORO_WITH_QML=OFF -DQCORO_WITH_QTTEST=OFF

progress "nlohmann-json: copying the headers"
mkdir -p "$prefix/include" "$prefix/share/cmake"
rm -rf "$prefix/include/nlohmann" "$prefix/share/cmake/nlohmann_json"
cp -r /usr/include/nlohmann "$prefix/include/"
cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"

date -u +%FT%TZ >"$stamp"
progress "windows toolchain: done, $(du -sh "$prefix" | cut -f1) in $prefix"
echo "$prefix"
