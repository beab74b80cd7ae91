# Installs the Debian packages a step needs, only those missing, quietly.
# Sourced by scripts/run, scripts/test, scripts/bench and scripts/package.

build_packages=(cmake ninja-build g++ pkg-config libcairo2-dev libpango1.0-dev libx11-dev
  libxdamage-dev libxtst-dev libxrandr-dev libglib2.0-dev libxkbcommon-dev
  libxcursor1 fonts-dejavu-core)
# The icon's PNGs are rendered from its SVG at build time.
build_packages+=(librsvg2-bin)
# The window system's catalogues are compiled with msgfmt at build time.
build_packages+=(gettext)
# The Wayland display: libwayland and its scanner, the protocols' XML, the
# cursor theme's loader, and libdecor with its drawing plugin for compositors
# that leave the decorations to their clients.
build_packages+=(libwayland-dev libwayland-bin wayland-protocols libdecor-0-dev
  libdecor-0-plugin-1-cairo)
# scripts/package: CPack's dependency computation (dpkg-shlibdeps) and lintian.
package_packages=(dpkg-dev binutils lintian file)
# Checking what is installed: the desktop entry, the metainfo, the manual page.
install_test_packages=(desktop-file-utils appstream groff-base mandoc man-db)
x11_packages=(xvfb openbox xdotool x11-utils wmctrl imagemagick)
# Monitors placed side by side with real RandR outputs: Xorg with the dummy
# video driver (Xvfb has one output it cannot move).
x11_packages+=(xserver-xorg-core xserver-xorg-video-dummy)
# python3-xlib: the end-to-end tests' hostile clients send synthetic events
# and write properties with it. The fonts: tall scripts (Tibetan, Myanmar)
# for the edit box's tests (tests/fonts.conf).
test_packages=(libgtest-dev python3 python3-xlib xclip x11-xserver-utils
  fonts-tibetan-machine fonts-sil-padauk)
# A cursor theme with several sizes: the pointer grows with the scale.
test_packages+=(adwaita-icon-theme)
# Screen readers' side: a session bus, the accessibility bus and registry,
# and pyatspi to read the program as they do.
test_packages+=(dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0 python3-pyatspi)
# The screen reader itself: orca, run without a speech server (its debug log
# says what it speaks), so no sound device is needed.
test_packages+=(orca)
# An input method server that dies mid-composition: uim-xim with its VIQR
# engine, and the locale sources (locales): en_US for it to run in, de_DE for
# the menu in German. The engine's file comes with uim-data, but uim registers
# it only when uim-viqr is installed (libuim-data's maintainer script).
test_packages+=(uim uim-xim uim-data uim-viqr locales)
# Two cursor themes that differ, for the cursor theme's order and changes.
test_packages+=(dmz-cursor-theme)
# The settings portal with its GTK backend, reading GNOME's settings
# (gsettings-desktop-schemas) that the test changes with gsettings, and
# dbus-monitor (dbus-bin) to see what the program asks the bus.
test_packages+=(xdg-desktop-portal xdg-desktop-portal-gtk gsettings-desktop-schemas libglib2.0-bin
  dbus-bin)
# Wayland end-to-end: headless compositors (sway, weston with its demo
# clients), screenshots (grim), the clipboard's other side (wl-clipboard),
# typing (wtype), and what the input helper is built from.
test_packages+=(sway weston grim wl-clipboard wtype libwayland-dev libwayland-bin xkb-data)
# The desktops most people run, headless beside sway and weston: GNOME Shell
# (driven through its Eval and Screenshot interfaces, screenshots read with
# ImageMagick) and KWin with its Breeze decorations (driven through its
# scripting, screenshots and fake input, whose protocol wl_input is built
# from).
test_packages+=(gnome-shell kwin-wayland kwin-style-breeze imagemagick)
# Each desktop's own settings portal backend: GNOME's (beside the GTK one),
# and KDE's, which is a Qt program on Wayland (qtwayland5) reading the colour
# scheme through Plasma's platform theme (plasma-integration).
test_packages+=(xdg-desktop-portal-gnome xdg-desktop-portal-kde qtwayland5 plasma-integration)
# The input method on Wayland: IBus as GNOME Shell starts it, with m17n's
# Vietnamese VIQR engine (ibus-m17n, its tables in m17n-db).
test_packages+=(ibus ibus-m17n m17n-db)
# The benchmark's X server, paste source and instruction counter.
bench_packages=(python3 xvfb xclip valgrind)
# A session bus with the accessibility launcher on it, switch off: the
# program on a desktop where no screen reader runs (dbus-send waits for it).
bench_packages+=(dbus-daemon dbus-bin at-spi2-core)
# The Wayland display's side of it: a headless sway, grim to see the paint.
bench_packages+=(sway grim)
# scripts/fuzz: clang, and libFuzzer with the sanitizers' run-time libraries.
fuzz_packages=(clang libclang-rt-14-dev)

ensure_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
}

# plasma-integration brings Breeze's cursors, which make themselves the
# machine's default X cursor theme; the X11 tests' window manager draws the
# root window's cursor from it, and they were written with Adwaita's there.
# Keeps Adwaita the default where it is installed (as it was before).
keep_default_cursor_theme() {
  local adwaita=/usr/share/icons/Adwaita/cursor.theme
  [ -f "$adwaita" ] || return 0
  [ "$(readlink -f /etc/alternatives/x-cursor-theme 2>/dev/null)" = "$adwaita" ] && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" update-alternatives --set x-cursor-theme "$adwaita" >/dev/null
}

# What the tests need that an installed package does not prove by being
# there: each check names the package that should have provided it, and
# fails the install step instead of letting a test skip or time out.
ensure_test_capabilities() {
  # uim lists the input methods it will start in installed-im-list.
  if ! grep -q "installed-im-list '([^)]*\bviqr\b" /var/lib/uim/installed-modules.scm 2>/dev/null; then
    echo "error: uim has no VIQR input method registered (/var/lib/uim/installed-modules.scm);" \
      "the package uim-viqr registers it" >&2
    return 1
  fi
}

# Configures (once) and builds a build directory: build_tree DIR [cmake options...]
build_tree() {
  local dir=$1
  shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -G Ninja -S . -B "$dir" "$@" >/dev/null
  else
    cmake -S . -B "$dir" "$@" >/dev/null
  fi
  ninja -C "$dir" --quiet 2>/dev/null || ninja -C "$dir"
}
