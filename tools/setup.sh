#!/usr/bin/env bash
# Installs the Debian packages the build, the programs and the tests need.
set -euo pipefail
PKGS="cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev qt6-base-dev qt6-multimedia-dev \
libsqlcipher-dev libssl-dev sqlcipher libquazip1-qt6-dev libusb-1.0-0-dev fonts-noto-cjk qt6-translations-l10n xvfb \
openbox poppler-utils python3-openpyxl python3-pil lld clang libdeflate-dev libisal-dev libfontconfig-dev libxml2-dev libxcb1-dev"
# One query for all of them: a package counts when dpkg has it wholly installed (not half-installed,
# unpacked only or removed with its settings kept); one dpkg has never heard of is missing too.
installed=" $({ dpkg-query -W -f='${Package} ${Status}\n' $PKGS 2>/dev/null || true; } | awk '$NF == "installed" && $(NF-1) == "ok" { printf "%s ", $1 }')"
missing=""
for p in $PKGS; do
  case "$installed" in *" $p "*) ;; *) missing="$missing $p" ;; esac
done
if [ -n "$missing" ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
fi
