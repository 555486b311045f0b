#!/usr/bin/env bash
# Builds the benchmark corpus from Debian packages only, deterministically:
#
#   c/     the Linux 6.1 kernel core (kernel mm lib block ipc init fs/ext4) and
#          the C library headers of libc6-dev
#   cpp/   Boost 1.81 headers: the top level and asio container graph math spirit
#   java/  OpenJDK 17 sources: java.base java/{lang,util,io,nio,time,net} and
#          jdk.compiler com/sun
#   cs/    the Mono source package: mcs/class/corlib, mcs/class/System, mcs/mcs
#   tree/  10,000 small C files of the kernel in 100 folders d00..d99 of 100
#   llvm/  the LLVM 14 headers of llvm-14-dev (C++ whose namespace bodies are
#          not indented)
#   junit/ the JUnit 5 source package (modern Java: lambdas, annotations)
#
# Selection is by sorted path (LC_ALL=C) and fixed size bounds, so the same
# package versions always give the same files. MANIFEST lists every file
# (set, path, bytes, lines); SUMMARY the totals and the package versions.
#
# Usage: bench/corpus.sh [bench-dir]   (default build/bench; the corpus goes
# to bench-dir/corpus). Installs the packages it needs; the Mono and JUnit
# sources come through a private deb-src list under bench-dir/apt, the system's
# apt configuration is left alone.
set -euo pipefail
trap 'echo "corpus: failed at line $LINENO" >&2' ERR
export LC_ALL=C
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mkdir -p "${1:-$top/build/bench}" && cd "${1:-$top/build/bench}" && pwd)
corpus=$work/corpus
stage=$work/stage
stamp_text="corpus v2"

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

if [ -f "$corpus/SUMMARY" ] && head -n1 "$corpus/SUMMARY" | grep -qx "$stamp_text"; then
  echo "corpus: $corpus is ready"
  exit 0
fi

