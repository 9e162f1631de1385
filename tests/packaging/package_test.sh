#!/usr/bin/env bash
# The Debian package as a user gets it.
#   package_test.sh build  SOURCE_DIR PACKAGE_BUILD_DIR [CMAKE_OPTION...]
#     builds the package with scripts/package and checks its files, control data, menu entry,
#     metainfo, polkit action, manual page and icons without installing anything;
#   package_test.sh install SOURCE_DIR PACKAGE_BUILD_DIR
#     installs it, checks what landed where, runs its command line on a private /etc/hosts with no
#     display (as root and as an unprivileged user), starts the program from its menu entry under
#     Xvfb, closes it and removes the package;
#   package_test.sh polkit SOURCE_DIR PACKAGE_BUILD_DIR PROXY_LISTENER
#     installs it, asks a polkit daemon of the test's own about the action (pkaction --verbose),
#     runs `pkexec <installed program>` as an unprivileged user, then lets that user start the
#     program from its menu entry with http_proxy naming PROXY_LISTENER (proxy_listener.cpp): the
#     program relaunches itself as root through the action, and its update check must reach the
#     user's proxy. Then it removes the package.
# The install and polkit modes leave the machine as they found it, also when a check fails: the
# package is purged and what it touched is compared with a snapshot taken before. They skip (exit
# 77) with the reason where dpkg, root or polkit are not to be had.
# With pipefail, a reader that stops early (grep -q, awk's exit, head) would fail its pipeline
# through the writer's SIGPIPE: every reader here reads to the end.
set -euo pipefail

mode=${1:?mode}
source_dir=${2:?source folder}
package_build=${3:?package build folder}
shift 3

readonly package=corvane-blocker
readonly app_id=com.quenfort.CorvaneBlocker
readonly action_id=com.quenfort.corvane-blocker.run
readonly program=/usr/bin/corvane-blocker
readonly icon_sizes=(16 24 32 48 64 72 128 256)

say() { printf '%s\n' "$*"; }
fail() {
  say "FAILED: $*" >&2
  exit 1
}
# Also from a command substitution, where standard output is captured: the reason goes to stderr.
skip() {
  say "SKIPPED: $*" >&2
  exit 77
}
# check DESCRIPTION COMMAND...: the command must succeed.
check() {
  local what=$1
  shift
  "$@" || fail "$what"
  say "ok: $what"
}
# expect_equal DESCRIPTION EXPECTED ACTUAL
expect_equal() {
  [ "$2" == "$3" ] || fail "$1: expected [$2], got [$3]"
  say "ok: $1"
}

