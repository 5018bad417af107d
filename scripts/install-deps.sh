#!/usr/bin/env bash
# Installs every Debian package that building, testing and running KRO needs.
# Idempotent: only missing packages are installed.
# With --bench it also installs what the benchmarks compare against (pandas,
# numpy, scipy, matplotlib and gnuplot, measured side by side with the
# loader, the statistics, the spectra and the start-up) and xdotool, which
# types commands into the program's window on a virtual display;
# `make bench` passes it, `make test` and CI do not. With --sanitize it also
# installs clang, which `make sanitize` builds the tests with.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-qpa-plugins
  libgl-dev
  libboost-dev libboost-regex-dev libboost-filesystem-dev libboost-date-time-dev libboost-math-dev
  libfftw3-dev
  libsleef-dev  # vectorised sin, exp, log ... of the expression kernel, within 1 ulp
  libcurl4-openssl-dev
  libicu-dev  # the directory browser's collation keys
  libpng-dev  # saved PNG pictures: unfiltered rows, quicker than the toolkit's writer
  libuchardet-dev  # the character set of data files whose names are not UTF-8
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-dejavu-core fontconfig
  # Fonts a desktop or a plotting tool brings in: the tests pin their own
  # fonts, and run beside these to show that nothing depends on the machine's.
  fonts-liberation fonts-urw-base35 fonts-lato fonts-noto-mono
  locales  # a decimal-comma locale for the number-parsing tests
  poppler-utils  # pdftotext: tests read back the text of printed PDF files
  python3-numpy  # the expression benchmark measures numpy side by side
  python3-pyftpdlib  # the web-fetch tests fetch from a real FTP server on loopback
)
if [ "${1:-}" = "--bench" ]; then
  PACKAGES+=(python3-pandas python3-numpy python3-scipy python3-matplotlib gnuplot-nox xdotool)
fi
if [ "${1:-}" = "--sanitize" ]; then
  PACKAGES+=(clang llvm)  # llvm: the symbolizer that names the sanitizers' frames
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

# Another package tool may hold the package locks for a while (the
# automatic updates of a machine just started, a second install): apt-get
# waits for them, up to this many seconds.
LOCK_WAIT=${KRO_LOCK_WAIT:-600}

# The program holding one of the package locks, as "name (process N)";
# empty when none is held (or the locks cannot be seen).
lock_holder() {
  lslocks -n -o PID,COMMAND,PATH 2>/dev/null | awk '
    $3 == "/var/lib/dpkg/lock-frontend" || $3 == "/var/lib/dpkg/lock" ||
    $3 == "/var/lib/apt/lists/lock" || $3 == "/var/cache/apt/archives/lock" {
      print $2 " (process " $1 ")"; exit }'
}

# apt-get that waits for the package locks and says so. apt-get waits for
# the dpkg lock itself (DPkg::Lock::Timeout) but not for the package lists'
# lock, so a refusal while another tool holds a lock is tried again.
apt_get() {
  local deadline=$((SECONDS + LOCK_WAIT)) holder said="" left status
  while :; do
    holder=$(lock_holder)
    if [ -z "$holder" ] || [ $SECONDS -ge $deadline ]; then
      left=$((deadline - SECONDS))
      [ $left -gt 0 ] || left=0
      $SUDO apt-get -o "DPkg::Lock::Timeout=$left" "$@" && return 0
      status=$?
      # Taken by another tool between the look and apt-get's own attempt.
      holder=$(lock_holder)
      if [ -z "$holder" ] || [ $SECONDS -ge $deadline ]; then
        return $status
      fi
    fi
    if [ -z "$said" ]; then
      echo "Waiting for $holder, which holds the package lock (up to $((LOCK_WAIT / 60)) minutes)"
      said=1
    fi
    sleep 2
  done
}

if [ ${#missing[@]} -ne 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests read numbers under a decimal-comma locale too.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "Generating the de_DE.UTF-8 locale"
  $SUDO sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
