# Shared by the project's scripts: package installation and the standard build.
# Source it; it expects to be run from anywhere inside the checkout.

project_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Every Debian package the scripts install, in one place. What every build needs, for both Qt
# majors:
base_packages=(cmake ninja-build g++ pkg-config libxcb1-dev
               qt6-base-dev qt6-base-dev-tools
               qtbase5-dev qtbase5-dev-tools)
# What the test suite adds: the check of the terminal benchmark's workloads runs them in tmux;
# the desktop tests run the host on an X server of their own under a window manager, with a
# session bus, and type and click into it through XTest.
test_packages=(python3 tmux xvfb xauth openbox dbus-daemon xdotool python3-xlib)
# The shells whose completion of the host's options the suite tries.
test_packages+=(bash-completion zsh fish)
# The fonts the view's drawing tests paint in, each chosen by its family (a family missing is
# skipped): the monospace ones, and the fallbacks for CJK and for colour emoji. With them
# installed fontconfig's "monospace" is no longer DejaVu, as on many desktops.
font_packages=(fonts-dejavu-core fonts-noto-mono fonts-hack fonts-liberation fonts-noto-cjk
               fonts-noto-color-emoji)
test_packages+=("${font_packages[@]}")
# What the fuzzers add: clang and its runtimes (-fsanitize=fuzzer,address,undefined).
fuzz_packages=(clang libclang-rt-dev)
# What the benchmarks add: their report is a Python script.
bench_packages=(python3)
# What regenerating the terminal's character width table (scripts/charwidth-table) reads.
charwidth_packages=(unicode-data python3)
# What regenerating the terminal's table of colour names (scripts/colournames-table) reads.
colournames_packages=(x11-common python3)
# Only to regenerate the terminal's differential corpus (scripts/terminal-corpus), not to run
# its tests: the independent emulator, vttest and the programs whose output it records.
corpus_packages=(python3 python3-pyte vttest vim less man-db htop procps mc nano dialog git
                 util-linux)
# The terminal benchmark (scripts/bench-terminal): an X server, the terminals compared, the X
# bindings its scripts drive XTest and XDamage with, and perf for the host's time split.
terminal_bench_packages=(xvfb xauth rxvt-unicode stterm alacritty qterminal xterm fonts-dejavu-core
                         time python3-xlib linux-perf)

# The checks of the desktop entry and the AppStream metadata, which the test suite runs too.
desktop_check_packages=(desktop-file-utils appstream)
# What scripts/package adds: the package build and lintian.
package_packages=(dpkg-dev debhelper fakeroot lintian git "${desktop_check_packages[@]}")

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        echo "error: need root or sudo to run: $*" >&2
        return 1
    fi
}

# ensure_packages PKG...: installs those Debian packages that are not installed yet.
ensure_packages() {
    local missing=() package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# configure_and_build DIR [CMAKE_ARGS...]
configure_and_build() {
    local dir=$1
    shift
    cmake -S "$project_root" -B "$project_root/$dir" -G Ninja "$@"
    cmake --build "$project_root/$dir" --parallel "$(nproc)"
}
