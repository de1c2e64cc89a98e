#!/bin/sh
# Times `zentrio lint` on a folder of 5000 generated sources, inside a git work tree and outside
# one, against reading the same files with cat (the floor), and runs the single-file lint
# throughput benchmark. Builds zentrio in release mode into build-bench and writes its input to
# bench/out.
set -eu

. "$(dirname "$0")/common.sh"
out="$root/bench/out"
count=5000
gitdir="$out/lint-git"
plain="$out/lint-plain"

need hyperfine hyperfine
need git git

# ZENTRIO and LINT_BENCH may name binaries built elsewhere; otherwise both are built here.
if [ -z "${ZENTRIO:-}" ] || [ -z "${LINT_BENCH:-}" ]; then
    build_bench zentrio lint_bench
fi
zentrio="${ZENTRIO:-$root/build-bench/zentrio}"
lint_bench="${LINT_BENCH:-$root/build-bench/bench/lint_bench}"

# 5000 sources of about 2 KiB in 50 folders, some with findings, and a few other files.
generate() {
  dir=$1
  rm -rf "$dir"
  mkdir -p "$dir"
  awk -v n="$count" -v dir="$dir" 'BEGIN {
    for (i = 0; i < n; i++) {
      sub_dir = dir "/mod" (i % 50)
      if (i < 50) system("mkdir -p " sub_dir)
      f = sub_dir "/rot" i ".prw"
      printf "#include \"totvs.ch\"\n\n" > f
      for (k = 0; k < 4; k++) {
        printf "/*/{Protheus.doc} U_R%d_%d\n  rotina\n/*/\n", i, k > f
        printf "User Function R%d_%d(cFil, nVal)\n  Local nI := 0\n", i, k > f
        printf "  If nVal > 0\n    For nI := 1 To 10\n      ConOut(\"x\" + cFil)\n    Next\n" > f
        printf "  EndIf\n" > f
        if (i % 10 == 0 && k == 0) printf "  If nVal < 0\n" > f
        printf "Return nI\n\n" > f
      }
      close(f)
      if (i % 100 == 0) { t = sub_dir "/leia" i ".txt"; print "notas" > t; close(t) }
    }
  }'
}

mkdir -p "$out"
if [ ! -f "$plain/.generated-$count" ]; then
  generate "$plain"
  touch "$plain/.generated-$count"
fi
if [ ! -f "$gitdir/.generated-$count" ]; then
  generate "$gitdir"
  git -C "$gitdir" init -q
  git -C "$gitdir" add .
  git -C "$gitdir" -c user.name=bench -c user.email=bench@example.com commit -q -m sources
  touch "$gitdir/.generated-$count"
fi
"$zentrio" lint "$gitdir" | tail -n 1
# bench/out lies inside zentrio's own work tree, where git's listing (which ignores bench/out)
# would apply; the ceiling keeps git from looking above bench/out, so the folder walk is timed.
GIT_CEILING_DIRECTORIES="$out"
export GIT_CEILING_DIRECTORIES
"$zentrio" lint "$plain" | tail -n 1

hyperfine --warmup 2 --runs 10 --export-csv "$out/lint.csv" \
  -n zentrio-git "$zentrio lint '$gitdir'" \
  -n cat-git "git -C '$gitdir' ls-files -z | (cd '$gitdir' && xargs -0 cat > /dev/null)" \
  -n zentrio-walk "$zentrio lint '$plain'" \
  -n cat-walk "find '$plain' -type f -print0 | xargs -0 cat > /dev/null"

awk -F, 'NR > 1 { mean[$1] = $2 }
  END {
    printf "inside git:  zentrio %.3f s, git ls-files | cat %.3f s, ratio %.2f (goal <= 3)\n",
      mean["zentrio-git"], mean["cat-git"], mean["zentrio-git"] / mean["cat-git"]
    printf "outside git: zentrio %.3f s, find | cat %.3f s, ratio %.2f\n",
      mean["zentrio-walk"], mean["cat-walk"], mean["zentrio-walk"] / mean["cat-walk"]
  }' "$out/lint.csv"

"$lint_bench" --benchmark_min_time=1