cleanups=()
finish() {
  local status=$?
  set +e
  # Last in, first out: processes before the package, the package before the comparison.
  for ((i = ${#cleanups[@]} - 1; i >= 0; i--)); do
    eval "${cleanups[i]}" || status=1
  done
  rm -rf "$work"
  exit $status
}
# Makes the test's work folder, removed with everything else at the end.
begin() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-package-test.XXXXXX")
  trap finish EXIT
  trap 'exit 1' INT TERM HUP
}

the_package() {
  local found
  found=$(find "$package_build" -maxdepth 1 -name "${package}_*.deb" 2>/dev/null | sed -n 1p)
  [ -n "$found" ] || skip "no package in $package_build: package_build did not make one"
  printf '%s\n' "$found"
}

# The files the package holds, as dpkg-deb lists them (./path), in sorted order.
expected_files() {
  {
    say "./usr/bin/$package"
    say "./usr/lib/$(dpkg-architecture --query DEB_HOST_MULTIARCH)/$package/accessibility.so"
    say "./usr/share/applications/$app_id.desktop"
    say "./usr/share/bash-completion/completions/$package"
    say "./usr/share/doc/$package/copyright"
    for size in "${icon_sizes[@]}"; do say "./usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"; done
    say "./usr/share/man/man1/$package.1.gz"
    say "./usr/share/metainfo/$app_id.metainfo.xml"
    say "./usr/share/polkit-1/actions/com.quenfort.corvane-blocker.policy"
  } | LC_ALL=C sort
}

# The value of KEY in the [Desktop Entry] group of a .desktop file.
desktop_value() {
  sed -n "/^\[Desktop Entry\]/,/^\[/{s/^$2=//p}" "$1"
}

# ---------------------------------------------------------------------------------------------
# build: the package and its static checks.

check_control() {
  local deb=$1 arch field
  arch=$(dpkg --print-architecture)
  field() { dpkg-deb --field "$deb" "$1"; }
  expect_equal "Package" "$package" "$(field Package)"
  expect_equal "Version" "3.0" "$(field Version)"
  expect_equal "Architecture" "$arch" "$(field Architecture)"
  expect_equal "Maintainer" "Quenfort <support@quenfort.com>" "$(field Maintainer)"
  expect_equal "Section" "utils" "$(field Section)"
  expect_equal "Homepage" "https://www.quenfort.com/corvane-blocker-tool.php" "$(field Homepage)"
  expect_equal "Recommends" "polkit-1-auth-agent, xdg-utils, libatk-bridge2.0-0" "$(field Recommends)"
  local summary
  summary=$(field Description | sed -n 1p)
  expect_equal "Description's summary" "block or unblock the Corvane social network on this computer" "$summary"

  local depends
  depends=$(field Depends)
  say "Depends: $depends"
  local needed
  for needed in 'pkexec' 'fonts-liberation | fonts-dejavu-core' 'libc6 (>= '; do
    [[ ", $depends," == *", $needed"* ]] || fail "Depends lacks $needed"
  done
  [[ "$depends" != *libasan* && "$depends" != *libubsan* && "$depends" != *libtsan* ]] ||
    fail "the package holds a sanitiser build"
  say "ok: Depends names pkexec, a font and versioned libraries"

  # The icon cache and desktop database follow by dpkg triggers; the one maintainer script is the
  # purge of the state folder, run by dpkg as an executable.
  local control_files
  control_files=$(dpkg-deb --ctrl-tarfile "$deb" | tar -tv | awk '$NF !~ /\/$/ {print $1, $NF}' | LC_ALL=C sort | tr '\n' ' ')
  expect_equal "control members" "-rw-r--r-- ./control -rw-r--r-- ./md5sums -rwxr-xr-x ./postrm " "$control_files"
}

# Every library the program loads, itself or through its accessibility module, comes from a
# package that Depends names: the list was computed from the binaries, whatever they link today.
check_library_depends() {
  local deb=$1 root=$2 depends multiarch soname path owner
  depends=$(dpkg-deb --field "$deb" Depends)
  multiarch=$(dpkg-architecture --query DEB_HOST_MULTIARCH)
  local module="$root/usr/lib/$multiarch/$package/accessibility.so"
  [ -f "$module" ] || fail "the package lacks the accessibility module"
  while read -r soname; do
    path=$(ldconfig -p | awk -v so="$soname" -v dir="/$multiarch/" '$1 == so && index($NF, dir) && !found {found = $NF} END {print found}')
    [ -n "$path" ] || fail "the program needs $soname, which this machine does not have"
    # With merged /usr, dpkg knows a library under one of its two paths.
    owner=$( (dpkg --search "$path" || dpkg --search "${path#/usr}" || dpkg --search "/usr$path") 2>/dev/null |
      sed -n 1p | cut -d: -f1)
    [ -n "$owner" ] || fail "no package owns $path"
    [[ ", $depends," =~ ,\ "$owner"[\ ,] ]] || fail "Depends lacks $owner, which holds $soname"
  done < <(for binary in "$root/usr/bin/$package" "$module"; do
    readelf --dynamic "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
  done | LC_ALL=C sort -u)
  say "ok: Depends covers every library the program and its module need"
}

check_contents() {
  local deb=$1 listing
  listing=$(dpkg-deb --contents "$deb")
  local files
  files=$(awk '$1 !~ /^d/ {print $6}' <<<"$listing" | LC_ALL=C sort)
  expect_equal "file list" "$(expected_files)" "$files"
  # Owned by root, the program executable, nothing else executable or writable by others.
  local bad
  bad=$(awk -v program="./usr/bin/$package" '
    $2 != "root/root" { print "owner " $2 " of " $6 }
    $1 ~ /^-/ && $6 == program && $1 != "-rwxr-xr-x" { print $1 " " $6 }
    $1 ~ /^-/ && $6 != program && $1 != "-rw-r--r--" { print $1 " " $6 }
    $1 ~ /^d/ && $1 != "drwxr-xr-x" { print $1 " " $6 }' <<<"$listing")
  [ -z "$bad" ] || fail "ownership or modes: $bad"
  say "ok: ownership and modes"
}

check_desktop_files() {
  local root=$1
  local desktop="$root/usr/share/applications/$app_id.desktop"
  local output
  output=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $output"
  [ -z "$output" ] || fail "desktop-file-validate: $output"
  say "ok: desktop-file-validate"
  expect_equal "menu entry's Name" "Corvane Blocker" "$(desktop_value "$desktop" Name)"
  expect_equal "menu entry's Icon" "$app_id" "$(desktop_value "$desktop" Icon)"
  expect_equal "menu entry's Exec" "$package" "$(desktop_value "$desktop" Exec)"
  local key
  for key in Comment Categories Keywords; do
    [ -n "$(desktop_value "$desktop" $key)" ] || fail "menu entry without $key"
  done
  say "ok: menu entry has Comment, Categories and Keywords"

  local metainfo="$root/usr/share/metainfo/$app_id.metainfo.xml"
  output=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $output"
  say "ok: appstreamcli validate --no-net"
  grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "metainfo does not launch the menu entry"
  grep -Eq '<image[^>]*>https://www\.quenfort\.com/[^<]+\.png</image>' "$metainfo" ||
    fail "metainfo has no screenshot"
  say "ok: metainfo names the menu entry and a screenshot"
  grep -q "<binary>$package</binary>" "$metainfo" || fail "metainfo does not name the command it provides"
  say "ok: metainfo provides the binary $package"
}

# The bash completion file: bash reads it, it completes the command's options, and a value of
# --hosts-file completes as a file name.
check_completion() {
  local root=$1 file
  file="$root/usr/share/bash-completion/completions/$package"
  local output
  output=$(bash -n "$file" 2>&1) || fail "completion file does not parse: $output"
  output=$(bash -c '
    source "$1"
    complete -p corvane-blocker >/dev/null || exit 1
    COMP_WORDS=(corvane-blocker --); COMP_CWORD=1; _comp_corvane_blocker; echo "${COMPREPLY[*]}"
    COMP_WORDS=(corvane-blocker --status --); COMP_CWORD=2; _comp_corvane_blocker; echo "${COMPREPLY[*]}"
    cd "$2" && COMP_WORDS=(corvane-blocker --status --hosts-file "h"); COMP_CWORD=3; _comp_corvane_blocker
    echo "${COMPREPLY[*]}"' bash "$file" "$work/completion") 2>&1 ||
    fail "completion file registers no completion for $package: $output"
  expect_equal "completion of the options" \
    "--status --block --unblock --hosts-file --help --version|--hosts-file|hosts" "$(paste -sd'|' <<<"$output")"
}

check_policy() {
  local root=$1
  local policy="$root/usr/share/polkit-1/actions/com.quenfort.corvane-blocker.policy"
  local output
  output=$(xmllint --noout --dtdvalid "$source_dir/tests/packaging/policyconfig-1.dtd" "$policy" 2>&1) ||
    fail "policy against polkit's format: $output"
  say "ok: policy valid against polkit's format"
  value() { xmllint --xpath "string(/policyconfig/action[@id='$action_id']/$1)" "$policy"; }
  expect_equal "one action" "1" "$(xmllint --xpath 'count(/policyconfig/action)' "$policy")"
  expect_equal "exec.path" "$program" "$(value "annotate[@key='org.freedesktop.policykit.exec.path']")"
  expect_equal "allow_gui" "true" "$(value "annotate[@key='org.freedesktop.policykit.exec.allow_gui']")"
  expect_equal "allow_any" "auth_admin" "$(value defaults/allow_any)"
  expect_equal "allow_inactive" "auth_admin" "$(value defaults/allow_inactive)"
  expect_equal "allow_active" "auth_admin_keep" "$(value defaults/allow_active)"
  expect_equal "prompt's icon" "$app_id" "$(value icon_name)"
  [[ "$(value message)" == *"Corvane Blocker"*"/etc/hosts"* ]] || fail "prompt does not name the program and its purpose"
  say "ok: prompt names the program and /etc/hosts"
}

check_manual() {
  local root=$1 page output
  page="$root/usr/share/man/man1/$package.1.gz"
  output=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$work/manual.txt") || fail "man: $output"
  [ -z "$output" ] || fail "manual page warnings: $output"
  local section
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS 'ADMINISTRATOR RIGHTS' 'EXIT STATUS' FILES; do
    grep -q "^$section\$" "$work/manual.txt" || fail "manual page without $section"
  done
  grep -q '/etc/hosts' "$work/manual.txt" || fail "manual page does not name /etc/hosts"
  local option
  for option in --status --block --unblock --hosts-file --help --version; do
    grep -q -- "^ *$option" "$work/manual.txt" || fail "manual page does not describe $option"
  done
  grep -q 'bash-completion/completions/corvane-blocker' "$work/manual.txt" ||
    fail "manual page does not name the completion file"
  say "ok: manual page formats cleanly with its sections"
}

check_icons() {
  local root=$1 size description
  for size in "${icon_sizes[@]}"; do
    description=$(file -b "$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
    [[ "$description" == "PNG image data, $size x $size, 8-bit/color RGBA"* ]] ||
      fail "icon of $size px: $description"
  done
  say "ok: icons are RGBA PNGs of their folders' sizes"
}

check_program() {
  local root=$1 description
  description=$(file -b "$root/usr/bin/$package")
  [[ "$description" == ELF*", stripped" ]] || fail "program is not a stripped binary: $description"
  say "ok: program is stripped"
}

run_build() {
  local deb
  deb=$(CB_PACKAGE_NO_SETUP=1 "$source_dir/scripts/package" "$package_build" "$@") ||
    fail "scripts/package could not build the package"
  say "package: $deb"
  check_control "$deb"
  check_contents "$deb"
  dpkg-deb --extract "$deb" "$work/root"
  check_desktop_files "$work/root"
  check_policy "$work/root"
  check_manual "$work/root"
  mkdir "$work/completion" && touch "$work/completion/hosts"
  check_completion "$work/root"
  check_icons "$work/root"
  check_program "$work/root"
  check_library_depends "$deb" "$work/root"
}

# ---------------------------------------------------------------------------------------------
# install and polkit: the package on this machine.

# What installing and removing the package may touch, with the contents of the small files and
# of the caches the triggers rewrite. Two snapshots must match after a purge.
snapshot() {
  local path
  {
    dpkg-query --show --showformat='${Status}\n' "$package" 2>/dev/null || say "$package unknown to dpkg"
    for path in /usr/share/applications /usr/share/metainfo /usr/share/polkit-1/actions /usr/share/icons/hicolor \
      "$program" "/usr/share/doc/$package" "/usr/share/man/man1/$package.1.gz" \
      "/usr/share/bash-completion/completions/$package" "/var/lib/$package" "/run/$package"; do
      if [ -e "$path" ]; then find "$path" -printf '%y %m %u %p\n'; fi
    done
    for path in /usr/share/applications /usr/share/metainfo /usr/share/polkit-1/actions; do
      if [ -d "$path" ]; then find "$path" -maxdepth 1 -type f -exec sha256sum {} +; fi
    done
    if [ -f /usr/share/icons/hicolor/icon-theme.cache ]; then sha256sum /usr/share/icons/hicolor/icon-theme.cache; fi
  } | LC_ALL=C sort
}

require_root_and_dpkg() {
  [ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
  command -v dpkg >/dev/null || skip "dpkg is not installed: not a Debian system"
  [ -w /var/lib/dpkg ] || skip "the dpkg database is not writable here"
}

# Installs the package and arranges its purge and the comparison with the machine before.
install_package() {
  local deb=$1
  # Other checkouts may run this test at the same time; the dpkg database folder stands for the
  # lock, so that no lock file is left behind.
  exec 9</var/lib/dpkg
  flock --wait 300 9 || fail "another run kept the package lock for five minutes"
  if dpkg-query --show --showformat='${Status}' "$package" 2>/dev/null | grep -v 'not-installed' >/dev/null; then
    skip "$package is already installed on this machine; the test does not replace it (dpkg --purge $package first)"
  fi
  snapshot >"$work/before"
  cleanups+=("remove_package")
  timeout 120 dpkg --install "$deb" >"$work/dpkg-install.log" 2>&1 ||
    fail "dpkg --install: $(cat "$work/dpkg-install.log")"
  say "ok: dpkg --install"
  local status
  status=$(dpkg-query --show --showformat='${Status}' "$package")
  expect_equal "package state" "install ok installed" "$status"
}

remove_package() {
  local status=0
  if dpkg-query --show --showformat='${Status}' "$package" 2>/dev/null | grep -v 'not-installed' >/dev/null; then
    if timeout 120 dpkg --purge "$package" >"$work/dpkg-purge.log" 2>&1; then
      say "ok: dpkg --purge"
    else
      say "FAILED: dpkg --purge: $(cat "$work/dpkg-purge.log")" >&2
      status=1
    fi
  fi
  snapshot >"$work/after"
  if ! diff -u "$work/before" "$work/after" >"$work/snapshot.diff"; then
    say "FAILED: the machine differs from before the install:" >&2
    cat "$work/snapshot.diff" >&2
    status=1
  else
    say "ok: the machine is as it was before the install"
  fi
  return $status
}

# Starts a private Xvfb; sets `display`.
start_xvfb() {
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  local pid=$!
  cleanups+=("kill $pid; wait $pid 2>/dev/null; true")
  local waited=0
  until [ -s "$work/display" ]; do
    kill -0 "$pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    ((waited++ < 100)) || fail "Xvfb gave no display number in 10 s"
    sleep 0.1
  done
  display=":$(head -n 1 "$work/display")"
}

# Waits up to 30 s for the program's window on `display` while the process PID that started it
# runs and checks who runs the window; sets `window` and `window_pid`.
find_window() {
  local expected_user=$1 pid=$2 log=$3 waited=0
  window=
  # What xdotool prints counts, not its status: an X error about another window (one closing
  # while it looks) fails the search without hiding the window found.
  until [ -n "$window" ]; do
    window=$( (DISPLAY=$display xdotool search --onlyvisible --name '^Corvane Blocker - ' 2>/dev/null || true) | sed -n 1p)
    [ -z "$window" ] || break
    kill -0 "$pid" 2>/dev/null || fail "the program ended without showing its window: $(cat "$log")"
    ((waited++ < 300)) || fail "no Corvane Blocker window appeared in 30 s; the program said: $(cat "$log")
windows: $(DISPLAY=$display xwininfo -root -tree 2>&1)"
    sleep 0.1
  done
  say "ok: the main window appeared"
  local class
  class=$(DISPLAY=$display xprop -id "$window" WM_CLASS)
  expect_equal "window class (the menu entry's StartupWMClass)" \
    "WM_CLASS(STRING) = \"$package\", \"$package\"" "$class"
  local user
  window_pid=$(DISPLAY=$display xprop -id "$window" _NET_WM_PID | sed 's/.* = //')
  user=$(ps -o user= -p "$window_pid")
  expect_equal "the window's process runs as $expected_user" "$expected_user" "$user"
}

# Closes `window` with Escape, as a person would.
close_window() {
  DISPLAY=$display xdotool windowfocus --sync "$window" key Escape
}

# Waits for the program's window, checks who runs it and closes it (see find_window).
find_and_close_window() {
  find_window "$@"
  close_window
}

# Ends the process PID and what it started, children first: killing the process that ran pkexec
# alone would leave the root program that pkexec became running after the test. The parent is
# stopped while its children are listed, so that it starts none unseen.
end_process_tree() {
  local pid=$1 child
  kill -STOP "$pid" 2>/dev/null || return 0
  for child in $(ps -o pid= --ppid "$pid"); do end_process_tree "$child"; done
  kill -TERM "$pid" 2>/dev/null
  kill -CONT "$pid" 2>/dev/null
  true
}

# Waits up to 30 s for the process PID to end and gives its exit status.
wait_for_exit() {
  local pid=$1 waited=0
  while kill -0 "$pid" 2>/dev/null; do
    ((waited++ < 300)) || fail "the program did not end after Escape"
    sleep 0.1
  done
  wait "$pid"
}

# The installed command as a script runs it, with no display, on a private /etc/hosts (a bind mount
# in the test's own mount namespace): the status, a block and an unblock as root, seen by the
# resolver; then an unprivileged user's status and refused edit.
run_command_line() {
  local hosts="$work/hosts" out status
  printf '127.0.0.1\tlocalhost\n' >"$hosts"
  chmod 644 "$hosts"
  mount --bind "$hosts" /etc/hosts
  cleanups+=("umount /etc/hosts")
  # A running name service cache would answer from the machine's own file.
  local cache
  for cache in /run/nscd /var/run/nscd; do
    if [ -d "$cache" ]; then mount -t tmpfs none "$cache"; fi
  done
  # The program keeps its edit lock in its state folder under /var/lib, which the purge takes away:
  # the snapshot after it shows whether it did.
  # command NAME ARGS...: runs the installed program in an empty environment; sets out and status.
  command_line() {
    status=0
    out=$(env -i PATH=/usr/bin:/bin "$@" 2>&1) || status=$?
  }
  command_line corvane-blocker --version
  expect_equal "corvane-blocker --version" "Corvane Blocker 3.0|0" "$out|$status"
  command_line corvane-blocker --status
  expect_equal "corvane-blocker --status before blocking" "unblocked|1" "$out|$status"
  command_line corvane-blocker --block
  expect_equal "corvane-blocker --block's status" 0 "$status"
  [[ "$out" == "Successfully Blocked Corvane on your system."* ]] || fail "corvane-blocker --block said: $out"
  command_line corvane-blocker --status
  expect_equal "corvane-blocker --status after blocking" "blocked|0" "$out|$status"
  # getent hosts asks for IPv6 addresses first: blocking gives every name ::1 after 127.0.0.1.
  expect_equal "the resolver after blocking" "::1 www.corvane.com" "$(getent hosts www.corvane.com | tr -s ' \t' ' ')"

  local nobody
  nobody=$(id -un 65534 2>/dev/null) || skip "no unprivileged user (uid 65534)"
  command_line setpriv --reuid=65534 --regid=65534 --clear-groups setsid corvane-blocker --status
  expect_equal "an unprivileged user's corvane-blocker --status" "blocked|0" "$out|$status"
  command_line setpriv --reuid=65534 --regid=65534 --clear-groups setsid corvane-blocker --unblock
  expect_equal "an unprivileged user's corvane-blocker --unblock without a terminal" 1 "$status"
  [[ "$out" == *"sudo corvane-blocker --unblock"* ]] || fail "the refusal does not say to use sudo: $out"
  say "ok: the refusal says to use sudo"

  command_line corvane-blocker --unblock
  expect_equal "corvane-blocker --unblock's status" 0 "$status"
  command_line corvane-blocker --status
  expect_equal "corvane-blocker --status after unblocking" "unblocked|1" "$out|$status"
  expect_equal "the hosts file after unblocking" "$(printf '127.0.0.1\tlocalhost')" "$(cat "$hosts")"
}

run_install() {
  local deb tool
  deb=$(the_package)
  for tool in desktop-file-validate Xvfb xdotool xprop; do
    command -v $tool >/dev/null || fail "$tool is missing: run scripts/setup"
  done
  install_package "$deb"

  local file
  while read -r file; do
    [ -f "${file#.}" ] || fail "${file#.} was not installed"
  done < <(expected_files)
  say "ok: every file of the package is in place"
  check "installed menu entry validates" desktop-file-validate "/usr/share/applications/$app_id.desktop"
  # hicolor-icon-theme's trigger rebuilt the theme's cache with the new icon.
  if dpkg-query --show --showformat='${Status}' hicolor-icon-theme 2>/dev/null | grep 'ok installed' >/dev/null; then
    check "icon cache refreshed by the trigger" grep -q "$app_id" /usr/share/icons/hicolor/icon-theme.cache
  fi

  run_command_line

  # The menu starts the entry's Exec line with the user's PATH; this test runs it as root, which
  # needs no prompt.
  local exec_line
  exec_line=$(desktop_value "/usr/share/applications/$app_id.desktop" Exec)
  [[ "$exec_line" != *%* ]] || fail "Exec has field codes this test does not expand: $exec_line"
  start_xvfb
  env -i DISPLAY="$display" PATH=/usr/local/bin:/usr/bin:/bin HOME="$work" \
    $exec_line >"$work/program.log" 2>&1 &
  local pid=$!
  cleanups+=("kill $pid 2>/dev/null; true")
  find_and_close_window root "$pid" "$work/program.log"
  local status=0
  wait_for_exit "$pid" || status=$?
  expect_equal "program's exit status after Escape" 0 "$status"
}

# ---------------------------------------------------------------------------------------------
# polkit: a system bus and polkitd of the test's own, mounted in the test's namespace where setuid
# pkexec and polkitd look (/run/dbus, whatever the environment says, and polkit's rules folder),
# so that nothing outside the namespace sees them.

run_polkit() {
  local proxy_listener=${1:?proxy listener} tool
  [ -x "$proxy_listener" ] || fail "the proxy listener $proxy_listener is not built"
  for tool in dbus-daemon dbus-send pkaction pkexec setpriv Xvfb xdotool xprop; do
    command -v $tool >/dev/null || skip "$tool is not installed, so polkit cannot be asked here"
  done
  [ -x /usr/lib/polkit-1/polkitd ] || skip "polkitd is not installed"
  [ -d /run/dbus ] && [ -d /etc/polkit-1/rules.d ] ||
    skip "no /run/dbus or /etc/polkit-1/rules.d to mount the test's own over"
  [ -u "$(command -v pkexec)" ] || skip "pkexec is not setuid root here"
  id polkitd >/dev/null 2>&1 || skip "the polkitd user does not exist"
  local nobody
  nobody=$(id -un 65534 2>/dev/null) || skip "no unprivileged user (uid 65534) to run pkexec as"
  local deb
  deb=$(the_package)
  install_package "$deb"

  mkdir -m 755 "$work/dbus" "$work/rules.d"
  # Without an authentication agent, this rule stands for the administrator's password: the
  # action is granted only if pkexec finds it by the program's path.
  cat >"$work/rules.d/10-corvane-package-test.rules" <<EOF
polkit.addRule(function(action, subject) {
    if (action.id == "$action_id") return polkit.Result.YES;
});
EOF
  cat >"$work/bus.conf" <<'EOF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=/run/dbus/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="false"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
EOF
  mount --bind "$work/dbus" /run/dbus
  mount --bind "$work/rules.d" /etc/polkit-1/rules.d
  dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile >"$work/dbus.log" 2>&1 &
  local bus=$!
  cleanups+=("kill $bus; wait $bus 2>/dev/null; true")
  local waited=0
  until [ -S /run/dbus/system_bus_socket ]; do
    ((waited++ < 100)) || fail "the test's system bus did not start: $(cat "$work/dbus.log")"
    sleep 0.1
  done
  /usr/lib/polkit-1/polkitd --no-debug >"$work/polkitd.log" 2>&1 &
  local polkitd=$!
  cleanups+=("kill $polkitd; wait $polkitd 2>/dev/null; true")
  waited=0
  until dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.PolicyKit1 2>/dev/null | grep 'boolean true' >/dev/null; do
    kill -0 "$polkitd" 2>/dev/null || fail "polkitd ended: $(cat "$work/polkitd.log")"
    ((waited++ < 100)) || fail "polkitd did not take its bus name in 10 s"
    sleep 0.1
  done
  say "ok: polkitd runs on the test's system bus"

  pkaction --verbose >"$work/pkaction-all.txt" || fail "pkaction --verbose failed"
  grep -q "^$action_id:\$" "$work/pkaction-all.txt" || fail "pkaction --verbose does not list $action_id"
  say "ok: pkaction --verbose lists $action_id"
  local details
  details=$(pkaction --verbose --action-id "$action_id") || fail "pkaction --action-id $action_id failed"
  say "$details"
  field() { sed -n "s/^  $1: *//p" <<<"$details"; }
  expect_equal "pkaction description" "Run Corvane Blocker" "$(field description)"
  [[ "$(field message)" == "Corvane Blocker needs administrator rights"*"/etc/hosts"* ]] ||
    fail "pkaction message: $(field message)"
  expect_equal "pkaction vendor" "Quenfort" "$(field vendor)"
  expect_equal "pkaction icon" "$app_id" "$(field icon)"
  expect_equal "pkaction implicit any" "auth_admin" "$(field 'implicit any')"
  expect_equal "pkaction implicit inactive" "auth_admin" "$(field 'implicit inactive')"
  expect_equal "pkaction implicit active" "auth_admin_keep" "$(field 'implicit active')"
  grep -qF "annotation:        org.freedesktop.policykit.exec.path -> $program" <<<"$details" ||
    fail "pkaction shows no exec.path annotation for $program"
  grep -qF "annotation:        org.freedesktop.policykit.exec.allow_gui -> true" <<<"$details" ||
    fail "pkaction shows no allow_gui annotation"
  say "ok: pkaction shows the annotations"

  # pkexec started by an unprivileged user with the program's path, as the program's relaunch
  # does: polkit must pick this action (the rule grants nothing else), and allow_gui must let
  # DISPLAY through so that the root copy opens its window.
  start_xvfb
  cd /
  # The shell stays pkexec's parent, the caller that polkit asks about, as the program is for its
  # relaunch.
  setpriv --reuid="$nobody" --regid=65534 --clear-groups \
    env -i DISPLAY="$display" PATH=/usr/bin:/bin \
    sh -c '"$@"; status=$?; exit $status' sh pkexec "$program" >"$work/pkexec.log" 2>&1 &
  local pid=$!
  cleanups+=("end_process_tree $pid")
  find_and_close_window root "$pid" "$work/pkexec.log"
  local status=0
  wait_for_exit "$pid" || status=$?
  [ $status -eq 0 ] || say "pkexec: $(cat "$work/pkexec.log")"
  expect_equal "pkexec's exit status (the program's)" 0 "$status"

  run_from_menu_with_proxy "$nobody" "$proxy_listener"
}

# Starts the recording proxy on 127.0.0.1 in the test's network namespace; sets `proxy_port`.
start_proxy() {
  local listener=$1
  "$listener" "$work/proxy.log" >"$work/proxy.port" 2>"$work/proxy.err" &
  local pid=$!
  cleanups+=("kill $pid; wait $pid 2>/dev/null; true")
  local waited=0
  until [ -s "$work/proxy.port" ]; do
    kill -0 "$pid" 2>/dev/null || fail "the proxy listener did not start: $(cat "$work/proxy.err")"
    ((waited++ < 100)) || fail "the proxy listener gave no port in 10 s"
    sleep 0.1
  done
  proxy_port=$(head -n 1 "$work/proxy.port")
}

# wait_for_proxy WHAT LINE PID LOG: waits up to 30 s, while the program PID runs, for the line
# LINE in the proxy's log, which says that WHAT happened.
wait_for_proxy() {
  local what=$1 line=$2 pid=$3 log=$4 waited=0
  until grep -qxF "$line" "$work/proxy.log" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended before $what: $(cat "$log")"
    ((waited++ < 300)) || fail "not in 30 s: $what; the proxy logged [$(cat "$work/proxy.log" 2>/dev/null)]"
    sleep 0.1
  done
  say "ok: $what"
}

# The user starts the program as the menu does, with a web proxy in the environment. The program
# relaunches itself through pkexec and the installed action (the rule grants no other); pkexec
# clears the environment, yet the root copy's update check must reach the user's proxy, asking it
# for the maker's URL in absolute form.
run_from_menu_with_proxy() {
  local user=$1 listener=$2
  start_proxy "$listener"
  local exec_line home
  exec_line=$(desktop_value "/usr/share/applications/$app_id.desktop" Exec)
  [[ "$exec_line" != *%* ]] || fail "Exec has field codes this test does not expand: $exec_line"
  home=$(getent passwd "$user" | cut -d: -f6)
  setpriv --reuid="$user" --regid=65534 --clear-groups \
    env -i DISPLAY="$display" PATH=/usr/local/bin:/usr/bin:/bin HOME="$home" \
    http_proxy="http://127.0.0.1:$proxy_port" no_proxy= \
    $exec_line >"$work/menu.log" 2>&1 &
  local pid=$!
  cleanups+=("end_process_tree $pid")
  find_window root "$pid" "$work/menu.log"

  # The root copy is the one the user started, become root through pkexec.
  expect_equal "the copy the user started runs as $user" "$user" "$(ps -o user= -p "$pid")"
  expect_equal "the user's copy is $program" "$program" "$(readlink "/proc/$pid/exe")"
  expect_equal "the root copy's parent is the user's copy" "$pid" "$(ps -o ppid= -p "$window_pid" | tr -d ' ')"
  check "pkexec started the root copy for uid 65534" grep -qxzF PKEXEC_UID=65534 "/proc/$window_pid/environ"
  # pkexec cleared the environment: the proxy can only have come from the user's copy.
  ! grep -qzF http_proxy= "/proc/$window_pid/environ" || fail "pkexec passed http_proxy on by itself"

  # The empty line ends the first request's entry, which the listener writes at once.
  wait_for_proxy "the update check reached the user's proxy" "" "$pid" "$work/menu.log"
  expect_equal "the request line the proxy received" \
    "GET http://www.quenfort.com/product_versions.xml HTTP/1.1" "$(head -n 1 "$work/proxy.log")"
  # The program has read the 404 and let the connection go; it must still run, its window open.
  wait_for_proxy "the program let the proxy's connection go" "client closed" "$pid" "$work/menu.log"
  kill -0 "$window_pid" 2>/dev/null || fail "the root copy ended after the proxy's answer: $(cat "$work/menu.log")"
  expect_equal "the program runs on after the proxy's answer, its window shown" "$window" \
    "$( (DISPLAY=$display xdotool search --onlyvisible --name '^Corvane Blocker - ' 2>/dev/null || true) | sed -n 1p)"

  close_window
  local status=0
  wait_for_exit "$pid" || status=$?
  [ $status -eq 0 ] || say "the program said: $(cat "$work/menu.log")"
  expect_equal "exit status of the copy the user started (the root copy's)" 0 "$status"
  ! kill -0 "$window_pid" 2>/dev/null || fail "the root copy still runs after Escape"
  say "ok: both copies ended"
}

# The install and polkit modes run in a mount and network namespace of their own. Its own
# /tmp/.X11-unix and abstract socket names keep the test's X display apart from every other X
# server on the machine: Xvfb servers that pick their display number with -displayfd take no lock
# file, and one starting beside another can take over the other's socket. Without a network the
# program's update check stays on this machine. The package goes to the real file system; the
# namespace's mounts end with the test.
in_namespace() {
  require_root_and_dpkg
  local here
  here=$(readlink /proc/self/ns/mnt)
  if [ -z "${CB_PACKAGE_TEST_OUTSIDE:-}" ]; then
    unshare --mount --net --propagation private true 2>/dev/null ||
      skip "no private mount and network namespace can be made here (unshare)"
    exec unshare --mount --net --propagation private -- \
      env CB_PACKAGE_TEST_OUTSIDE="$here" bash "$0" "$mode" "$source_dir" "$package_build" "$@"
  fi
  # The mounts below must never reach the machine's own namespace.
  [ "$here" != "$CB_PACKAGE_TEST_OUTSIDE" ] || fail "not in a mount namespace of the test's own"
  mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix
}

case "$mode" in
  build) begin; run_build "$@" ;;
  install) in_namespace "$@"; begin; run_install ;;
  polkit) in_namespace "$@"; begin; run_polkit "$@" ;;
  *) fail "unknown mode $mode" ;;
esac
