#!/bin/sh
# cmake --install into a scratch prefix: the tool runs from there, and its
# manual page renders without a warning and names every option that
# "verno -help" lists, the settings file and the exit status.
#   install_test.sh BUILD_DIR
set -eu
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/verno-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install_test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
tool=$prefix/bin/verno
page=$prefix/share/man/man1/verno.1
[ -x "$tool" ] || fail "no $tool"
[ -f "$page" ] || fail "no $page"
"$tool" -version | grep -q '^verno ' || fail "the installed tool does not run"

# Warnings of the roff itself (and of mandoc's lint where it is installed).
warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff failed: $warnings"
[ -z "$warnings" ] || fail "groff warns: $warnings"
if command -v mandoc >/dev/null 2>&1; then
  lint=$(mandoc -T lint -W warning "$page" 2>&1) || fail "mandoc -T lint: $lint"
fi

# The page as man shows it, without overstriking.
if command -v man >/dev/null 2>&1; then
  text=$(LC_ALL=C MANWIDTH=100 man -l "$page" 2>&1 | sed 's/.\x08//g') || fail "man -l failed"
else
  text=$(LC_ALL=C groff -man -Tascii "$page" 2>&1 | sed 's/.\x08//g')
fi
for heading in NAME SYNOPSIS OPTIONS FILES "EXIT STATUS" EXAMPLES; do
  printf '%s\n' "$text" | grep -q "^$heading" || fail "no section $heading"
done
for word in VERNO.ini XDG_CONFIG_HOME "patch -p1" "git apply"; do
  printf '%s\n' "$text" | grep -qF -- "$word" || fail "the page does not mention $word"
done

# Every option of the usage text ("  -bak, -bak:0  keep ..."), each without
# its upper-case placeholder, must head a paragraph of the page's options.
options=$("$tool" -help | sed -n 's/^  \(-[^ ,]*\(, -[^ ,]*\)*\).*/\1/p' | tr ',' '\n' | tr -d ' ' |
          sed 's/[A-Z][A-Z]*$//')
[ -n "$options" ] || fail "no options found in verno -help"
tags=$(printf '%s\n' "$text" | grep -E '^ {7}-')
for option in $options; do
  case $option in
    *:) end= ;;                  # a value follows: any placeholder
    *) end='([^a-z:]|$)' ;;      # the whole word
  esac
  printf '%s\n' "$tags" | grep -qE -- "(^|[ ,])$option$end" || fail "the page does not describe $option"
done
echo "install_test: $(printf '%s\n' "$options" | wc -l) options described; page renders cleanly"