# ---- Packages ------------------------------------------------------------------
packages=(linux-source-6.1 libboost1.81-dev openjdk-17-source libc6-dev llvm-14-dev xz-utils unzip dpkg-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "corpus: installing ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

# Source packages (Mono, JUnit 5), through a deb-src list of our own; the list
# of sources is read once per run, and only when a tarball is missing.
apt_dir=$work/apt
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/none"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
apt_updated=
source_tarball() {  # source package name -> path of its orig tarball, fetched if missing
  local name=$1 tar
  tar=$(ls "$apt_dir/${name}_"*.orig.tar.* 2>/dev/null | head -n1 || true)
  if [ -z "$tar" ]; then
    if [ -z "$apt_updated" ]; then
      mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/none"
      echo "deb-src http://deb.debian.org/debian bookworm main" > "$apt_dir/sources.list"
      apt-get "${apt_opts[@]}" update -qq >&2
      apt_updated=1
    fi
    echo "corpus: fetching the $name source package" >&2
    (cd "$apt_dir" && apt-get "${apt_opts[@]}" source --download-only -qq "$name" >&2)
    tar=$(ls "$apt_dir/${name}_"*.orig.tar.* | head -n1)
  fi
  echo "$tar"
}
mono_tar=$(source_tarball mono)
junit_tar=$(source_tarball junit5)

version_of() { dpkg-query -W -f='${Version}' "$1"; }

rm -rf "$corpus" "$stage"
mkdir -p "$corpus"/{c,cpp,java,cs,tree,llvm,junit} "$stage"

# ---- C: kernel core and libc headers ------------------------------------------------
linux_tar=/usr/src/linux-source-6.1.tar.xz
echo "corpus: listing $linux_tar"
tar -tvJf "$linux_tar" > "$stage/linux.lst"
# Columns of tar -tv: mode owner size date time path.
awk '$1 ~ /^-/ && $6 ~ /^linux-source-6\.1\/(kernel|mm|lib|block|ipc|init|fs\/ext4)\/.*\.[ch]$/ {print $6}' \
  "$stage/linux.lst" | sort > "$stage/c.lst"
# The tree: kernel .c files of 1,000 to 12,000 bytes outside the C set, every
# k-th of the sorted list so that the 10,000 spread over the whole source.
awk '$1 ~ /^-/ && $6 ~ /\.c$/ && $3 >= 1000 && $3 <= 12000 {print $6}' "$stage/linux.lst" | sort \
  | grep -v -x -F -f "$stage/c.lst" > "$stage/small.lst"
small_count=$(wc -l < "$stage/small.lst")
awk -v n="$small_count" 'BEGIN {k = n / 10000} NR == int(taken * k) + 1 && taken < 10000 {print; taken++}' \
  "$stage/small.lst" > "$stage/tree.lst"
[ "$(wc -l < "$stage/tree.lst")" -eq 10000 ] || { echo "corpus: tree selection failed" >&2; exit 1; }
echo "corpus: extracting $(($(wc -l < "$stage/c.lst") + 10000)) kernel files"
cat "$stage/c.lst" "$stage/tree.lst" | tar -xJf "$linux_tar" -C "$stage" -T -
mkdir -p "$corpus/c/linux"
(cd "$stage/linux-source-6.1" && sed 's|^linux-source-6\.1/||' "$stage/c.lst" | cpio -pdm --quiet "$corpus/c/linux")
dpkg -L libc6-dev | grep '^/usr/include/.*\.h$' | sort | while read -r f; do
  [ -f "$f" ] && [ ! -L "$f" ] && echo "$f"
done > "$stage/libc.lst"
mkdir -p "$corpus/c/libc"
sed 's|^/usr/include/||' "$stage/libc.lst" | (cd /usr/include && cpio -pdm --quiet "$corpus/c/libc")
i=0
while read -r f; do
  d=$(printf 'd%02d' $((i / 100)))
  mkdir -p "$corpus/tree/$d"
  cp "$stage/$f" "$corpus/tree/$d/$(printf 'f%05d_' "$i")$(basename "$f")"
  i=$((i + 1))
done < "$stage/tree.lst"

# ---- C++: Boost headers -------------------------------------------------------------
(cd /usr/include && { find boost -maxdepth 1 -type f -name '*.hpp';
  find boost/asio boost/container boost/graph boost/math boost/spirit -type f -name '*.hpp'; } | sort \
  | cpio -pdm --quiet "$corpus/cpp")

# ---- Java: OpenJDK sources ------------------------------------------------------------
src_zip=$(readlink -f /usr/lib/jvm/java-17-openjdk-amd64/lib/src.zip)
unzip -Z1 "$src_zip" | grep -E '^(java\.base/java/(lang|util|io|nio|time|net)/|jdk\.compiler/com/sun/).*\.java$' \
  | sort > "$stage/java.lst"
unzip -q "$src_zip" $(cat "$stage/java.lst") -d "$corpus/java"

# ---- C#: Mono ----------------------------------------------------------------------------
mono_top=$(basename "$mono_tar" .orig.tar.xz | sed 's/^mono_/mono-/')
tar -xJf "$mono_tar" -C "$stage" --wildcards \
  "$mono_top/mcs/class/corlib/*.cs" "$mono_top/mcs/class/System/*.cs" "$mono_top/mcs/mcs/*.cs"
(cd "$stage/$mono_top" && find mcs/class/corlib mcs/class/System mcs/mcs -type f -name '*.cs' | sort \
  | cpio -pdm --quiet "$corpus/cs")

# ---- C++ without indented namespaces: the LLVM headers --------------------------------
(cd /usr/include/llvm-14 && find llvm -type f -name '*.h' | sort | cpio -pdm --quiet "$corpus/llvm")

# ---- Modern Java: JUnit 5 (main and test sources) ----------------------------------------
junit_top=$(basename "$junit_tar" .orig.tar.xz | sed 's/^junit5_/junit5-/')
tar -xJf "$junit_tar" -C "$stage" --wildcards "$junit_top/*.java"
(cd "$stage/$junit_top" && find . -type f -name '*.java' | sed 's|^\./||' | sort | cpio -pdm --quiet "$corpus/junit")

# ---- Manifest -------------------------------------------------------------------------------
# Read-only files would be skipped by every in-place tool: make all writable.
chmod -R u+w "$corpus"
/usr/bin/python3 - "$corpus" <<'PY'
import os, sys
corpus = sys.argv[1]
with open(os.path.join(corpus, "MANIFEST"), "w") as out:
    out.write("set\tpath\tbytes\tlines\n")
    for s in ("c", "cpp", "java", "cs", "tree", "llvm", "junit"):
        root = os.path.join(corpus, s)
        files = []
        for d, _, names in os.walk(root):
            files += [os.path.relpath(os.path.join(d, n), root) for n in names]
        for f in sorted(files):
            data = open(os.path.join(root, f), "rb").read()
            lines = data.count(b"\n")
            out.write(f"{s}\t{f}\t{len(data)}\t{lines}\n")
PY
{
  echo "$stamp_text"
  printf 'packages: linux-source-6.1 %s, libc6-dev %s, libboost1.81-dev %s, openjdk-17-source %s, mono source %s, llvm-14-dev %s, junit5 source %s\n' \
    "$(version_of linux-source-6.1)" "$(version_of libc6-dev)" "$(version_of libboost1.81-dev)" \
    "$(version_of openjdk-17-source)" "$(basename "$mono_tar" .orig.tar.xz | sed 's/^mono_//')" \
    "$(version_of llvm-14-dev)" "$(basename "$junit_tar" .orig.tar.xz | sed 's/^junit5_//')"
  awk -F'\t' 'NR > 1 {n[$1]++; b[$1] += $3; l[$1] += $4}
    END {for (s in n) printf "%s\t%d files\t%d bytes\t%d lines\n", s, n[s], b[s], l[s]}' \
    "$corpus/MANIFEST" | sort
} > "$corpus/SUMMARY.tmp"
mv "$corpus/SUMMARY.tmp" "$corpus/SUMMARY"
rm -rf "$stage"
cat "$corpus/SUMMARY"
