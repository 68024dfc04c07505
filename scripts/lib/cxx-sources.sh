# shellcheck shell=bash disable=SC2154  # root is the sourcing script's
# Shared by scripts/tidy and scripts/header-check: which C++ files changed, and the compile
# command of each project source (a unity batch's command, pointed at the one source).
# Sourced, not run. Expects $root (the repository) to be set.

# The project's own code; tests/fixtures hold sample data.
ovra_cxx_pattern='^(platform|OvraClientLib|OvraClientKit|devservice|examples|tests)/.*\.(h|cpp)$'

# ovra_base_commit [REF]: the commit the changed files are counted from. REF given: the merge
# base of REF and HEAD. Else $OVRA_CHECK_BASE when set; else the branch's upstream when HEAD
# is ahead of it (the commits a push would add); else HEAD~1 (the last commit, which is what
# a CI run of a fresh clone has to check). Prints nothing when there is no such commit (a
# shallow clone of one commit).
ovra_base_commit() {
  local ref=${1:-${OVRA_CHECK_BASE:-}}
  if [ -n "$ref" ]; then
    git -C "$root" merge-base "$ref" HEAD 2>/dev/null || {
      echo "no merge base of $ref and HEAD" >&2
      return 2
    }
    return 0
  fi
  local upstream
  if upstream=$(git -C "$root" rev-parse -q --verify '@{upstream}' 2>/dev/null) &&
    [ "$(git -C "$root" rev-parse HEAD)" != "$upstream" ]; then
    git -C "$root" merge-base "$upstream" HEAD
    return 0
  fi
  git -C "$root" rev-parse -q --verify 'HEAD~1^{commit}' 2>/dev/null || true
}

# ovra_changed_files BASE: project C++ files changed since BASE (committed or not, and new
# files git does not ignore), that still exist; one per line, relative to $root.
ovra_changed_files() {
  local base=$1
  {
    [ -n "$base" ] && git -C "$root" diff --name-only --diff-filter=d "$base" --
    git -C "$root" diff --name-only --diff-filter=d HEAD --
    git -C "$root" ls-files --others --exclude-standard
  } | grep -E "$ovra_cxx_pattern" | grep -v '^tests/fixtures/' | sort -u |
    while read -r f; do [ -f "$root/$f" ] && echo "$f"; done
}

# ovra_changed_lines BASE FILES...: a clang-tidy line filter (JSON) holding the lines of FILES
# that differ from BASE (in the working tree); a file new since BASE counts whole.
ovra_changed_lines() {
  local base=$1
  shift
  local f entries=()
  for f in "$@"; do
    if [ -z "$base" ] || ! git -C "$root" cat-file -e "$base:$f" 2>/dev/null; then
      entries+=("{\"name\":\"$f\"}")
      continue
    fi
    local ranges
    ranges=$(git -C "$root" diff -U0 --no-color "$base" -- "$f" |
      awk '/^@@ / { split($3, a, ","); n = (a[2] == "") ? 1 : a[2]; s = substr(a[1], 2)
                    if (n > 0) printf "%s[%d,%d]", (c++ ? "," : ""), s, s + n - 1 }')
    [ -n "$ranges" ] && entries+=("{\"name\":\"$f\",\"lines\":[$ranges]}")
  done
  local IFS=,
  echo "[${entries[*]}]"
}

# ovra_all_files KIND: every tracked project file of KIND (h or cpp).
ovra_all_files() {
  git -C "$root" ls-files -- "*.$1" | grep -E "$ovra_cxx_pattern" | grep -v '^tests/fixtures/' |
    while read -r f; do [ -f "$root/$f" ] && echo "$f"; done
}

# ovra_source_commands BUILD OUT: writes OUT, a compile database with one entry per source
# compiled in BUILD (each source of a unity batch gets the batch's command), without the
# precompiled header, so that a source is read with its own includes only.
ovra_source_commands() {
  local build out=$2 map
  build=$(cd "$1" && pwd)
  map=$(mktemp)
  # "<batch file>\t<source>" for every source of every unity batch.
  find "$build" -path '*/Unity/unity_*_cxx.cxx' -print0 |
    xargs -0 -r grep -H '^#include "' |
    sed -E 's/^([^:]*):#include "(.*)"$/\1\t\2/' >"$map"
  jq --rawfile map "$map" '
    ($map | split("\n") | map(select(length > 0) | split("\t"))
      | reduce .[] as $p ({}; .[$p[0]] += [$p[1]])) as $batches
    | def plain: .command
        | gsub(" -Winvalid-pch"; "")
        | gsub(" -include [^ ]*cmake_pch\\.hxx"; "")
        | gsub(" -Xclang -include-pch -Xclang [^ ]+"; "")
        | gsub(" -Xclang -include -Xclang [^ ]*cmake_pch\\.hxx"; "")
        | gsub(" -Xclang -fno-pch-timestamp"; "")
        | gsub(" -o [^ ]+"; "");
      [ .[] | select(.file | test("cmake_pch\\.hxx\\.cxx$|_autogen/") | not)
        | . as $e | ($e | plain) as $cmd
        | if $batches[$e.file] then
            $batches[$e.file][] as $src
            | {directory: $e.directory, file: $src,
               command: ($cmd | sub(" -c [^ ]+$"; "") + " -c " + $src)}
          else {directory: $e.directory, file: $e.file, command: $cmd} end ]
  ' "$build/compile_commands.json" >"$out"
  rm -f "$map"
}
