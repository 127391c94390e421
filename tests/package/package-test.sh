#!/usr/bin/env bash
# The Debian package as a new machine would get it, without installing it: CPack makes it from
# this build, dpkg-deb unpacks it into a temporary root, and there
#   - the files are in the standard layout and the dependencies are declared,
#   - the desktop entry and the AppStream file validate and name what the package holds,
#   - Debian's own checker, lintian, finds no error (warnings may stay),
#   - purging runs the postrm that removes the system's connection folder,
#   - the admin command makes a demo database in the user's configuration folder, and the
#     editor, without any display, prints its version and where it finds that connection file
#     (and which it passes over) and its templates.
#   package-test.sh CPACK BUILD_DIR
set -euo pipefail

cpack="$1"
build="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() { echo "package test: $*" >&2; exit 1; }

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb="$(ls "$work"/pkg/*.deb)"
echo "package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"

depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for p in libqt6widgets6 libqt6sql6 libqt6printsupport6 libquazip1-qt6-1 libqt6sql6-sqlite libqt6sql6-psql fonts-dejavu-core qt6-translations-l10n; do
  grep -Eq "(^|, )$p( |,|$)" <<<"$depends" || fail "Depends lacks $p"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
id=ru.litezur.Timetable
for f in usr/bin/timetable usr/bin/timetable-admin \
         usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/$id.svg usr/share/icons/hicolor/48x48/apps/$id.png \
         usr/share/icons/hicolor/256x256/apps/$id.png usr/share/man/man1/timetable-admin.1.gz \
         usr/share/man/man1/timetable.1.gz usr/share/doc/timetable-lite-zur/copyright \
         usr/share/doc/timetable-lite-zur/changelog.gz; do
  [[ -f "$root/$f" ]] || fail "missing /$f"
done
[[ $(ls "$root/usr/share/timetable/templates/"*.xltx | wc -l) -eq 5 ]] || fail "the five templates (four exports, the rollover report) are not in /usr/share/timetable/templates"
[[ -x "$root/usr/bin/timetable" && -x "$root/usr/bin/timetable-admin" ]] || fail "the programs are not executable"
# Stripped: the package carries no debugging sections.
if readelf -S "$root/usr/bin/timetable" | grep -q '\.debug_info'; then fail "timetable is not stripped"; fi

desktop="$root/usr/share/applications/$id.desktop"
desktop-file-validate "$desktop" || fail "the desktop entry does not validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" >"$work/appstream.log" 2>&1 \
  || { cat "$work/appstream.log" >&2; fail "the AppStream file does not validate"; }
exec_line="$(sed -n 's/^Exec=//p' "$desktop")"
[[ -x "$root/usr/bin/${exec_line%% *}" ]] || fail "Exec=$exec_line is not a program of the package"
icon="$(sed -n 's/^Icon=//p' "$desktop")"
[[ -f "$root/usr/share/icons/hicolor/48x48/apps/$icon.png" ]] || fail "Icon=$icon is not an icon of the package"
for page in timetable timetable-admin; do
  gzip -t "$root/usr/share/man/man1/$page.1.gz" || fail "the manual page $page.1.gz is not gzip"
  man -l "$root/usr/share/man/man1/$page.1.gz" >/dev/null 2>&1 || fail "the manual page $page does not format"
done

# Debian's checker: errors fail the test, warnings and notes are shown. Nothing is suppressed.
lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 \
  || { cat "$work/lintian.log" >&2; fail "lintian reports errors"; }
echo "lintian: $(grep -c '^[WIN]:' "$work/lintian.log" || true) warnings and notes"
cat "$work/lintian.log"

# Purging removes the system's connection folder and nothing else; removing keeps it.
postrm="$work/control/postrm"
dpkg-deb -e "$deb" "$work/control"
[[ -x "$postrm" ]] || fail "the package has no executable postrm"
fake_etc="$work/fake-etc/Расписание LITE-ZUR"
sed "s#/etc/xdg/Расписание LITE-ZUR#$fake_etc#" "$postrm" >"$work/postrm-test"
mkdir -p "$fake_etc/Data" && touch "$fake_etc/Data/ZUR"
sh "$work/postrm-test" remove && [[ -f "$fake_etc/Data/ZUR" ]] || fail "remove took the system's connection file"
sh "$work/postrm-test" purge && [[ ! -e "$fake_etc" ]] || fail "purge left the system's connection folder"
grep -qxF '    rm -rf "/etc/xdg/Расписание LITE-ZUR"' "$postrm" || fail "the postrm does not name the system's connection folder"

# A user of its own, with a demo database made by the package's admin command.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CONFIG_DIRS="$work/etc/xdg"
mkdir -p "$HOME"
# Every command of the admin command answers --help.
"$root/usr/bin/timetable-admin" setup-demo --help | grep -q '^timetable-admin setup-demo' || fail "setup-demo --help"
"$root/usr/bin/timetable-admin" setup-demo --user >"$work/demo.log" 2>&1 || { cat "$work/demo.log" >&2; fail "setup-demo --user failed"; }
config="$XDG_CONFIG_HOME/Расписание LITE-ZUR"
[[ -f "$config/Data/ZUR" && -f "$config/Data/timetable.db" ]] || fail "setup-demo --user wrote nothing to $config"

# The system's file, written later with the README's command as it stands there, is passed over:
# the user's own file outranks it.
readme="$(dirname "${BASH_SOURCE[0]}")/../../README.md"
line="$(grep -m1 -E "^ZUR_PASSWORD='[^']*' timetable-admin write-connection-file --system " "$readme")" \
  || fail "the README has no write-connection-file --system command"
PATH="$root/usr/bin:$PATH" bash -c "$line" >/dev/null || fail "the README's command failed: $line"

# No display at all: --version and --where need none.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/timetable" --version >"$work/version.log" 2>&1 \
  || { cat "$work/version.log" >&2; fail "timetable --version needs a display"; }
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LC_ALL=en_US.UTF-8 "$root/usr/bin/timetable" --where \
  >"$work/where.log" 2>&1 || { cat "$work/where.log" >&2; fail "timetable --where needs a display"; }
cat "$work/where.log"
grep -q '^Расписание LITE-ZUR V\.[0-9]* *\[ [0-9][0-9]\.[0-9][0-9]\.[0-9]\{4\} [0-9][0-9]:[0-9][0-9] \]$' "$work/where.log" \
  || fail "no version line with a Russian date"
grep -qxF "Файл подключения: $config/Data/ZUR" "$work/where.log" || fail "the editor does not find the user's connection file"
grep -qxF "Пропущен файл подключения: $XDG_CONFIG_DIRS/Расписание LITE-ZUR/Data/ZUR" "$work/where.log" \
  || fail "the editor does not say that the system's connection file is passed over"
grep -qxF "Настройки: $config/settings.ini (программа установлена: настройки в папке пользователя)" "$work/where.log" \
  || fail "the installed editor would not keep settings.ini in the user's folder"
for t in "$root"/usr/share/timetable/templates/*.xltx; do
  grep -qxF "Шаблон: $t" "$work/where.log" || fail "the editor does not find the template $t"
done
# The installed admin command publishes the demo database's current semester with the installed
# site templates.
"$root/usr/bin/timetable-admin" publish --sqlite "$config/Data/timetable.db" --out "$work/site" >"$work/publish.log" 2>&1 \
  || { cat "$work/publish.log" >&2; fail "publish with the installed site templates failed"; }
[[ -f "$work/site/index.html" && -f "$work/site/style.css" ]] && ls "$work/site/"group-*.ics >/dev/null \
  || fail "publish wrote no index, style or group calendars"
echo "package test: passed"
