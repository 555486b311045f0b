#!/bin/sh
# The project's .pre-commit-hooks.yaml as a pre-commit user meets it: a hook
# repository holding it, a project whose config names that repository, and
# pre-commit run on what is staged there. verno-check fails on a staged file
# that would change and changes nothing; verno re-indents the staged files
# in place without backups; unstaged and non-source files are left alone.
# Without pre-commit the manifest's fields are checked as text.
#   pre_commit_test.sh SOURCE_DIR BUILD_DIR
set -eu
top=$1
build=$(cd "$2" && pwd)
manifest=$top/.pre-commit-hooks.yaml
fail() { echo "pre_commit_test: $*" >&2; exit 1; }
[ -f "$manifest" ] || fail "no $manifest"

if ! command -v pre-commit >/dev/null 2>&1; then
  echo "pre_commit_test: pre-commit is not installed (scripts/bootstrap installs it); checking the fields only"
  for field in "id: verno-check" "entry: verno -check" "id: verno" "entry: verno -ack:0 -bak:0" \
               "types_or: [c, c++, c#, java]" "pass_filenames: true" "language: system"; do
    grep -qF -- "$field" "$manifest" || fail "the manifest lacks \"$field\""
  done
  exit 0
fi
pre-commit validate-manifest "$manifest" || fail "pre-commit rejects the manifest"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/verno-pre-commit-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export PRE_COMMIT_HOME="$scratch/cache" XDG_CONFIG_HOME="$scratch/config" HOME="$scratch"
export GIT_AUTHOR_NAME=t GIT_AUTHOR_EMAIL=t@example.org GIT_COMMITTER_NAME=t GIT_COMMITTER_EMAIL=t@example.org
export GIT_CONFIG_NOSYSTEM=1
PATH="$build:$PATH"   # the hooks run the system's verno: the one just built

# The hook repository: the manifest, committed.
mkdir "$scratch/hooks"
cd "$scratch/hooks"
git init -q . && cp "$manifest" . && git add .pre-commit-hooks.yaml && git commit -qm hooks
rev=$(git rev-parse HEAD)

messy='int main()
{
if (x)
y();
return 0;
}'
tidy='int main()
{
   if (x)
      y();
   return 0;
}'
mkdir "$scratch/project"
cd "$scratch/project"
git init -q .
printf 'repos:\n  - repo: %s\n    rev: %s\n    hooks:\n      - id: verno-check\n      - id: verno\n        stages: [manual]\n' \
  "$scratch/hooks" "$rev" > .pre-commit-config.yaml
mkdir src
printf '%s\n' "$messy" > src/messy.c
printf '%s\n' "$tidy" > src/tidy.cpp
printf 'class A {\nvoid f() {\nint a;\n}\n}\n' > src/A.java
printf '%s\n' "$messy" > notes.txt
printf '%s\n' "$messy" > unstaged.c
git add .pre-commit-config.yaml src notes.txt

same() { [ "$(cat "$1")" = "$2" ] || fail "$1 holds:\n$(cat "$1")"; }

if out=$(pre-commit run verno-check 2>&1); then fail "verno-check passed on a messy file:\n$out"; fi
printf '%s\n' "$out" | grep -q "messy.c" || fail "verno-check does not name src/messy.c:\n$out"
printf '%s\n' "$out" | grep -q "tidy.cpp" && fail "verno-check names the tidy file:\n$out"
same src/messy.c "$messy"

# The formatting hook: pre-commit fails because files changed, as with any formatter.
if out=$(pre-commit run --hook-stage manual verno 2>&1); then fail "verno changed nothing:\n$out"; fi
same src/messy.c "$tidy"
same src/tidy.cpp "$tidy"
same unstaged.c "$messy"
same notes.txt "$messy"
[ "$(cat src/A.java)" != "$(printf 'class A {\nvoid f() {\nint a;\n}\n}')" ] || fail "src/A.java was not re-indented"
ls src | grep -q '\$' && fail "backups were left: $(ls src)"

git add src
out=$(pre-commit run verno-check 2>&1) || fail "verno-check fails after formatting:\n$out"
echo "pre_commit_test: both hooks behave under $(pre-commit --version)"
